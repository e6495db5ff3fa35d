// Feeds any bytes to the hex text conversions: the first byte picks how many
// characters ReadHexField reads, the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tablefile/HexText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int chars = data[0] % 12;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t length = std::strlen(text.c_str());

    // Exactly the room the contract asks for, so a write past it is caught.
    const std::size_t room = (length + 2) / 2;
    auto out = std::make_unique<std::uint8_t[]>(room);
    const std::int32_t digits = HexToBytes(text.c_str(), out.get());
    const std::size_t written = static_cast<std::size_t>(digits + 1) / 2;
    if (digits < 0 || written > room || static_cast<std::size_t>(digits) > length + 1)
        std::abort();

    // Whole bytes print and pack back to themselves.
    const std::size_t whole = static_cast<std::size_t>(digits) / 2;
    const std::string hex = BytesToHexText(out.get(), whole);
    if (hex.size() != 2 * whole)
        std::abort();
    auto back = std::make_unique<std::uint8_t[]>(whole + 1);
    if (HexToBytes(hex.c_str(), back.get()) != static_cast<std::int32_t>(2 * whole) ||
        std::memcmp(back.get(), out.get(), whole) != 0)
        std::abort();

    // Up to 8 characters cannot overflow 32 bits, so the C library's own
    // conversion, cut to 32 bits, must agree.
    const std::string cut = text.substr(0, static_cast<std::size_t>(chars));
    const auto expected = static_cast<std::uint32_t>(std::strtoul(cut.c_str(), nullptr, 16));
    if (chars <= 8 && ReadHexField(text, chars) != expected)
        std::abort();
    return 0;
}
