/*
 * Turns a unit's record into one line of JSON for the log and the pool, and makes the time stamp
 * that goes into it.
 */
#include "production/UnitRecord.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

std::string UnitRecordJson(const CUnitRecord& record)
{
    // The ordered type keeps the keys in the order they are added; the plain json type would sort
    // them by name.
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
    // Serial numbers from the pool begin at 1, so 0 means there is none and the key is left out.
    if (record.serial > 0)
        line["serial"] = record.serial;
    line["name"] = record.name;
    line["result"] = record.ok ? "ok" : "failed";
    // A good unit's line has neither key, while a failed one has both.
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
