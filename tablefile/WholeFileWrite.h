#pragma once

#include <cstddef>
#include <string>

enum class WholeFileWriteResult { Written, OpenFailed, WriteFailed };

// Puts data into the file at path as one whole. A regular file or a new name
// is written to a temporary file in the same folder and renamed over the
// target only when complete, so the target is either the old file or the new
// one, never a part. Anything else (a device, a FIFO) is written in place.
// OpenFailed: nothing could be opened or created, nothing changed.
WholeFileWriteResult WriteWholeFile(const std::string& path, const char* data, std::size_t size);
