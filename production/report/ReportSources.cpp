/*
 * Feeds one named source into CUnitRecords, choosing the reader by what the source is. A URI goes
 * to the database; anything else is read as a file, whose first meaningful line tells a pool file
 * from a record log. A pool file gives only the state of its block, a log only lines, and a
 * database both.
 */
#include "production/report/ReportSources.h"

#include "production/AddressPools.h"
#include "production/CPostgresPool.h"
#include "production/DurableFiles.h"

namespace {

// A pool file begins (after blank lines and comments) with its "first" or "last" line; a log with "{".
bool LooksLikePoolFile(const std::string& text)
{
    // The first line that is neither blank nor a "#" comment decides. On a blank last line begin
    // is npos, which fails the test against end, so the loop runs out and returns false.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::size_t begin = text.find_first_not_of(" \t\r", at);
        if (begin < end && text[begin] != '#')
            return text.compare(begin, 5, "first") == 0 || text.compare(begin, 4, "last") == 0;
        at = end + 1;
    }
    return false;
}

bool ReadPool(const std::string& where, CUnitRecords& records, std::string& error)
{
    CPoolStatus status;
    if (!OpenAddressPool(where)->Status(status, error))
        return false;
    records.SetBlock(status);
    return true;
}

bool ReadDatabase(const std::string& uri, CUnitRecords& records, std::string& error)
{
    CPostgresPool pool(uri);
    CPoolStatus status;
    if (!pool.Status(status, error))
        return false;
    records.SetBlock(status);
    // Counts rows without a record too, so the number given for a record is its place among all
    // rows read.
    std::uint64_t row = 0;
    return pool.ReadUnits(
        [&](const CPostgresPool::CUnitRow& unit) {
            ++row;
            records.AddTaken(unit.takenAtMs);
            if (unit.record.empty())
                records.AddUnrecorded();
            else
                records.AddDatabaseRow(unit.record, row);
        },
        error);
}

} // namespace

void ReadLogText(const std::string& text, const std::string& path, CUnitRecords& records)
{
    std::size_t at = 0;
    std::uint64_t line = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Counts from 1 and includes blank lines, so the number matches what an editor shows.
        ++line;
        // The view points into text and is valid only as long as text is.
        records.AddLine(std::string_view(text).substr(at, end - at), path, line);
        at = end + 1;
    }
}

bool ReadReportSource(const std::string& source, CUnitRecords& records, std::string& error)
{
    if (CPostgresPool::IsUri(source))
        return ReadDatabase(source, records, error);
    std::string text;
    if (!ReadSmallFile(source, text, error))
        return false;
    // The text serves only to tell the kind here; ReadPool opens the file again by its path.
    if (LooksLikePoolFile(text))
        return ReadPool(source, records, error);
    ReadLogText(text, source, records);
    return true;
}
