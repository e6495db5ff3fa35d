#include "tablefile/HexText.h"

#include <cstring>

namespace {

constexpr char UPPER_HEX_DIGITS[] = "0123456789ABCDEF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void AppendHexByte(std::string& text, std::uint8_t byte)
{
    text.push_back(UPPER_HEX_DIGITS[byte >> 4]);
    text.push_back(UPPER_HEX_DIGITS[byte & 0x0F]);
}

void AppendHexAddress(std::string& text, int address)
{
    const auto value = static_cast<std::uint32_t>(address);
    int shift = 12;
    while (shift < 28 && (value >> (shift + 4)) != 0)
        shift += 4;
    for (; shift >= 0; shift -= 4)
        text.push_back(UPPER_HEX_DIGITS[(value >> shift) & 0x0F]);
}

std::string HexAddressText(int address)
{
    std::string text;
    AppendHexAddress(text, address);
    return text;
}

std::uint32_t ReadHexField(const std::string& fieldText, int chars)
{
    // The cut comes before parsing, so blanks, sign and prefix use up the width: with chars 4,
    // "0x1234" is read as 0x12.
    const std::size_t limit = chars > 0 ? static_cast<std::size_t>(chars) : 0;
    const std::string text = fieldText.substr(0, limit);
    // A NUL ends the text as it would end the field's C string.
    const char* p = text.c_str();

    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0)
        p += 2;

    // Like the 32-bit strtoul: a value too large for 32 bits gives the largest
    // one, whatever the sign.
    std::uint64_t value = 0;
    bool overflow = false;
    for (int digit; (digit = HexDigitValue(*p)) >= 0; ++p) {
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Clamping at each step keeps value * 16 within 64 bits however long the text is. The flag
        // is needed because negating 0xFFFFFFFF would give 1.
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    if (overflow)
        return 0xFFFFFFFFu;
    const auto result = static_cast<std::uint32_t>(value);
    return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

std::int32_t HexToBytes(const char* text, std::uint8_t* out)
{
    const std::size_t n = std::strlen(text);
    // An odd character count, digits or not, gets a leading "0".
    std::int32_t digits = (n % 2 != 0) ? 1 : 0;
    std::size_t byteIndex = 0;
    if (digits == 1)
        out[0] = 0;

    for (std::size_t i = 0; i < n; ++i) {
        const int value = HexDigitValue(text[i]);
        if (value < 0)
            continue;
        // The count's parity picks the nibble. "ABC" starts at 1 and gives 0A BC, result 4; "1 2"
        // also has three characters and gives 01 20, result 3.
        ++digits;
        if (digits % 2 != 0) {
            out[byteIndex] = static_cast<std::uint8_t>(value << 4);
        } else {
            out[byteIndex] = static_cast<std::uint8_t>(out[byteIndex] | value);
            ++byteIndex;
        }
    }
    return digits;
}

std::string BytesToHexText(const std::uint8_t* bytes, std::size_t n)
{
    std::string text;
    text.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i)
        AppendHexByte(text, bytes[i]);
    return text;
}
