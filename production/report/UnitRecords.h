#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "production/CAddressPool.h"
#include "production/report/ReportTime.h"

// What the report takes from one unit's record.
enum class UnitResult : std::uint8_t { Ok, Failed, Other };

struct CReportUnit {
    ReportTimeMs time = 0;
    bool hasTime = false;
    std::uint32_t station = 0; // a name of the set's names
    UnitResult result = UnitResult::Other;
    std::uint32_t resultText = 0; // for Other: the result as written
    std::uint32_t step = 0;
    std::uint32_t cause = 0;   // the record's cause, or else its message
    int retries = 0;
    long long durationMs = -1; // -1: not in the record
    std::uint64_t serial = 0;  // 0: no address from a pool
    bool addressUnused = false; // taken from the pool and never sent to the unit
};

// Every record read from the sources, with what was passed over and why, and
// the block of addresses where a source names one.
class CRecordFields;

class CUnitRecords {
public:
    CUnitRecords();
    ~CUnitRecords();
    CUnitRecords(CUnitRecords&&) noexcept;
    CUnitRecords& operator=(CUnitRecords&&) noexcept;

    // One line of a log (without its line feed). A line that does not parse
    // as a JSON object is passed over and counted where; a unit already read
    // from another source is taken once.
    void AddLine(std::string_view line, const std::string& path, std::uint64_t lineNumber);

    // The rows of a database pool: the record where there is one, and when
    // each address was taken.
    void AddTaken(ReportTimeMs takenAt);
    void AddDatabaseRow(std::string_view record, std::uint64_t row);
    // Addresses taken whose unit has no record yet (in progress, or lost to a kill).
    void AddUnrecorded() { ++m_unrecorded; }

    void SetBlock(const CPoolStatus& block);

    const std::vector<CReportUnit>& Units() const { return m_units; }
    const std::string& Name(std::uint32_t index) const { return m_names[index]; }
    bool HasBlock() const { return m_hasBlock; }
    const CPoolStatus& Block() const { return m_block; }
    // When each address was taken: from the database, or else the times of the records with a serial.
    const std::vector<ReportTimeMs>& TakenTimes() const { return m_takenTimes; }
    bool TakenFromDatabase() const { return m_takenFromDatabase; }
    std::uint64_t Unrecorded() const { return m_unrecorded; }

    // The lines passed over: how many, and where the first few were.
    std::uint64_t Torn() const { return m_torn; }
    const std::vector<std::string>& TornPlaces() const { return m_tornPlaces; }
    std::uint64_t Repeated() const { return m_repeated; }
    // Fields of a form this reader does not know, with the count of records that had each.
    const std::map<std::string, std::uint64_t>& UnknownFields() const { return m_unknownFields; }

private:
    // Names by their text, found without making a string of the text looked for.
    struct CNameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::uint32_t Intern(std::string_view text);
    void AddRecord(std::string_view text, const std::string& source, std::uint64_t number, bool fromDatabase);

    std::vector<std::string> m_names;
    std::unordered_map<std::string, std::uint32_t, CNameHash, std::equal_to<>> m_nameIndex;
    std::unique_ptr<CRecordFields> m_fields; // one record's fields, kept to reuse their room
    std::string m_key;
    std::vector<CReportUnit> m_units;
    std::unordered_set<std::string> m_seen;
    std::vector<ReportTimeMs> m_takenTimes;
    bool m_takenFromDatabase = false;
    std::uint64_t m_unrecorded = 0;
    std::uint64_t m_torn = 0;
    std::vector<std::string> m_tornPlaces;
    std::uint64_t m_repeated = 0;
    std::map<std::string, std::uint64_t> m_unknownFields;
    bool m_hasBlock = false;
    CPoolStatus m_block;
};
