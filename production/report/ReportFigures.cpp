/*
 * Turns the unit records and a filter into the figures of a report. ComputeReportFigures first
 * lists the units that pass the filter, tallies them in one pass by station, step and cause, then
 * orders stations and failures and walks the same list again to fill the time slots. FillBlock
 * runs last because it may fall back on the highest serial found by the tally. It reads the taken
 * times straight from the records, so the time range narrows them but the station does not.
 */
#include "production/report/ReportFigures.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr std::size_t CAUSES_KEPT = 5;
constexpr std::size_t SLOTS_AT_MOST = 48;
constexpr std::size_t USE_POINTS_AT_MOST = 200;
constexpr ReportTimeMs RECENT_MS = 7 * MS_PER_DAY;

bool InRange(const CReportUnit& unit, const CReportFilter& filter)
{
    if (!filter.since && !filter.until)
        return true;
    // With either bound set, a unit without a time is left out, since nothing places it in the
    // range; without bounds it still counts.
    if (!unit.hasTime)
        return false;
    return (!filter.since || unit.time >= *filter.since) && (!filter.until || unit.time < *filter.until);
}

// Needs at least one value, in ascending order: size() - 1 would wrap on an empty list. For 10,
// 20, 30, 40 and a share of 0.25, the position is 0.75, which gives 10 + 0.75 * 10 = 17.5.
double Interpolated(const std::vector<double>& sorted, double share)
{
    const double at = share * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    // A single value, or a share of 1, has no neighbour above to interpolate towards.
    if (below + 1 >= sorted.size())
        return sorted.back();
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

// Picks the narrowest width that fits fewer than 48 whole times into the span. Four hours hold
// exactly 48 times 5 minutes, so they get 15-minute slots.
ReportTimeMs SlotWidth(ReportTimeMs span)
{
    constexpr ReportTimeMs MINUTE = 60000;
    constexpr ReportTimeMs widths[] = {5 * MINUTE,  15 * MINUTE,  30 * MINUTE, MS_PER_HOUR,   2 * MS_PER_HOUR,
                                       3 * MS_PER_HOUR, 6 * MS_PER_HOUR, 12 * MS_PER_HOUR, MS_PER_DAY, 7 * MS_PER_DAY};
    for (ReportTimeMs width : widths) {
        if (span / width < static_cast<ReportTimeMs>(SLOTS_AT_MOST))
            return width;
    }
    // Longer spans double the week until it fits: 730 days hold 104 weeks, then 52 fortnights,
    // then 26 times 28 days, which is taken.
    ReportTimeMs width = 7 * MS_PER_DAY;
    while (span / width >= static_cast<ReportTimeMs>(SLOTS_AT_MOST))
        width *= 2;
    return width;
}

ReportTimeMs FloorTo(ReportTimeMs time, ReportTimeMs width)
{
    // The remainder of a negative time is negative in C++, so the width is added to round down and
    // not towards zero: -1 with a width of 60000 gives a rest of 59999 and a result of -60000.
    const ReportTimeMs rest = ((time % width) + width) % width;
    return time - rest;
}

void FillBlock(const CUnitRecords& records, const CReportFilter& filter, CReportFigures& figures)
{
    CBlockFigures& block = figures.block;
    block.known = records.HasBlock();
    block.status = records.Block();
    block.unrecorded = records.Unrecorded();
    std::vector<ReportTimeMs> taken;
    for (ReportTimeMs time : records.TakenTimes()) {
        if ((!filter.since || time >= *filter.since) && (!filter.until || time < *filter.until))
            taken.push_back(time);
    }
    std::sort(taken.begin(), taken.end());
    // With nothing taken in the range there is no last time to work from, so rate, use and end
    // keep their defaults.
    if (taken.empty())
        return;
    const ReportTimeMs last = taken.back();
    // The seven days count back from the last taken time, not from the present. That time itself
    // always qualifies, so recent can be dereferenced.
    const auto recent = std::lower_bound(taken.begin(), taken.end(), last - RECENT_MS);
    block.rateTaken = static_cast<std::uint64_t>(taken.end() - recent);
    block.rateFrom = *recent;
    block.rateTo = last;
    // The rate counts the gaps between addresses, one fewer than the addresses: 8 taken evenly
    // over 7 days make 1 per day. Equal times would divide by zero, so they give no rate.
    if (block.rateTaken >= 2 && last > *recent) {
        block.hasRate = true;
        block.perDay = static_cast<double>(block.rateTaken - 1) * static_cast<double>(MS_PER_DAY) /
                       static_cast<double>(last - *recent);
    }
    // Handed by each time: what the pool says now, less what was taken after it.
    const std::uint64_t handedNow = block.known ? block.status.handed : std::max<std::uint64_t>(block.highestSerial, taken.size());
    // Counted over all taken times, as the filtered list no longer has these. With 100 handed now
    // and 10 taken at or after until, 90 were handed at the last time shown.
    const std::uint64_t takenAfterRange =
        static_cast<std::uint64_t>(std::count_if(records.TakenTimes().begin(), records.TakenTimes().end(),
                                                 [&](ReportTimeMs time) { return filter.until && time >= *filter.until; }));
    const std::uint64_t handedAtLast = handedNow >= takenAfterRange ? handedNow - takenAfterRange : 0;
    // Long lists are thinned: 1000 taken times give a step of 5 and so 200 points.
    const std::size_t step = std::max<std::size_t>(1, taken.size() / USE_POINTS_AT_MOST);
    for (std::size_t i = 0; i < taken.size(); i += step) {
        // Counts back from the last time: three taken with 90 handed at the end give 88, 89 and
        // 90. The counts are unsigned, so the subtraction is held at 0.
        const std::uint64_t after = taken.size() - 1 - i;
        block.use.emplace_back(taken[i], handedAtLast >= after ? handedAtLast - after : 0);
    }
    // The step can jump over the last time, and the curve has to end there.
    if (block.use.back().first != last)
        block.use.emplace_back(last, handedAtLast);
    // hasRate guarantees a perDay above zero for the division. With 30 addresses left at 2 a day,
    // the end falls 15 days after the last one taken; with none left it is that last time itself.
    if (block.known && block.hasRate) {
        block.hasEnd = true;
        const std::uint64_t left = block.status.Size() > handedAtLast ? block.status.Size() - handedAtLast : 0;
        block.end = last + static_cast<ReportTimeMs>(static_cast<double>(left) / block.perDay *
                                                     static_cast<double>(MS_PER_DAY));
    }
}

} // namespace

CDurationSpread SpreadOf(std::vector<double>& values)
{
    CDurationSpread spread;
    spread.count = values.size();
    // An empty list leaves every figure at 0, and Interpolated must not be called on it.
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    spread.min = values.front();
    spread.q1 = Interpolated(values, 0.25);
    spread.median = Interpolated(values, 0.5);
    spread.q3 = Interpolated(values, 0.75);
    spread.max = values.back();
    return spread;
}

CReportFigures ComputeReportFigures(const CUnitRecords& records, const CReportFilter& filter)
{
    CReportFigures figures;
    // These four describe the records as a whole, so the filter does not change them.
    figures.torn = records.Torn();
    figures.tornPlaces = records.TornPlaces();
    figures.repeated = records.Repeated();
    figures.unknownFields = records.UnknownFields();

    // Holds pointers into the records' own units, for both passes below; the records must not
    // change meanwhile.
    std::vector<const CReportUnit*> shown;
    shown.reserve(records.Units().size());
    for (const CReportUnit& unit : records.Units()) {
        if (!filter.station.empty() && records.Name(unit.station) != filter.station)
            continue;
        if (!InRange(unit, filter))
            continue;
        shown.push_back(&unit);
    }

    // Per station, by name.
    std::map<std::string, std::size_t> stationIndex;
    // Scratch values for one station, kept at the same index as its entry in figures.stations. The
    // two vectors must grow and be reordered together.
    struct CStationWork {
        std::vector<double> durations;
        ReportTimeMs first = 0;
        ReportTimeMs lastEnd = 0;
        bool dated = false;
        std::uint64_t datedUnits = 0;
    };
    std::vector<CStationWork> work;
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint64_t>> failed; // step -> cause -> count
    for (const CReportUnit* unit : shown) {
        const std::string& stationName = records.Name(unit->station);
        // The current size is the index a new station is about to get; for a known name emplace
        // changes nothing and entry gives the old index.
        auto [entry, added] = stationIndex.emplace(stationName, figures.stations.size());
        if (added) {
            figures.stations.emplace_back();
            figures.stations.back().name = stationName;
            work.emplace_back();
        }
        CStationFigures& station = figures.stations[entry->second];
        CStationWork& stationWork = work[entry->second];
        ++figures.units;
        ++station.units;
        if (unit->result == UnitResult::Ok) {
            ++figures.passed;
            ++station.passed;
        } else if (unit->result == UnitResult::Failed) {
            ++figures.failed;
            ++station.failed;
            ++failed[unit->step][unit->cause];
        } else {
            // Other results are counted by their text and stay out of the yield, which is taken
            // from passed and failed alone.
            ++figures.otherResults[records.Name(unit->resultText)];
        }
        figures.retries += static_cast<std::uint64_t>(unit->retries);
        station.retries += static_cast<std::uint64_t>(unit->retries);
        if (unit->retries > 0)
            ++figures.unitsWithRetries;
        // A negative duration is kept out of the spread, and further down it counts as zero
        // length, so that an end never lies before its start.
        if (unit->durationMs >= 0)
            stationWork.durations.push_back(static_cast<double>(unit->durationMs));
        figures.block.highestSerial = std::max(figures.block.highestSerial, unit->serial);
        if (unit->addressUnused)
            ++figures.block.unused;
        // An undated unit is already in the totals above, but adds nothing to the working span,
        // the range or the slots.
        if (!unit->hasTime) {
            ++figures.undated;
            continue;
        }
        const ReportTimeMs end = unit->time + std::max(0LL, unit->durationMs);
        // The first dated unit sets both ends, because the initial 0 would otherwise win the min
        // below. Units may come in any time order.
        if (!stationWork.dated) {
            stationWork.dated = true;
            stationWork.first = unit->time;
            stationWork.lastEnd = end;
        }
        stationWork.first = std::min(stationWork.first, unit->time);
        stationWork.lastEnd = std::max(stationWork.lastEnd, end);
        ++stationWork.datedUnits;
        if (!figures.hasRange) {
            figures.hasRange = true;
            figures.from = figures.to = unit->time;
        }
        figures.from = std::min(figures.from, unit->time);
        figures.to = std::max(figures.to, unit->time);
    }

    // The stations by name, each with its spread and rate.
    std::vector<std::size_t> order(figures.stations.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indexes are sorted rather than the stations, so that the same order can be applied to the
    // scratch values. stationIndex holds outdated positions from here on; sortedIndex replaces it.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return figures.stations[a].name < figures.stations[b].name; });
    std::vector<CStationFigures> sorted;
    std::vector<CStationWork> sortedWork;
    for (std::size_t index : order) {
        sorted.push_back(std::move(figures.stations[index]));
        sortedWork.push_back(std::move(work[index]));
    }
    figures.stations = std::move(sorted);
    std::unordered_map<std::string, std::size_t> sortedIndex;
    for (std::size_t i = 0; i < figures.stations.size(); ++i)
        sortedIndex.emplace(figures.stations[i].name, i);
    for (std::size_t i = 0; i < figures.stations.size(); ++i) {
        CStationFigures& station = figures.stations[i];
        CStationWork& stationWork = sortedWork[i];
        station.durations = SpreadOf(stationWork.durations);
        // Three dated units from 08:00 to an end at 08:30 make 6 an hour. A span of zero leaves
        // the rate at 0.
        const ReportTimeMs span = stationWork.lastEnd - stationWork.first;
        if (stationWork.dated && span > 0)
            station.unitsPerHour =
                static_cast<double>(stationWork.datedUnits) * static_cast<double>(MS_PER_HOUR) / static_cast<double>(span);
    }

    // Failures by step, most first; within a step its causes, most first.
    for (const auto& [step, causes] : failed) {
        CStepFailures stepFailures;
        stepFailures.step = records.Name(step).empty() ? "(no step)" : records.Name(step);
        std::vector<CCauseCount> listed;
        for (const auto& [cause, count] : causes) {
            stepFailures.count += count;
            listed.push_back({records.Name(cause).empty() ? "(no message)" : records.Name(cause), count});
        }
        // Equal counts keep the order of the map, that is, by cause number, so the same records
        // list the same way each time.
        std::stable_sort(listed.begin(), listed.end(),
                         [](const CCauseCount& a, const CCauseCount& b) { return a.count > b.count; });
        if (listed.size() > CAUSES_KEPT) {
            // Counts of 9, 6, 4, 3, 2, 1, 1 keep the first five and end with other causes at 2, so
            // the list still adds up to the step's count.
            CCauseCount rest{"(other causes)", 0};
            for (std::size_t i = CAUSES_KEPT; i < listed.size(); ++i)
                rest.count += listed[i].count;
            listed.resize(CAUSES_KEPT);
            listed.push_back(rest);
        }
        stepFailures.causes = std::move(listed);
        figures.failures.push_back(std::move(stepFailures));
    }
    std::stable_sort(figures.failures.begin(), figures.failures.end(),
                     [](const CStepFailures& a, const CStepFailures& b) { return a.count > b.count; });

    // The time slots: at most a few dozen over the range, each starting on a round time.
    if (figures.hasRange) {
        figures.slotMs = SlotWidth(figures.to - figures.from);
        const ReportTimeMs first = FloorTo(figures.from, figures.slotMs);
        // The added one is the slot that holds the last start. From 08:07 to 09:02 the width is 5
        // minutes and the first slot 08:05; 57 / 5 gives 11, so there are 12 slots, the last at
        // 09:00.
        const std::size_t count = static_cast<std::size_t>((figures.to - first) / figures.slotMs) + 1;
        figures.slots.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            figures.slots[i].start = first + static_cast<ReportTimeMs>(i) * figures.slotMs;
        for (CStationFigures& station : figures.stations)
            station.perHour.assign(count, 0.0);
        // Scales a single unit to an hourly rate: in a 15-minute slot each unit adds 4.
        const double perUnit = static_cast<double>(MS_PER_HOUR) / static_cast<double>(figures.slotMs);
        for (const CReportUnit* unit : shown) {
            if (!unit->hasTime)
                continue;
            // Stays below count, as each dated unit in the list lies between from and to.
            const auto slot = static_cast<std::size_t>((unit->time - first) / figures.slotMs);
            if (unit->result == UnitResult::Ok)
                ++figures.slots[slot].passed;
            else if (unit->result == UnitResult::Failed)
                ++figures.slots[slot].failed;
            // Units of any result count here, unlike in the slot's passed and failed. The name is
            // always found, since the same list built the stations.
            figures.stations[sortedIndex[records.Name(unit->station)]].perHour[slot] += perUnit;
        }
    }

    FillBlock(records, filter, figures);
    return figures;
}
