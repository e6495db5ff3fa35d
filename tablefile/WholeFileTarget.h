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

// Done; NotPossible: nothing was changed and this way cannot be taken;
// Unopened: nothing could be created (a missing folder, a full disk) and no
// other way would do better; Failed: it was taken and failed.
enum class FileStep { Done, NotPossible, Unopened, Failed };

// False with a reason when the path cannot be looked at (a symlink loop, a folder).
bool InspectFileTarget(const std::string& path, CFileTarget& target, std::string& reason);

// The safe path (WholeFileWrite.h). NotPossible: no temporary can be made
// beside the target, or it cannot be given the target's mode and owner.
// Unopened: the temporary could not be made for any other reason. Failed: the temporary's write, sync, close or rename failed; it is removed
// and the target is as it was. *durable is false when the folder's sync failed.
// ownerMayChange: where the target's owner or mode cannot be kept, the
// replacement is this user's file all the same.
FileStep ReplaceByRename(const CFileTarget& target, const char* data, std::size_t size, std::string& reason,
                         bool* durable, bool ownerMayChange);

// Opens the target itself (creating it when create, emptying it otherwise)
// without blocking at the open, writes everything and closes it, checking
// each step. NotPossible: it could not be opened, nothing changed. Failed: a
// write or the close failed (a file created here is removed again).
FileStep WriteFileInPlace(const CFileTarget& target, bool create, const char* data, std::size_t size,
                          std::string& reason);
