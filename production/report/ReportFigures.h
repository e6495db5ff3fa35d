#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "production/CAddressPool.h"
#include "production/report/ReportTime.h"
#include "production/report/UnitRecords.h"

// Which units the report takes: started within [since, until), of one station or all.
struct CReportFilter {
    std::optional<ReportTimeMs> since;
    std::optional<ReportTimeMs> until;
    std::string station;
};

// The spread of the units' times: quartiles by linear interpolation between
// the sorted values (the median of an even count is the mean of the two middle ones).
struct CDurationSpread {
    std::size_t count = 0;
    double min = 0;
    double q1 = 0;
    double median = 0;
    double q3 = 0;
    double max = 0;
};

struct CStationFigures {
    std::string name;
    std::uint64_t units = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::uint64_t retries = 0;
    // Units over the station's working span: from its first unit's start to
    // its last unit's end. 0 when the span is unknown.
    double unitsPerHour = 0;
    CDurationSpread durations;
    std::vector<double> perHour; // units per hour in each of the report's time slots
};

struct CCauseCount {
    std::string cause;
    std::uint64_t count = 0;
};

struct CStepFailures {
    std::string step;
    std::uint64_t count = 0;
    std::vector<CCauseCount> causes; // most first; the rest beyond the first few as "other causes"
};

struct CTimeSlot {
    ReportTimeMs start = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
};

struct CBlockFigures {
    bool known = false; // a pool or database source named the block
    CPoolStatus status;
    std::uint64_t highestSerial = 0; // of the records shown
    std::uint64_t unrecorded = 0;    // taken, but no record yet (the database's "taken" rows)
    std::uint64_t unused = 0;        // of the records shown: taken and never sent to the unit
    // The recent rate: addresses taken over the last seven days of the range (or the range, when shorter).
    bool hasRate = false;
    double perDay = 0;
    ReportTimeMs rateFrom = 0;
    ReportTimeMs rateTo = 0;
    std::uint64_t rateTaken = 0;
    bool hasEnd = false; // the block is known and the rate too
    ReportTimeMs end = 0;
    std::vector<std::pair<ReportTimeMs, std::uint64_t>> use; // addresses handed by then
};

struct CReportFigures {
    bool hasRange = false;
    ReportTimeMs from = 0; // the first unit's start
    ReportTimeMs to = 0;   // the last unit's start
    std::uint64_t units = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::map<std::string, std::uint64_t> otherResults; // results this reader does not know, as written
    std::uint64_t retries = 0;
    std::uint64_t unitsWithRetries = 0;
    std::vector<CStationFigures> stations; // by name
    std::vector<CStepFailures> failures;   // most first
    ReportTimeMs slotMs = 0;
    std::vector<CTimeSlot> slots;
    CBlockFigures block;
    std::uint64_t undated = 0; // records without a time this reader understands
    std::uint64_t torn = 0;
    std::vector<std::string> tornPlaces;
    std::uint64_t repeated = 0;
    std::map<std::string, std::uint64_t> unknownFields;

    bool HasYield() const { return passed + failed > 0; }
    double Yield() const { return HasYield() ? 100.0 * static_cast<double>(passed) / static_cast<double>(passed + failed) : 0; }
};

CReportFigures ComputeReportFigures(const CUnitRecords& records, const CReportFilter& filter);

// The spread of values (sorted in place).
CDurationSpread SpreadOf(std::vector<double>& values);
