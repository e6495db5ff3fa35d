#pragma once

#include <cstddef>
#include <string>

// The platform's part of WriteWholeFile: what the target is, and the two ways
// of writing it. The rules of which way to take live above, in WriteWholeFile.

struct CFileTarget {
    std::string path;         // symbolic links followed, also to a name that does not exist yet
    bool exists = false;
    bool regular = false;     // a regular file (only when it exists)
    bool ownedAlone = false;  // a regular file of this user, writable, with no second hard link
};

enum class FileStep { Done, NotPossible, Failed };

// False with a reason when the path cannot be looked at (a symlink loop, a folder).
bool InspectFileTarget(const std::string& path, CFileTarget& target, std::string& reason);

// Writes a fresh temporary file beside the target, made exclusively, and
// renames it over the target once it is complete and durable, keeping the
// mode and owner of a file it replaces. NotPossible: nothing changed.
FileStep ReplaceByRename(const CFileTarget& target, const char* data, std::size_t size, std::string& reason);

// Opens the target itself (creating it when create, emptying it otherwise)
// without blocking at the open, writes everything and closes it, checking
// each step. NotPossible: it could not be opened, nothing changed. Failed: a
// write or the close failed (a file created here is removed again).
FileStep WriteFileInPlace(const CFileTarget& target, bool create, const char* data, std::size_t size,
                          std::string& reason);
