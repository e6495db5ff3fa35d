#include "production/DurableFiles.h"

#include "tablefile/WholeFileWrite.h"

bool ReplaceFileDurably(const std::string& path, const std::string& content, std::string& error)
{
    // The pool's state is replaced as a whole or not at all: never written in place.
    const WholeFileWriteResult written =
        WriteWholeFile(path, content.data(), content.size(), ReplaceRule::WholeOnly);
    if (written.outcome != WholeFileWriteOutcome::Written) {
        error = "Cannot replace " + path + ": " + written.reason;
        return false;
    }
    if (!written.durable) {
        error = "Cannot sync the folder of " + path + ": " + written.reason;
        return false;
    }
    return true;
}
