#pragma once

#include <optional>
#include <string>

// Times of the report are milliseconds since 1970-01-01T00:00:00Z, as the
// records' UTC times are.
using ReportTimeMs = long long;

constexpr ReportTimeMs MS_PER_HOUR = 3600LL * 1000;
constexpr ReportTimeMs MS_PER_DAY = 24 * MS_PER_HOUR;

// A record's time, "2026-12-24T19:05:42.125Z" (the fraction and the Z may be
// left out); nothing for anything else.
std::optional<ReportTimeMs> ParseRecordTime(const char* text, std::size_t size);

// A time of --since or --until, in UTC: "2026-12-24", "2026-12-24T19:05",
// "2026-12-24 19:05:42", "today", or a span before now: "30m", "8h", "7d".
std::optional<ReportTimeMs> ParseReportTime(const std::string& text, ReportTimeMs now);

// "2026-12-24 19:05" and "2026-12-24" in UTC.
std::string ReportMinuteText(ReportTimeMs time);
std::string ReportDateText(ReportTimeMs time);
// "2026-12-24T19:05:42.125Z", as the records write it.
std::string ReportIsoText(ReportTimeMs time);

ReportTimeMs ReportNow();
