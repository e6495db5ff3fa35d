// Feeds any bytes to the table reader as the content of a table file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tablefile/HexText.h"
#include "tablefile/TableFile.h"
#include "tablefile/TableStream.h"
#include "operator/CSilentOperator.h"

namespace {

constexpr char UNTOUCHED = 'Z';
constexpr std::int32_t UNTOUCHED_COUNT = -1;

bool IsTableChar(char c)
{
    return c == '*' || (HexDigitValue(c) >= 0 && !(c >= 'a' && c <= 'f'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<char> untouched(TABLE_TEXT_CAPACITY, UNTOUCHED);
    static std::vector<char> store = untouched;

    // fmemopen takes a buffer it may call its own; one byte more keeps it non-empty.
    std::vector<char> content(data, data + size);
    content.push_back('\0');
    std::FILE* file = fmemopen(content.data(), size, "rb");
    if (file == nullptr)
        return 0;

    std::int32_t count = UNTOUCHED_COUNT;
    CSilentOperator op;
    const bool ok = ReadTableStream(file, store.data(), &count, op);
    std::fclose(file);

    if (ok) {
        // A loaded table: whole pairs of upper-case digits and stars, no message.
        if (count < 0 || count > TABLE_TEXT_CAPACITY || count % 2 != 0 || op.m_nMessages != 0)
            std::abort();
        for (std::int32_t i = 0; i < count; ++i)
            if (!IsTableChar(store[i]))
                std::abort();
        std::memset(store.data(), UNTOUCHED, static_cast<std::size_t>(count));
    } else {
        // A refused table tells the operator and leaves the store as it was.
        if (count != UNTOUCHED_COUNT || op.m_nMessages == 0 || store != untouched)
            std::abort();
    }
    return 0;
}
