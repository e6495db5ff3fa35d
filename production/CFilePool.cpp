#include "production/CFilePool.h"

#include "tablefile/DeviceNames.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>


namespace {

struct CPoolBlock {
    bool hasFirst = false;
    bool hasLast = false;
    DeviceAddress first = 0;
    DeviceAddress last = 0;
};

// Splits "key value" lines; blank lines and "#" comments are passed over.
template <typename Visit>
bool ForEachEntry(const std::string& content, Visit visit)
{
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        std::string value;
        std::string rest;
        if (!(words >> key) || key[0] == '#')
            continue;
        if (!(words >> value) || (words >> rest) || !visit(key, value))
            return false;
    }
    return true;
}

bool ReadBlock(const std::string& path, CPoolBlock& block, std::string& error)
{
    std::string content;
    if (!ReadSmallFile(path, content, error))
        return false;
    const bool parsed = ForEachEntry(content, [&](const std::string& key, const std::string& value) {
        const auto address = ParseDeviceAddress(value);
        if (!address)
            return false;
        if (key == "first" && !block.hasFirst) {
            block.first = *address;
            block.hasFirst = true;
            return true;
        }
        if (key == "last" && !block.hasLast) {
            block.last = *address;
            block.hasLast = true;
            return true;
        }
        return false;
    });
    if (!parsed || !block.hasFirst || !block.hasLast || block.last < block.first) {
        error = "The address pool " + path +
                " must hold one line \"first XX:XX:XX:XX:XX:XX\" and one line \"last XX:XX:XX:XX:XX:XX\", "
                "first not above last";
        return false;
    }
    return true;
}

constexpr const char* STATE_HEADER = "# talvik-cli keeps here what it has handed out of the pool beside it. Do not edit.";

std::string StateText(const CPoolStatus& status)
{
    std::string text = std::string(STATE_HEADER) + "\n";
    text += "first " + DeviceAddressText(status.first) + "\n";
    text += "handed " + std::to_string(status.handed) + "\n";
    if (status.AnyHanded())
        text += "last-handed " + DeviceAddressText(status.LastHanded()) + "\n";
    return text;
}

// A line as the message quotes it: short, and nothing that could move the cursor.
std::string QuotedLine(const std::string& line)
{
    std::string quoted;
    for (const char c : line.substr(0, 48))
        quoted += (c >= 0x20 && c < 0x7F) ? c : '?';
    return "\"" + quoted + (line.size() > 48 ? "...\"" : "\"");
}

// The state is taken only exactly as StateText writes it: a state cut short,
// edited or contradicting itself could hand an address out again.
bool ParseState(const std::string& content, CPoolStatus& status, DeviceAddress& stateFirst, std::string& problem)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < content.size()) {
        const std::size_t end = content.find('\n', from);
        if (end == std::string::npos) {
            lines.push_back(content.substr(from));
            problem = "at line " + std::to_string(lines.size()) + ", " + QuotedLine(lines.back()) +
                      ": the file ends without its final line feed";
            return false;
        }
        lines.push_back(content.substr(from, end - from));
        from = end + 1;
    }
    const auto value = [&](std::size_t index, const std::string& key) -> std::optional<std::string> {
        if (index >= lines.size() || lines[index].rfind(key + " ", 0) != 0)
            return std::nullopt;
        return lines[index].substr(key.size() + 1);
    };
    const auto at = [&](std::size_t index, const std::string& wanted) {
        if (index >= lines.size())
            return "after line " + std::to_string(lines.size()) + ": the file ends where " + wanted + " should follow";
        return "at line " + std::to_string(index + 1) + ", " + QuotedLine(lines[index]) + ": " + wanted +
               " was expected";
    };
    if (lines.empty() || lines[0] != STATE_HEADER) {
        problem = at(0, "the line the tool writes first");
        return false;
    }
    const auto first = value(1, "first");
    const auto parsedFirst = first ? ParseDeviceAddress(*first) : std::nullopt;
    if (!parsedFirst) {
        problem = at(1, "\"first XX:XX:XX:XX:XX:XX\"");
        return false;
    }
    stateFirst = *parsedFirst;
    const auto handed = value(2, "handed");
    if (!handed || handed->empty() || handed->size() > 15 ||
        handed->find_first_not_of("0123456789") != std::string::npos) {
        problem = at(2, "\"handed N\"");
        return false;
    }
    status.handed = std::stoull(*handed);
    std::size_t next = 3;
    if (status.handed > 0) {
        const std::string wanted = DeviceAddressText(stateFirst + status.handed - 1);
        const auto lastHanded = value(3, "last-handed");
        const auto parsedLast = lastHanded ? ParseDeviceAddress(*lastHanded) : std::nullopt;
        if (!parsedLast || *parsedLast != stateFirst + status.handed - 1) {
            problem = at(3, "\"last-handed " + wanted + "\", the address that \"handed\" counts to,");
            return false;
        }
        next = 4;
    }
    if (lines.size() > next) {
        problem = "at line " + std::to_string(next + 1) + ", " + QuotedLine(lines[next]) + ": nothing more was expected";
        return false;
    }
    return true;
}

// A state that cannot be read is never taken as empty: that would hand the block out again.
bool ReadState(const std::string& path, CPoolStatus& status, std::string& error)
{
    std::string content;
    bool missing = false;
    if (!ReadSmallFile(path, content, error, &missing, true)) {
        if (!missing)
            return false;
        status.handed = 0;
        return true;
    }
    DeviceAddress stateFirst = 0;
    std::string problem;
    if (!ParseState(content, status, stateFirst, problem)) {
        error = "The pool's state " + path + " is damaged " + problem +
                "; no address is handed out until it is rebuilt from the records";
        return false;
    }
    if (stateFirst != status.first) {
        error = "The pool's state " + path + " belongs to a block that begins at " + DeviceAddressText(stateFirst) +
                ", not at " + DeviceAddressText(status.first) + "; move it away only if the blocks share no address";
        return false;
    }
    if (status.handed > status.Size()) {
        error = "The pool's state " + path + " has handed out more addresses than the block holds";
        return false;
    }
    return true;
}

std::string NameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

CFilePool::CFilePool(std::string path, CLockWait wait) : m_path(std::move(path)), m_wait(std::move(wait)) {}

bool CFilePool::Files(const std::string& poolPath, CFiles& files, std::string& error)
{
    if (NamesADevice(poolPath)) {
        error = "The address pool " + poolPath + " names a device of the system, not a file";
        return false;
    }
    std::error_code failure;
    const auto real = std::filesystem::canonical(poolPath, failure);
    if (failure) {
        error = "Cannot open " + poolPath + ": " + failure.message();
        return false;
    }
    if (!std::filesystem::is_regular_file(real, failure)) {
        error = "Not a file: " + poolPath;
        return false;
    }
    files.pool = real.string();
    files.state = files.pool + ".state";
    files.lock = files.pool + ".lock";
    const auto names = std::filesystem::hard_link_count(real, failure);
    if (!failure && names > 1) {
        error = "The address pool " + poolPath + " has " + std::to_string(names) +
                " names (hard links); one pool keeps one state, so give it one name and reach it by symbolic links";
        return false;
    }
    return true;
}

std::string CFilePool::StatePath(const std::string& poolPath)
{
    CFiles files;
    std::string error;
    return Files(poolPath, files, error) ? files.state : poolPath + ".state";
}

bool CFilePool::IsOwnFile(const std::string& poolPath, const std::string& path)
{
    if (IsAddressPoolFile(path))
        return true;
    CFiles files;
    std::string error;
    if (!Files(poolPath, files, error))
        return false;
    std::error_code failure;
    const auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(path, failure).parent_path(), failure);
    if (failure || folder != std::filesystem::path(files.pool).parent_path())
        return false;
    // The state's temporaries are named ".NAME.state.<unpredictable>.tmp" beside it.
    const std::string name = NameOf(path);
    const std::string state = NameOf(files.state);
    return name == state || name == NameOf(files.lock) || name.rfind("." + state + ".", 0) == 0 ||
           name.rfind(state + ".tmp", 0) == 0;
}

bool IsAddressPoolFile(const std::string& path)
{
    // Only the head decides: a record log or a dump may have grown large.
    const std::size_t headBytes = std::max(std::strlen(STATE_HEADER), std::strlen(LOCK_FILE_HEADER));
    std::string content;
    std::string error;
    if (!ReadSmallFile(path, content, error, nullptr, false, headBytes))
        return false;
    return content.rfind(STATE_HEADER, 0) == 0 || content.rfind(LOCK_FILE_HEADER, 0) == 0;
}

bool CFilePool::Load(const CFiles& files, CPoolStatus& status, std::string& error) const
{
    // A pool file rewritten in place may be read half-written; it is read again
    // a few times before it counts as wrong.
    constexpr int READS = 8;
    CPoolBlock block;
    for (int read = 1; !ReadBlock(files.pool, block, error); ++read) {
        if (read == READS || !std::filesystem::is_regular_file(files.pool))
            return false;
        block = CPoolBlock{};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    status.first = block.first;
    status.last = block.last;
    return ReadState(files.state, status, error);
}

bool CFilePool::Status(CPoolStatus& status, std::string& error)
{
    CFiles files;
    if (!Files(m_path, files, error))
        return false;
    const CFileLock lock(files.lock, m_wait);
    return lock.Held(error) && Load(files, status, error);
}

bool CFilePool::Take(const CPoolClaim&, CPoolGrant& grant, std::string& error)
{
    CFiles files;
    if (!Files(m_path, files, error))
        return false;
    const CFileLock lock(files.lock, m_wait);
    CPoolStatus status;
    if (!lock.Held(error) || !Load(files, status, error))
        return false;
    if (status.Left() == 0) {
        error = "The address pool " + m_path + " is exhausted";
        return false;
    }
    ++status.handed;
    // Recorded before the caller may write it anywhere.
    if (!ReplaceFileDurably(files.state, StateText(status), error))
        return false;
    grant.address = status.LastHanded();
    grant.serial = status.handed;
    return true;
}

bool CFilePool::Finish(const CPoolGrant&, bool, const std::string&, std::string&)
{
    // The unit's record goes to the record log; the state needs only the count.
    return true;
}
