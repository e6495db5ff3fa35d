/*
 * Turns a one-line fault description into a SimFault. ParseFaultText cuts the text at colons,
 * looks the first piece up in a table of kinds and hands each later KEY=VALUE piece to ApplyKey,
 * which checks ranges and stores the value. The first problem ends the parse with a reason in the
 * optional error string.
 */
#include "sim/FaultText.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

struct KindName {
    const char* name;
    SimFault::Kind kind;
};

// Names must match exactly, case included. A new kind needs an entry here before text can name it,
// and a mention in FaultTextHelp.
const KindName KIND_NAMES[] = {
    {"noanswer", SimFault::Kind::NoAnswer}, {"status", SimFault::Kind::Status},
    {"echo", SimFault::Kind::WrongEcho},    {"event", SimFault::Kind::EventCode},
    {"short", SimFault::Kind::ShortData},   {"split", SimFault::Kind::Split},
    {"late", SimFault::Kind::Late},         {"garbage", SimFault::Kind::Garbage},
    {"hangup", SimFault::Kind::HangUp},     {"twice", SimFault::Kind::Twice},
    {"rangeecho", SimFault::Kind::RangeEcho},
};

bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// A whole decimal or 0x-hexadecimal number within [low, high].
bool ReadNumber(const std::string& text, long low, long high, long& value)
{
    // strtol turns empty text into 0 with nothing left over, which the final check would accept.
    if (text.empty())
        return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool ReadChunks(const std::string& text, std::vector<int>& chunks)
{
    chunks.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        long size = 0;
        // At the last piece comma is npos, and the huge count that results makes substr run to the
        // end. "1,3" yields 1 and 3, while "1,,3" fails on its empty piece.
        if (!ReadNumber(text.substr(start, comma - start), 1, 65535, size))
            return false;
        chunks.push_back(static_cast<int>(size));
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool ReadHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    if (text.empty() || text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        long value = 0;
        // The prefix makes strtol read the pair as hexadecimal, so "10" is 16. The text itself
        // must carry no 0x, since "0x" would be taken as a pair and fail.
        if (!ReadNumber("0x" + text.substr(i, 2), 0, 255, value))
            return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

bool ApplyKey(const std::string& key, const std::string& text, SimFault& fault)
{
    long value = 0;
    // The range check is part of each condition, so a known key with a bad number falls through to
    // the last branch and fails like an unknown key. Keys are not checked against the fault's
    // kind.
    if (key == "index" && ReadNumber(text, 0, 0x7FFFFFFF, value))
        fault.commandIndex = static_cast<int>(value);
    else if (key == "opcode" && ReadNumber(text, 0, 0xFFFF, value))
        fault.opcode = static_cast<int>(value);
    else if (key == "times" && ReadNumber(text, -1, 0x7FFFFFFF, value))
        fault.times = static_cast<int>(value);
    else if (key == "value" && ReadNumber(text, 0, 255, value))
        fault.value = static_cast<std::uint8_t>(value);
    else if (key == "data" && ReadNumber(text, 0, 255, value))
        fault.dataBytes = static_cast<int>(value);
    else if (key == "gap" && ReadNumber(text, 0, 3600000, value))
        fault.gapMs = static_cast<int>(value);
    else if (key == "offset" && ReadNumber(text, -1, 65535, value))
        fault.garbageOffset = static_cast<int>(value);
    else if (key == "chunks")
        return ReadChunks(text, fault.chunks);
    else if (key == "bytes")
        return ReadHexBytes(text, fault.garbage);
    else
        return false;
    return true;
}

} // namespace

bool ParseFaultText(const std::string& text, SimFault& fault, std::string* error)
{
    // Clears values from earlier use. After a failed parse, fault may hold the fields read so far,
    // so callers should use it only on true.
    fault = SimFault{};
    const std::size_t kindEnd = text.find(':');
    const std::string kindName = text.substr(0, kindEnd);
    bool known = false;
    for (const KindName& entry : KIND_NAMES) {
        if (kindName == entry.name) {
            fault.kind = entry.kind;
            known = true;
        }
    }
    if (!known)
        return Fail(error, "unknown fault kind '" + kindName + "'");
    // With no colon this is npos and the loop is skipped, as for "hangup". In
    // "status:opcode=0xFC29:value=0x01" the colons are at 6 and 20, so the fields start at 7 and
    // 21. A trailing colon leaves an empty field, which is refused.
    std::size_t start = kindEnd;
    while (start != std::string::npos) {
        ++start;
        const std::size_t end = text.find(':', start);
        const std::string field = text.substr(start, end - start);
        const std::size_t equals = field.find('=');
        if (equals == std::string::npos || !ApplyKey(field.substr(0, equals), field.substr(equals + 1), fault))
            return Fail(error, "bad field '" + field + "' in fault '" + text + "'");
        start = end;
    }
    if (fault.kind == SimFault::Kind::Garbage && fault.garbage.empty())
        return Fail(error, "garbage fault without bytes= in '" + text + "'");
    return true;
}

const char* FaultTextHelp()
{
    return "Fault: KIND[:KEY=VALUE]...\n"
           "  kinds: noanswer, status (value=), echo, event (value=), short (data=),\n"
           "         split (chunks=1,3 gap=MS), late (gap=MS), garbage (bytes=HEX offset=N), hangup,\n"
           "         twice (the answer again just before the next answer, gap=MS ahead of it)\n"
           "  which: index=N (0-based command count), opcode=0xFC29, times=N (-1: always; default 1)\n"
           "  e.g. status:opcode=0xFC29:value=0x01:times=1  split:index=0:chunks=1,3:gap=20";
}
