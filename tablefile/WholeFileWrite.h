#pragma once

#include <cstddef>
#include <string>

// The one way this tool replaces a file (the dump, the report page, the
// address pool's state).
//
// The safe path: a temporary file beside the target, made exclusively under an
// unpredictable name and never through a symbolic link, written, synced and
// closed, given the mode and owner of the file it replaces, renamed over the
// target, and the folder synced. A failure on it (no space, file too large, an
// I/O error) removes the temporary and leaves the target exactly as it was.
//
// Only where the safe path cannot be taken at all (a folder this user cannot
// write in, a name that leaves no room for a temporary, a target that is no
// plain file of this user's own, a second hard link, a device, a FIFO) is the
// target written in place, every write and the close checked; a failure there
// leaves it incomplete. A symbolic link stays a link to the file it names.
enum class WholeFileWriteOutcome {
    Written,
    OpenFailed, // nothing could be opened or created: nothing changed
    Unchanged,  // the write failed; the target is as it was (or still absent)
    Incomplete, // the write in place failed: the target holds part of the data
};

struct WholeFileWriteResult {
    WholeFileWriteOutcome outcome = WholeFileWriteOutcome::Written;
    std::string reason;   // the cause of a failure, in the system's words
    bool existed = false; // the target was there before
    // Written: false when the folder could not be synced after the rename
    // (the new content is in place, but a power loss may still undo it).
    bool durable = true;
};

enum class ReplaceRule {
    // As above: a file the safe path would change beyond its content is written in place.
    KeepTheFile,
    // Only ever the safe path (a state that must be whole after a crash): a
    // regular file of another user's, or with a second link, is replaced by
    // one of this user's; where no temporary can be made, or the target is no
    // regular file, nothing is written (OpenFailed).
    WholeOnly,
};

WholeFileWriteResult WriteWholeFile(const std::string& path, const char* data, std::size_t size,
                                    ReplaceRule rule = ReplaceRule::KeepTheFile);
