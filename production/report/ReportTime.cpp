/*
 * Converts between UTC text and milliseconds since 1970-01-01 by integer arithmetic, so the
 * machine's time zone has no part in the result. Both parsers end in ParseIso, which checks the
 * text from left to right and gives nothing unless the text is used up to its end. The writers
 * take a time apart with CivilOf, the reverse of DaysFromCivil, and differ in how much of it they
 * print.
 */
#include "production/report/ReportTime.h"

#include <chrono>
#include <cstdio>

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int year, unsigned month, unsigned day)
{
    // The year is counted from March, so a leap day comes last and one formula serves the months
    // before it; January and February belong to the year before. For 1970-01-01 this gives era 4,
    // dayOfYear 306 and dayOfEra 135080, and 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

bool Digits(const char* text, std::size_t at, std::size_t count, std::size_t size, int& value)
{
    // The text need not end in a zero, so size is the bound to check before reading.
    if (at + count > size)
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY-MM-DD" then, optionally, a T or a blank and "HH:MM[:SS[.fff]]", then an optional Z.
std::optional<ReportTimeMs> ParseIso(const char* text, std::size_t size, bool timeNeeded)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The size test must stand before text[4] and text[7] are read.
    if (!Digits(text, 0, 4, size, year) || size < 10 || text[4] != '-' || !Digits(text, 5, 2, size, month) ||
        text[7] != '-' || !Digits(text, 8, 2, size, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    std::size_t at = 10;
    long long fraction = 0;
    if (at < size && (text[at] == 'T' || text[at] == ' ')) {
        if (!Digits(text, at + 1, 2, size, hour) || at + 3 >= size || text[at + 3] != ':' ||
            !Digits(text, at + 4, 2, size, minute))
            return std::nullopt;
        at += 6;
        if (at < size && text[at] == ':') {
            if (!Digits(text, at + 1, 2, size, second))
                return std::nullopt;
            at += 3;
            if (at < size && text[at] == '.') {
                ++at;
                // The first digit counts 100 ms, so ".5" gives 500 and ".125" gives 125. After the
                // third digit scale is 0, and further digits are read but add nothing.
                long long scale = 100;
                const std::size_t begin = at;
                while (at < size && text[at] >= '0' && text[at] <= '9') {
                    fraction += (text[at] - '0') * scale;
                    scale /= 10;
                    ++at;
                }
                if (at == begin)
                    return std::nullopt;
            }
        }
        // A second of 60 is let through for leap seconds and falls on the start of the next
        // minute.
        if (hour > 23 || minute > 59 || second > 60)
            return std::nullopt;
    } else if (timeNeeded) {
        return std::nullopt;
    }
    if (at < size && text[at] == 'Z')
        ++at;
    // Anything left over, such as an offset "+01:00", refuses the whole text, since dropping it
    // would shift the time.
    if (at != size)
        return std::nullopt;
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + fraction;
}

} // namespace

std::optional<ReportTimeMs> ParseRecordTime(const char* text, std::size_t size)
{
    return ParseIso(text, size, true);
}

std::optional<ReportTimeMs> ParseReportTime(const std::string& text, ReportTimeMs now)
{
    // Adding a day before the second remainder keeps the time of day from being negative when now
    // lies before 1970.
    if (text == "today")
        return now - (now % MS_PER_DAY + MS_PER_DAY) % MS_PER_DAY;
    // Digits and one last letter make a span; "2026-12-24" has its first other character at 4 and
    // goes on to ParseIso. The size limit leaves at most ten digits, so neither stoll nor the
    // multiplication by a day can overflow.
    if (text.size() >= 2 && text.size() < 12 && text.find_first_not_of("0123456789") == text.size() - 1) {
        const long long count = std::stoll(text.substr(0, text.size() - 1));
        switch (text.back()) {
        case 'm':
            return now - count * 60000;
        case 'h':
            return now - count * MS_PER_HOUR;
        case 'd':
            return now - count * MS_PER_DAY;
        default:
            return std::nullopt;
        }
    }
    return ParseIso(text.data(), text.size(), false);
}

namespace {

struct CCivil {
    int year;
    unsigned month;
    unsigned day;
    long long msOfDay;
};

CCivil CivilOf(ReportTimeMs time)
{
    // Rounds down, not towards zero: a time of -1 gives day -1 and msOfDay 86399999, so msOfDay is
    // not negative.
    const long long days = (time >= 0 ? time : time - MS_PER_DAY + 1) / MS_PER_DAY;
    const long long shifted = days + 719468;
    const long long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(shifted - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // Undoes the March start: January and February get their own year back.
    const int year = static_cast<int>(yearOfEra + era * 400) + (month <= 2);
    return {year, month, day, time - days * MS_PER_DAY};
}

} // namespace

std::string ReportMinuteText(ReportTimeMs time)
{
    const CCivil civil = CivilOf(time);
    const long long minutes = civil.msOfDay / 60000;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld", civil.year, civil.month, civil.day, minutes / 60,
                  minutes % 60);
    return text;
}

std::string ReportDateText(ReportTimeMs time)
{
    const CCivil civil = CivilOf(time);
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", civil.year, civil.month, civil.day);
    return text;
}

std::string ReportIsoText(ReportTimeMs time)
{
    const CCivil civil = CivilOf(time);
    const long long ms = civil.msOfDay;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", civil.year, civil.month, civil.day,
                  ms / MS_PER_HOUR, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

ReportTimeMs ReportNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
