#include "production/UnitRecord.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// The length of the UTF-8 sequence at text[i], 0 when none starts there
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t Utf8Sequence(const std::string& text, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    }
    return length;
}

std::string EscapedBytes(const std::string& text)
{
    std::string escaped;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Sequence(text, i);
        if (length == 0) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
            escaped += code;
            ++i;
        } else {
            escaped += text[i] == '\\' ? std::string("\\\\") : text.substr(i, length);
            i += length;
        }
    }
    return escaped;
}

} // namespace

bool IsUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Sequence(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string UnitRecordJson(const CUnitRecord& record)
{
    nlohmann::ordered_json line = {
        {"time", record.time},
        {"station", record.station},
        {"port", record.port},
        {"version", record.version},
        {"table", record.table},
        {"tableSha256", record.tableSha256},
        {"size", record.size},
        {"addressBefore", record.addressBefore},
        {"addressAfter", record.addressAfter},
    };
    if (record.serial > 0)
        line["serial"] = record.serial;
    if (record.addressUnused)
        line["addressUnused"] = true;
    if (IsUtf8(record.name)) {
        line["name"] = record.name;
    } else {
        line["name"] = EscapedBytes(record.name);
        line["nameEscaped"] = true;
    }
    line["result"] = record.ok ? "ok" : "failed";
    if (!record.ok) {
        line["step"] = record.step;
        line["message"] = record.message;
    }
    line["retries"] = record.retries;
    line["durationMs"] = record.durationMs;
    // A path or a message need not be UTF-8; such bytes are replaced rather than lose the line.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string UtcTimeText()
{
    using namespace std::chrono;
    // Rounds down to the millisecond, so the date and the time of day come from the same instant
    // and the fraction has at most three digits.
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}
