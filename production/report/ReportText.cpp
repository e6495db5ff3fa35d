/*
 * Puts the computed figures into words for the terminal and into JSON for programs. ReportText
 * builds its tables from padded columns and takes its closing sentences from BlockText,
 * BlockEndText and ReportNotes, which the HTML page uses as well, so a change of wording shows in
 * both. ReportJson reads the same figures but keeps numbers unrounded and writes null where the
 * text shows "-". Nothing here changes the figures, and the functions keep no state between calls.
 */
#include "production/report/ReportText.h"

#include <cstdio>

#include "production/DeviceAddress.h"

namespace {

// Text that is too wide is returned whole, never cut, so a long name pushes its row to the right
// instead of losing letters. RightAligned does the same.
std::string Padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string RightAligned(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Gives "-" when there is nothing to divide by. The widest usual result, "100.0 %", has 7
// characters and just fills the share column of the failure list.
std::string Share(std::uint64_t part, std::uint64_t whole)
{
    return whole == 0 ? "-" : FixedText(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1) + " %";
}

std::string PerHourText(double perHour)
{
    return perHour > 0 ? FixedText(perHour, 1) : "-";
}

} // namespace

// Rounds to the decimals asked for, so 66.666 with one decimal becomes "66.7". snprintf writes at
// most 63 characters and the closing zero, so the buffer cannot overflow.
std::string FixedText(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string SecondsText(double ms)
{
    return FixedText(ms / 1000.0, 1) + " s";
}

// Describes the block from the best source there is: its own status if known, else the highest
// serial number, else a sentence that says neither exists.
std::string BlockText(const CBlockFigures& block)
{
    // Empty when no address was lost, so it can be appended without a test.
    const std::string unused = block.unused == 0 ? std::string()
                                                 : "; " + std::to_string(block.unused) +
                                                       " taken and never sent to a unit (lost)";
    if (!block.known) {
        if (block.highestSerial == 0)
            return "no pool named and no serial number in the records";
        return "at least " + std::to_string(block.highestSerial) +
               " handed (the highest serial number in the records); name the pool or its database to see what is left" +
               unused;
    }
    return DeviceAddressText(block.status.first) + " to " + DeviceAddressText(block.status.last) + ": " +
           std::to_string(block.status.handed) + " handed, " + std::to_string(block.status.Left()) + " left of " +
           std::to_string(block.status.Size()) + unused;
}

// The order of the tests matters. A used-up block is reported first, whatever its rate; then a
// missing rate; then a rate without a projected end. The last line is reached only when both the
// rate and the end exist. Left is asked for only when the block is known.
std::string BlockEndText(const CBlockFigures& block)
{
    if (block.known && block.status.Left() == 0)
        return "the block is used up";
    if (!block.hasRate)
        return "no recent rate: fewer than two addresses taken in the range";
    const std::string rate = FixedText(block.perDay, 1) + " addresses a day (" + std::to_string(block.rateTaken) +
                             " taken from " + ReportMinuteText(block.rateFrom) + " to " +
                             ReportMinuteText(block.rateTo) + ")";
    if (!block.hasEnd)
        return "recent rate " + rate;
    return "runs out on " + ReportDateText(block.end) + " at the recent rate of " + rate;
}

std::vector<std::string> ReportNotes(const CReportFigures& figures)
{
    std::vector<std::string> notes;
    if (figures.torn > 0) {
        std::string places;
        for (const std::string& place : figures.tornPlaces)
            places += (places.empty() ? "" : ", ") + place;
        // The list of places can be shorter than the count. With 12 torn lines and 10 places kept,
        // the note says 12, lists the 10 and ends in ", ...".
        if (figures.torn > figures.tornPlaces.size())
            places += ", ...";
        notes.push_back(std::to_string(figures.torn) + (figures.torn == 1 ? " line" : " lines") +
                        " passed over, cut short or not a record: " + places);
    }
    if (figures.repeated > 0)
        notes.push_back(std::to_string(figures.repeated) + " records found in more than one source, counted once");
    if (figures.undated > 0)
        notes.push_back(std::to_string(figures.undated) + " records without a readable time: counted, but in no chart over time");
    for (const auto& [result, count] : figures.otherResults)
        notes.push_back(std::to_string(count) + " records with the result \"" + result +
                        "\", neither passed nor failed");
    for (const auto& [field, count] : figures.unknownFields)
        notes.push_back("field \"" + field + "\" not understood, in " + std::to_string(count) +
                        (count == 1 ? " record" : " records"));
    if (figures.block.unrecorded > 0)
        notes.push_back(std::to_string(figures.block.unrecorded) +
                        " addresses taken without a record yet (a unit in progress, or a station killed)");
    return notes;
}

// The failure and station tables are left out when empty, while the totals and the two block lines
// are always written.
std::string ReportText(const CReportFigures& figures)
{
    std::string text;
    if (figures.hasRange)
        text += "Units " + std::to_string(figures.units) + ", from " + ReportMinuteText(figures.from) + " to " +
                ReportMinuteText(figures.to) + " UTC\n";
    else
        text += "Units " + std::to_string(figures.units) + "\n";
    text += "Passed " + std::to_string(figures.passed) + ", failed " + std::to_string(figures.failed) + ", yield " +
            (figures.HasYield() ? FixedText(figures.Yield(), 1) + " %" : std::string("-")) + "\n";
    text += "Retries " + std::to_string(figures.retries) + ", on " + std::to_string(figures.unitsWithRetries) +
            (figures.unitsWithRetries == 1 ? " unit\n" : " units\n");

    if (!figures.failures.empty()) {
        text += "\nFailed by step:\n";
        for (const CStepFailures& step : figures.failures) {
            // Step shares and counts line up in their own columns; the causes below are indented
            // further and carry counts only.
            text += "  " + Padded(step.step, 14) + RightAligned(std::to_string(step.count), 7) + "  " +
                    RightAligned(Share(step.count, figures.failed), 7) + "\n";
            for (const CCauseCount& cause : step.causes)
                text += "    " + RightAligned(std::to_string(cause.count), 7) + "  " + cause.cause + "\n";
        }
    }

    if (!figures.stations.empty()) {
        // Starts at 7, the length of "Station", which also holds the 6 characters of "(none)". A
        // longer name gets two more columns, so a name of 10 makes the column 12 wide.
        std::size_t nameWidth = 7;
        for (const CStationFigures& station : figures.stations)
            nameWidth = std::max(nameWidth, station.name.size() + 2);
        // Each heading with its leading spaces is as wide as the column below it: 7, 8, 8, 9, 9, 9
        // and 13. Change a width here and in the row together.
        text += "\n" + Padded("Station", nameWidth) + "  units  passed  failed    yield  retries  units/h  median/unit\n";
        for (const CStationFigures& station : figures.stations) {
            text += Padded(station.name.empty() ? "(none)" : station.name, nameWidth) +
                    RightAligned(std::to_string(station.units), 7) + RightAligned(std::to_string(station.passed), 8) +
                    RightAligned(std::to_string(station.failed), 8) +
                    RightAligned(Share(station.passed, station.passed + station.failed), 9) +
                    RightAligned(std::to_string(station.retries), 9) + RightAligned(PerHourText(station.unitsPerHour), 9) +
                    RightAligned(station.durations.count > 0 ? SecondsText(station.durations.median) : "-", 13) + "\n";
        }
    }

    text += "\nAddresses: " + BlockText(figures.block) + "\n";
    text += "Block: " + BlockEndText(figures.block) + "\n";

    const std::vector<std::string> notes = ReportNotes(figures);
    if (!notes.empty()) {
        text += "\n";
        for (const std::string& note : notes)
            text += "Note: " + note + "\n";
    }
    return text;
}

namespace {

using Json = nlohmann::ordered_json;

// Returns Json rather than a string so that it can stand opposite Json(nullptr) in a conditional,
// where both sides need a common type.
Json TimeJson(ReportTimeMs time)
{
    return ReportIsoText(time);
}

// Values stay in ms. A spread without durations becomes null, not an object full of zeros. The
// braces make an object because every entry is a pair that starts with a string.
Json SpreadJson(const CDurationSpread& spread)
{
    if (spread.count == 0)
        return nullptr;
    return {{"count", spread.count}, {"min", spread.min},       {"q1", spread.q1},
            {"median", spread.median}, {"q3", spread.q3},      {"max", spread.max}};
}

} // namespace

// ordered_json keeps keys in the order they are first assigned, so moving a line here moves its
// key in the output. Absent values are written as null instead of being dropped, so the set of
// top-level keys is the same for every report.
Json ReportJson(const CReportFigures& figures)
{
    Json report;
    report["units"] = figures.units;
    report["from"] = figures.hasRange ? TimeJson(figures.from) : Json(nullptr);
    report["to"] = figures.hasRange ? TimeJson(figures.to) : Json(nullptr);
    report["passed"] = figures.passed;
    report["failed"] = figures.failed;
    report["yield"] = figures.HasYield() ? Json(figures.Yield()) : Json(nullptr);
    report["retries"] = figures.retries;
    report["unitsWithRetries"] = figures.unitsWithRetries;
    // Made an array at once: a default Json is null, and a report without failures would then give
    // null instead of an empty list.
    Json failures = Json::array();
    for (const CStepFailures& step : figures.failures) {
        Json causes = Json::array();
        for (const CCauseCount& cause : step.causes)
            causes.push_back({{"cause", cause.cause}, {"count", cause.count}});
        failures.push_back({{"step", step.step}, {"count", step.count}, {"causes", causes}});
    }
    report["failedBy"] = failures;
    Json stations = Json::array();
    for (const CStationFigures& station : figures.stations) {
        // The station name is written as it is, so a unit without one gives an empty string here,
        // not the "(none)" of the text report. medianMs repeats the median inside durationMs.
        stations.push_back({{"station", station.name},
                            {"units", station.units},
                            {"passed", station.passed},
                            {"failed", station.failed},
                            {"retries", station.retries},
                            {"unitsPerHour", station.unitsPerHour > 0 ? Json(station.unitsPerHour) : Json(nullptr)},
                            {"medianMs", station.durations.count > 0 ? Json(station.durations.median) : Json(nullptr)},
                            {"durationMs", SpreadJson(station.durations)}});
    }
    report["stations"] = stations;
    // Facts of the block itself are null while it is unknown. The three counts taken from the
    // records or rows, highestSerial, unrecorded and unused, are written either way, and a zero
    // there is a real value.
    const CBlockFigures& block = figures.block;
    Json addresses;
    addresses["blockKnown"] = block.known;
    addresses["first"] = block.known ? Json(DeviceAddressText(block.status.first)) : Json(nullptr);
    addresses["last"] = block.known ? Json(DeviceAddressText(block.status.last)) : Json(nullptr);
    addresses["handed"] = block.known ? Json(block.status.handed) : Json(nullptr);
    addresses["left"] = block.known ? Json(block.status.Left()) : Json(nullptr);
    addresses["highestSerial"] = block.highestSerial;
    addresses["unrecorded"] = block.unrecorded;
    addresses["unused"] = block.unused;
    // The rate and its two times depend on hasRate, the end date on hasEnd, so a report can hold a
    // rate with a null runsOut.
    addresses["perDay"] = block.hasRate ? Json(block.perDay) : Json(nullptr);
    addresses["rateFrom"] = block.hasRate ? TimeJson(block.rateFrom) : Json(nullptr);
    addresses["rateTo"] = block.hasRate ? TimeJson(block.rateTo) : Json(nullptr);
    addresses["runsOut"] = block.hasEnd ? Json(ReportDateText(block.end)) : Json(nullptr);
    report["addresses"] = addresses;
    report["tornLines"] = figures.torn;
    // May hold fewer entries than tornLines counts; unlike the note in the text, nothing marks the
    // list as shortened.
    report["tornPlaces"] = figures.tornPlaces;
    report["repeated"] = figures.repeated;
    report["undated"] = figures.undated;
    // Starts as an object for the same reason as the arrays above: with no entries it must come
    // out as an empty object, not as null. The result texts themselves become the keys.
    Json other = Json::object();
    for (const auto& [result, count] : figures.otherResults)
        other[result] = count;
    report["otherResults"] = other;
    Json unknown = Json::object();
    for (const auto& [field, count] : figures.unknownFields)
        unknown[field] = count;
    report["notUnderstood"] = unknown;
    return report;
}
