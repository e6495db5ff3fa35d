#include "tablefile/WholeFileWrite.h"

#include "tablefile/DeviceNames.h"
#include "tablefile/WholeFileTarget.h"

WholeFileWriteResult WriteWholeFile(const std::string& path, const char* data, std::size_t size,
                                    ReplaceRule rule)
{
    WholeFileWriteResult result;
    // A name Windows keeps for a device would reach the device, and no file would be made.
    if (NamesADevice(path)) {
        result.outcome = WholeFileWriteOutcome::OpenFailed;
        result.reason = "the name is a device's on this system, not a file's";
        return result;
    }
    CFileTarget target;
    if (path.empty() || path.back() == '/' || !InspectFileTarget(path, target, result.reason)) {
        result.outcome = WholeFileWriteOutcome::OpenFailed;
        if (result.reason.empty())
            result.reason = "Is a directory";
        return result;
    }
    result.existed = target.exists;

    // The safe path only where it changes nothing but the content: a new
    // name, or a file of this user's own with a single link.
    const bool wholeOnly = rule == ReplaceRule::WholeOnly;
    if (wholeOnly && target.exists && !target.regular) {
        result.outcome = WholeFileWriteOutcome::OpenFailed;
        result.reason = "Not a regular file";
        return result;
    }
    if (!target.exists || target.ownedAlone || wholeOnly) {
        switch (ReplaceByRename(target, data, size, result.reason, &result.durable, wholeOnly)) {
        case FileStep::Done:
            result.outcome = WholeFileWriteOutcome::Written;
            return result;
        case FileStep::Failed:
            // Never on to the plain overwrite: on a full disk it would lose the old content too.
            result.outcome = WholeFileWriteOutcome::Unchanged;
            return result;
        case FileStep::Unopened:
            result.outcome = WholeFileWriteOutcome::OpenFailed;
            return result;
        case FileStep::NotPossible:
            break;
        }
    }
    if (wholeOnly) {
        result.outcome = WholeFileWriteOutcome::OpenFailed;
        if (result.reason.empty())
            result.reason = "the file cannot be replaced as a whole";
        return result;
    }
    result.durable = true;
    switch (WriteFileInPlace(target, !target.exists, data, size, result.reason)) {
    case FileStep::Done:
        result.outcome = WholeFileWriteOutcome::Written;
        break;
    case FileStep::NotPossible:
    case FileStep::Unopened:
        result.outcome = WholeFileWriteOutcome::OpenFailed;
        break;
    case FileStep::Failed:
        // A file made here is removed again; one that was there holds a part.
        result.outcome = target.exists ? WholeFileWriteOutcome::Incomplete : WholeFileWriteOutcome::Unchanged;
        break;
    }
    return result;
}
