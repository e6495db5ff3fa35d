#pragma once

#include <cstddef>
#include <string>

enum class WholeFileWriteOutcome { Written, OpenFailed, WriteFailed };

struct WholeFileWriteResult {
    WholeFileWriteOutcome outcome = WholeFileWriteOutcome::Written;
    std::string reason; // the cause of a failure, in the system's words
};

// Puts data into the file at path as one whole, and never fails where a plain
// overwrite of the file would have succeeded:
// - a new name, or a regular file this user owns with one link, is written to
//   a temporary file beside it and renamed over it when complete, so it holds
//   the old content or the new, never a part; a replaced file keeps its mode
//   and owner, and a symbolic link stays a link to it;
// - anything else (another user's file, a second hard link, a folder the user
//   cannot write in, a name too long for a temporary beside it, a device, a
//   FIFO) is written in place, every write and the close checked.
// OpenFailed: nothing could be opened or created, nothing changed.
WholeFileWriteResult WriteWholeFile(const std::string& path, const char* data, std::size_t size);
