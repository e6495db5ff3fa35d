#include "production/CFilePool.h"

#include <sstream>

#include "production/DurableFiles.h"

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

std::string StateText(const CPoolStatus& status)
{
    std::string text = "# talvik-cli keeps here what it has handed out of the pool beside it. Do not edit.\n";
    text += "first " + DeviceAddressText(status.first) + "\n";
    text += "handed " + std::to_string(status.handed) + "\n";
    if (status.AnyHanded())
        text += "last-handed " + DeviceAddressText(status.LastHanded()) + "\n";
    return text;
}

// A state that cannot be read is never taken as empty: that would hand the block out again.
bool ReadState(const std::string& path, CPoolStatus& status, std::string& error)
{
    std::string content;
    bool missing = false;
    if (!ReadSmallFile(path, content, error, &missing)) {
        if (!missing)
            return false;
        status.handed = 0;
        return true;
    }
    bool hasFirst = false;
    bool hasHanded = false;
    DeviceAddress stateFirst = 0;
    const bool parsed = ForEachEntry(content, [&](const std::string& key, const std::string& value) {
        if (key == "first" && !hasFirst) {
            const auto address = ParseDeviceAddress(value);
            hasFirst = address.has_value();
            stateFirst = address.value_or(0);
            return hasFirst;
        }
        if (key == "handed" && !hasHanded) {
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 15)
                return false;
            status.handed = std::stoull(value);
            hasHanded = true;
            return true;
        }
        return key == "last-handed" && ParseDeviceAddress(value).has_value();
    });
    if (!parsed || !hasFirst || !hasHanded) {
        error = "The pool's state " + path + " is damaged; no address is handed out until it is repaired";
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

} // namespace

CFilePool::CFilePool(std::string path) : m_path(std::move(path)) {}

std::string CFilePool::StatePath(const std::string& poolPath)
{
    return poolPath + ".state";
}

bool CFilePool::Load(CPoolStatus& status, std::string& error) const
{
    CPoolBlock block;
    if (!ReadBlock(m_path, block, error))
        return false;
    status.first = block.first;
    status.last = block.last;
    return ReadState(StatePath(m_path), status, error);
}

bool CFilePool::Status(CPoolStatus& status, std::string& error)
{
    const CFileLock lock(m_path);
    return lock.Held(error) && Load(status, error);
}

bool CFilePool::Take(const CPoolClaim&, CPoolGrant& grant, std::string& error)
{
    const CFileLock lock(m_path);
    CPoolStatus status;
    if (!lock.Held(error) || !Load(status, error))
        return false;
    if (status.Left() == 0) {
        error = "The address pool " + m_path + " is exhausted";
        return false;
    }
    ++status.handed;
    // Recorded before the caller may write it anywhere.
    if (!ReplaceFileDurably(StatePath(m_path), StateText(status), error))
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
