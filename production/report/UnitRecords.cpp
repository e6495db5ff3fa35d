/*
 * Turns JSON records, from log lines or database rows, into the units the report counts. AddRecord
 * tries the quick CPlainLine first and hands what that refuses to nlohmann's parser through
 * CRecordHandler; both fill the same CRecordFields, by a call of Key and then one for its value. A
 * record that neither can read is counted as torn, and one already seen as repeated. From the
 * others the texts are interned and the unit is stored.
 */
#include "production/report/UnitRecords.h"

#include <nlohmann/json.hpp>

namespace {

// The record's fields this reader understands, and the form each has.
enum class Field {
    // None stands for a key that is not in the table below. Flag is a true or false that is
    // accepted and then dropped.
    None, Time, Station, Port, Serial, Result, Step, Message, Cause, Retries, Duration, Text, AddressUnused, Flag
};

struct CKnownField {
    std::string_view key;
    Field field;
};

// Fields read as text and otherwise not used by the report are Text.
constexpr CKnownField KNOWN_FIELDS[] = {
    {"time", Field::Time},           {"station", Field::Station},     {"port", Field::Port},
    {"version", Field::Text},        {"table", Field::Text},          {"tableSha256", Field::Text},
    {"size", Field::Text},           {"addressBefore", Field::Text},  {"addressAfter", Field::Text},
    {"serial", Field::Serial},       {"name", Field::Text},           {"result", Field::Result},
    {"step", Field::Step},           {"message", Field::Message},     {"cause", Field::Cause},
    {"retries", Field::Retries},     {"durationMs", Field::Duration}, {"addressUnused", Field::AddressUnused},
    {"nameEscaped", Field::Flag},
};

// The key must match exactly, upper and lower case included.
Field FieldOf(std::string_view key)
{
    for (const CKnownField& known : KNOWN_FIELDS) {
        if (key == known.key)
            return known.field;
    }
    return Field::None;
}

bool IsTextField(Field field)
{
    return field != Field::Serial && field != Field::Retries && field != Field::Duration && field != Field::None &&
           field != Field::AddressUnused && field != Field::Flag;
}

// Bounds the list of places, not the count: m_torn goes on counting after the fifth.
constexpr std::size_t TORN_PLACES_KEPT = 5;

} // namespace

// One record's top-level fields, as either reader meets them.
class CRecordFields {
public:
    void Reset()
    {
        unit = {};
        timeText.clear();
        station.clear();
        port.clear();
        message.clear();
        cause.clear();
        resultText.clear();
        hasResult = false;
        unknown.clear();
        m_field = Field::None;
    }

    // Must come before the value's call, which looks at m_field to decide what to do. An unknown
    // key is noted here, so the value calls pass over it without noting it twice.
    void Key(std::string_view name)
    {
        m_key = name;
        m_field = FieldOf(name);
        if (m_field == Field::None)
            unknown.emplace_back(name);
    }

    // A text in a field of another form is reported and not converted: "serial":"12" adds "serial
    // (in another form)" to unknown and sets no serial.
    void Text(std::string_view value)
    {
        if (!IsTextField(m_field)) {
            if (m_field != Field::None)
                Misread();
            return;
        }
        switch (m_field) {
        case Field::Time:
            // The text is kept even if it cannot be read as a time, because AddRecord tells
            // records apart by it.
            timeText = value;
            if (const auto time = ParseRecordTime(value.data(), value.size())) {
                unit.time = *time;
                unit.hasTime = true;
            } else {
                Misread();
            }
            break;
        case Field::Station:
            station = value;
            break;
        case Field::Port:
            port = value;
            break;
        case Field::Result:
            hasResult = true;
            if (value == "ok") {
                unit.result = UnitResult::Ok;
            } else if (value == "failed") {
                unit.result = UnitResult::Failed;
            } else {
                // The result's own word is kept just for this case; the two known words are told
                // by the enum.
                unit.result = UnitResult::Other;
                resultText = value;
            }
            break;
        case Field::Step:
            step = value;
            break;
        case Field::Message:
            message = value;
            break;
        case Field::Cause:
            cause = value;
            break;
        default:
            break;
        }
    }

    // A value out of range is treated like one of a wrong form and noted by Misread. That covers a
    // serial of 0 or less, retries outside 0 to 1000000 and a negative duration.
    void Number(long long value)
    {
        switch (m_field) {
        case Field::Serial:
            if (value > 0)
                unit.serial = static_cast<std::uint64_t>(value);
            else
                Misread();
            break;
        case Field::Retries:
            if (value >= 0 && value <= 1000000)
                unit.retries = static_cast<int>(value);
            else
                Misread();
            break;
        case Field::Duration:
            if (value >= 0)
                unit.durationMs = value;
            else
                Misread();
            break;
        case Field::None:
            break;
        default:
            Misread();
        }
    }

    // A Flag takes the value without a trace, and an unknown key was already noted by Key; a known
    // field of another form is noted as misread.
    void Boolean(bool value)
    {
        if (m_field == Field::AddressUnused)
            unit.addressUnused = value;
        else if (m_field != Field::Flag && m_field != Field::None)
            Misread();
    }

    // True when the current field's text is used, not only its presence.
    bool UsesText() const { return m_field != Field::Text && m_field != Field::None; }

    // Any other value (an object, an array, a fraction, true, false, null).
    void Other()
    {
        if (m_field != Field::None)
            Misread();
    }

    CReportUnit unit;
    std::string timeText;
    std::string station;
    std::string port;
    std::string step;
    std::string message;
    std::string cause;
    std::string resultText;
    bool hasResult = false;
    std::vector<std::string> unknown;

private:
    // A known field in a form this reader does not know: shown as not understood.
    void Misread() { unknown.push_back(m_key + " (in another form)"); }

    Field m_field = Field::None;
    std::string m_key;
};

namespace {

// The whole JSON grammar, through nlohmann's parser, without building the object.
class CRecordHandler : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit CRecordHandler(CRecordFields& fields) : m_fields(fields) {}

    bool null() override { return Value(); }
    bool boolean(bool value) override
    {
        if (m_depth == 1)
            m_fields.Boolean(value);
        return m_depth > 0;
    }
    bool number_integer(number_integer_t value) override { return Number(value); }
    bool number_unsigned(number_unsigned_t value) override
    {
        // The parser hands whole numbers without a minus sign to this call, and they may be too
        // large for long long. Such a number becomes -1, which each of the number fields refuses,
        // so it is noted as misread and does not wrap round.
        return Number(value > 0x7FFFFFFFFFFFFFFFull ? -1 : static_cast<long long>(value));
    }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    // A bare string as the whole text passes here without complaint; WasObject is what refuses it
    // in the end.
    bool string(string_t& value) override
    {
        if (m_depth == 1)
            m_fields.Text(value);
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
        if (m_depth == 1)
            m_fields.Key(name);
        return true;
    }
    // Returning false makes sax_parse answer false and not throw, so a torn record is an ordinary
    // case.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool WasObject() const { return m_wasObject; }

private:
    // The first bracket decides whether the text is an object, and an array there stops the
    // parser. An object or array as the value of a known field is noted as misread, and the depth
    // then hides its contents.
    bool Open(bool object)
    {
        if (m_depth == 0)
            m_wasObject = object;
        else if (m_depth == 1)
            m_fields.Other();
        ++m_depth;
        return m_wasObject;
    }
    bool Value()
    {
        if (m_depth == 1)
            m_fields.Other();
        return m_depth > 0;
    }
    bool Number(long long value)
    {
        if (m_depth == 1)
            m_fields.Number(value);
        return m_depth > 0;
    }

    CRecordFields& m_fields;
    int m_depth = 0;
    bool m_wasObject = false;
};

// The lines the program writes: one flat object of strings, integers, true and
// false. Such a line is read here directly, which is many times quicker;
// anything else (and an escape in a text the report uses) answers false and
// goes to the full parser.
class CPlainLine {
public:
    CPlainLine(std::string_view line, CRecordFields& fields) : m_line(line), m_fields(fields) {}

    // Keys and values go to m_fields as they are met, so an answer of false can leave some fields
    // already set and the caller must reset them. True means that the line was read through to its
    // end.
    bool Read()
    {
        Blanks();
        if (!Take('{'))
            return false;
        Blanks();
        if (Take('}'))
            return End();
        for (;;) {
            std::string_view key;
            bool escaped = false;
            // The views hold the line's raw bytes and no escape is decoded here, so an escaped key
            // cannot be compared and is left to the full parser.
            if (!String(key, escaped) || escaped)
                return false;
            Blanks();
            if (!Take(':'))
                return false;
            Blanks();
            m_fields.Key(key);
            if (m_at < m_line.size() && m_line[m_at] == '"') {
                std::string_view value;
                if (!String(value, escaped) || (escaped && m_fields.UsesText()))
                    return false;
                m_fields.Text(value);
            } else if (Word("true")) {
                m_fields.Boolean(true);
            } else if (Word("false")) {
                m_fields.Boolean(false);
            } else {
                long long value = 0;
                if (!Integer(value))
                    return false;
                m_fields.Number(value);
            }
            Blanks();
            if (Take('}'))
                return End();
            if (!Take(','))
                return false;
            Blanks();
        }
    }

private:
    // More text after the closing brace, such as a second record run into the first, makes the
    // line not plain.
    bool End()
    {
        Blanks();
        return m_at == m_line.size();
    }
    // A line feed is not skipped, so a record laid out over several lines goes to the full parser.
    void Blanks()
    {
        while (m_at < m_line.size() && (m_line[m_at] == ' ' || m_line[m_at] == '\t' || m_line[m_at] == '\r'))
            ++m_at;
    }
    bool Word(std::string_view word)
    {
        if (m_line.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    bool Take(char c)
    {
        if (m_at < m_line.size() && m_line[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Gives a view into the line without the quotes. The argument escaped is set and not cleared,
    // so it must be false on entry.
    bool String(std::string_view& value, bool& escaped)
    {
        if (!Take('"'))
            return false;
        const std::size_t begin = m_at;
        for (; m_at < m_line.size(); ++m_at) {
            const auto c = static_cast<unsigned char>(m_line[m_at]);
            if (c == '"') {
                value = m_line.substr(begin, m_at - begin);
                ++m_at;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                escaped = true;
                // Steps over the escaped character, so that an escaped quote does not end the
                // text.
                if (++m_at >= m_line.size() || std::string_view("\"\\/bfnrtu").find(m_line[m_at]) == std::string_view::npos)
                    return false;
            }
        }
        return false;
    }
    bool Integer(long long& value)
    {
        const bool negative = Take('-');
        const std::size_t begin = m_at;
        value = 0;
        while (m_at < m_line.size() && m_line[m_at] >= '0' && m_line[m_at] <= '9') {
            // Eighteen digits fit into long long whatever they are; a nineteenth might not, so
            // longer numbers are left to the full parser.
            if (m_at - begin >= 18)
                return false;
            value = value * 10 + (m_line[m_at] - '0');
            ++m_at;
        }
        const std::size_t digits = m_at - begin;
        // JSON has no leading zeros: "0" is taken and "07" is not.
        if (digits == 0 || (digits > 1 && m_line[begin] == '0'))
            return false;
        // A fraction or an exponent goes to the full parser, which then notes a known field as
        // misread.
        if (m_at < m_line.size() && (m_line[m_at] == '.' || m_line[m_at] == 'e' || m_line[m_at] == 'E'))
            return false;
        if (negative)
            value = -value;
        return true;
    }

    std::string_view m_line;
    CRecordFields& m_fields;
    std::size_t m_at = 0;
};

} // namespace

CUnitRecords::CUnitRecords() : m_fields(std::make_unique<CRecordFields>())
{
    // The first text interned gets index 0, so this settles what index 0 means before a record can
    // add a name.
    Intern("");
}

// Defaulted here, after the definition of CRecordFields, because deleting the object that m_fields
// holds needs the complete type.
CUnitRecords::~CUnitRecords() = default;
CUnitRecords::CUnitRecords(CUnitRecords&&) noexcept = default;
CUnitRecords& CUnitRecords::operator=(CUnitRecords&&) noexcept = default;

// Gives equal texts the same index, so units can hold small numbers in place of strings. The index
// is the text's place in m_names, so names must not be removed or reordered while units refer to
// them.
std::uint32_t CUnitRecords::Intern(std::string_view text)
{
    const auto found = m_nameIndex.find(text);
    if (found != m_nameIndex.end())
        return found->second;
    const auto index = static_cast<std::uint32_t>(m_names.size());
    m_names.emplace_back(text);
    m_nameIndex.emplace(std::string(text), index);
    return index;
}

void CUnitRecords::AddLine(std::string_view line, const std::string& path, std::uint64_t lineNumber)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // A blank line is passed over and does not count as torn.
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return;
    AddRecord(line, path, lineNumber, false);
}

void CUnitRecords::AddDatabaseRow(std::string_view record, std::uint64_t row)
{
    AddRecord(record, "the database's talvik_unit row", row, true);
}

// The first time from the database throws away those gathered from records, and AddRecord adds
// none afterwards. So the two sources are not mixed, whichever is read first.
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
    CRecordFields& fields = *m_fields;
    fields.Reset();
    if (!CPlainLine(text, fields).Read()) {
        // The quick reader may have noted unknown fields before it gave up; without this reset
        // they would be counted twice.
        fields.Reset();
        CRecordHandler handler(fields);
        if (!nlohmann::json::sax_parse(text.begin(), text.end(), &handler) || !handler.WasObject()) {
            ++m_torn;
            if (m_tornPlaces.size() < TORN_PLACES_KEPT)
                m_tornPlaces.push_back(source + ":" + std::to_string(number));
            return;
        }
    }
    // The same unit from a log and from the database, or from one log named twice, counts once.
    m_key = fields.timeText;
    m_key += '\n';
    m_key += fields.station;
    m_key += '\n';
    m_key += fields.port;
    m_key += '\n';
    m_key += std::to_string(fields.unit.serial);
    m_key += '\n';
    m_key += std::to_string(fields.unit.durationMs);
    // This stands before anything is counted or stored, so a repeated record adds nothing to the
    // unknown fields, the taken times or the units.
    if (!m_seen.insert(m_key).second) {
        ++m_repeated;
        return;
    }
    CReportUnit unit = fields.unit;
    // A record without a result is still a unit: it is kept as Other under the name "(none)".
    if (!fields.hasResult) {
        unit.result = UnitResult::Other;
        unit.resultText = Intern("(none)");
    } else if (unit.result == UnitResult::Other) {
        unit.resultText = Intern(fields.resultText);
    }
    unit.station = Intern(fields.station);
    // A failure's step and cause: the record's own word for the cause, or else its message.
    if (unit.result == UnitResult::Failed) {
        unit.step = Intern(fields.step);
        unit.cause = Intern(fields.cause.empty() ? fields.message : fields.cause);
    }
    for (const std::string& field : fields.unknown)
        ++m_unknownFields[field];
    // Without times from the database, a record that has a serial and a readable time stands in
    // for the moment an address was taken.
    if (unit.serial > 0 && !fromDatabase && !m_takenFromDatabase && unit.hasTime)
        m_takenTimes.push_back(unit.time);
    m_units.push_back(unit);
}
