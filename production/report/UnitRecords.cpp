#include "production/report/UnitRecords.h"

#include <nlohmann/json.hpp>

namespace {

// The record's fields this reader understands, and the form each has.
enum class Field { None, Time, Station, Port, Serial, Result, Step, Message, Cause, Retries, Duration, Text };

struct CKnownField {
    const char* key;
    Field field;
};

// Fields read as text and otherwise not used by the report.
constexpr CKnownField KNOWN_FIELDS[] = {
    {"time", Field::Time},           {"station", Field::Station},     {"port", Field::Port},
    {"version", Field::Text},        {"table", Field::Text},          {"tableSha256", Field::Text},
    {"size", Field::Text},           {"addressBefore", Field::Text},  {"addressAfter", Field::Text},
    {"serial", Field::Serial},       {"name", Field::Text},           {"result", Field::Result},
    {"step", Field::Step},           {"message", Field::Message},     {"cause", Field::Cause},
    {"retries", Field::Retries},     {"durationMs", Field::Duration},
};

Field FieldOf(const std::string& key)
{
    for (const CKnownField& known : KNOWN_FIELDS) {
        if (key == known.key)
            return known.field;
    }
    return Field::None;
}

bool IsTextField(Field field)
{
    return field != Field::Serial && field != Field::Retries && field != Field::Duration && field != Field::None;
}

} // namespace

// Takes one record's top-level fields as the parser meets them, without
// building the whole object: a log of many units is read quickly.
class CRecordHandler : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit CRecordHandler(CUnitRecords& records) : m_records(records) {}

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t value) override { return Number(value); }
    bool number_unsigned(number_unsigned_t value) override
    {
        return Number(value > 0x7FFFFFFFFFFFFFFFull ? -1 : static_cast<long long>(value));
    }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool string(string_t& value) override
    {
        if (m_depth != 1)
            return true;
        if (!IsTextField(m_field)) {
            Misread();
            return true;
        }
        switch (m_field) {
        case Field::Time:
            m_timeText = value;
            if (const auto time = ParseRecordTime(value.data(), value.size())) {
                m_unit.time = *time;
                m_unit.hasTime = true;
            } else {
                Misread();
            }
            break;
        case Field::Station:
            m_station = value;
            break;
        case Field::Port:
            m_port = value;
            break;
        case Field::Result:
            m_hasResult = true;
            if (value == "ok") {
                m_unit.result = UnitResult::Ok;
            } else if (value == "failed") {
                m_unit.result = UnitResult::Failed;
            } else {
                m_unit.result = UnitResult::Other;
                m_unit.resultText = m_records.Intern(value);
            }
            break;
        case Field::Step:
            m_unit.step = m_records.Intern(value);
            break;
        case Field::Message:
            m_message = value;
            break;
        case Field::Cause:
            m_cause = value;
            break;
        default:
            break;
        }
        return true;
    }
    bool start_object(std::size_t) override { return Open(true); }
    bool end_object() override
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override
    {
        --m_depth;
        return true;
    }
    bool key(string_t& name) override
    {
        if (m_depth == 1) {
            m_field = FieldOf(name);
            m_key = name;
            if (m_field == Field::None)
                m_unknown.push_back(name);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool WasObject() const { return m_wasObject; }

    CReportUnit m_unit;
    std::string m_timeText;
    std::string m_station;
    std::string m_port;
    std::string m_message;
    std::string m_cause;
    bool m_hasResult = false;
    std::vector<std::string> m_unknown;

private:
    bool Open(bool object)
    {
        if (m_depth == 0)
            m_wasObject = object;
        else if (m_depth == 1 && m_field != Field::None)
            Misread();
        ++m_depth;
        return m_wasObject;
    }
    bool Value()
    {
        if (m_depth == 1 && m_field != Field::None)
            Misread();
        return m_depth > 0;
    }
    bool Number(long long value)
    {
        if (m_depth != 1)
            return m_depth > 0;
        switch (m_field) {
        case Field::Serial:
            if (value > 0)
                m_unit.serial = static_cast<std::uint64_t>(value);
            else
                Misread();
            break;
        case Field::Retries:
            if (value >= 0 && value <= 1000000)
                m_unit.retries = static_cast<int>(value);
            else
                Misread();
            break;
        case Field::Duration:
            if (value >= 0)
                m_unit.durationMs = value;
            else
                Misread();
            break;
        case Field::None:
            break;
        default:
            Misread();
        }
        return true;
    }
    // A known field in a form this reader does not know: shown as not understood.
    void Misread() { m_unknown.push_back(m_key + " (in another form)"); }

    CUnitRecords& m_records;
    int m_depth = 0;
    bool m_wasObject = false;
    Field m_field = Field::None;
    std::string m_key;
};

namespace {

constexpr std::size_t TORN_PLACES_KEPT = 5;

} // namespace

CUnitRecords::CUnitRecords()
{
    Intern("");
}

std::uint32_t CUnitRecords::Intern(std::string_view text)
{
    const auto found = m_nameIndex.find(std::string(text));
    if (found != m_nameIndex.end())
        return found->second;
    const auto index = static_cast<std::uint32_t>(m_names.size());
    m_names.emplace_back(text);
    m_nameIndex.emplace(m_names.back(), index);
    return index;
}

void CUnitRecords::AddLine(std::string_view line, const std::string& path, std::uint64_t lineNumber)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return;
    AddRecord(line, path, lineNumber, false);
}

void CUnitRecords::AddDatabaseRow(std::string_view record, std::uint64_t row)
{
    AddRecord(record, "the database's talvik_unit row", row, true);
}

void CUnitRecords::AddTaken(ReportTimeMs takenAt)
{
    if (!m_takenFromDatabase) {
        m_takenFromDatabase = true;
        m_takenTimes.clear();
    }
    m_takenTimes.push_back(takenAt);
}

void CUnitRecords::SetBlock(const CPoolStatus& block)
{
    m_block = block;
    m_hasBlock = true;
}

void CUnitRecords::AddRecord(std::string_view text, const std::string& source, std::uint64_t number,
                            bool fromDatabase)
{
    CRecordHandler handler(*this);
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &handler);
    if (!parsed || !handler.WasObject()) {
        ++m_torn;
        if (m_tornPlaces.size() < TORN_PLACES_KEPT)
            m_tornPlaces.push_back(source + ":" + std::to_string(number));
        return;
    }
    // The same unit from a log and from the database, or from one log named twice, counts once.
    std::string key = handler.m_timeText;
    key += '\n' + handler.m_station + '\n' + handler.m_port + '\n' + std::to_string(handler.m_unit.serial) + '\n' +
           std::to_string(handler.m_unit.durationMs);
    if (!m_seen.insert(std::move(key)).second) {
        ++m_repeated;
        return;
    }
    CReportUnit unit = handler.m_unit;
    if (!handler.m_hasResult) {
        unit.result = UnitResult::Other;
        unit.resultText = Intern("(none)");
    }
    unit.station = Intern(handler.m_station);
    // A failure's cause: the record's own word for it, or else its message.
    if (unit.result == UnitResult::Failed)
        unit.cause = Intern(handler.m_cause.empty() ? handler.m_message : handler.m_cause);
    for (const std::string& field : handler.m_unknown)
        ++m_unknownFields[field];
    if (unit.serial > 0 && !fromDatabase && !m_takenFromDatabase && unit.hasTime)
        m_takenTimes.push_back(unit.time);
    m_units.push_back(unit);
}
