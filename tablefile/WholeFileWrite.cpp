#include "tablefile/WholeFileWrite.h"

#include "tablefile/WholeFileTarget.h"

namespace {

WholeFileWriteResult InPlace(const CFileTarget& target, bool create, const char* data, std::size_t size)
{
    std::string reason;
    switch (WriteFileInPlace(target, create, data, size, reason)) {
    case FileStep::Done:
        return {WholeFileWriteOutcome::Written, {}};
    case FileStep::NotPossible:
        return {WholeFileWriteOutcome::OpenFailed, reason};
    case FileStep::Failed:
        break;
    }
    return {WholeFileWriteOutcome::WriteFailed, reason};
}

} // namespace

WholeFileWriteResult WriteWholeFile(const std::string& path, const char* data, std::size_t size)
{
    CFileTarget target;
    std::string reason;
    if (path.empty() || path.back() == '/' || !InspectFileTarget(path, target, reason))
        return {WholeFileWriteOutcome::OpenFailed, reason.empty() ? "Is a directory" : reason};

    // Replacing by rename only where it changes nothing but the content: a new
    // name, or a file of this user's own with a single link.
    const bool byRename = !target.exists || target.ownedAlone;
    if (byRename && ReplaceByRename(target, data, size, reason) == FileStep::Done)
        return {WholeFileWriteOutcome::Written, {}};
    // Where the temporary file could not be made or put in place, the plain
    // overwrite still may: it is tried, and its cause is the one told.
    return InPlace(target, !target.exists, data, size);
}
