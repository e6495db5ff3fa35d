#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The platform's file primitives, one of each for the whole tool
// (tablefile/<platform>/SystemFile.cpp).

// Writes all size bytes to the open file (a descriptor, or a HANDLE on
// Windows), going on after short writes; false with the system's error left
// for LastSystemError.
bool WriteAll(std::intptr_t file, const char* data, std::size_t size);

// The calling thread's last system error (errno, GetLastError).
long LastSystemError();

// The system's words for an error code, without a closing full stop.
std::string SystemErrorText(long error);

// Where a test makes the file calls of WriteWholeFile fail, to see what each
// failure leaves behind: the next such call fails with the platform's error
// code (errno, a Win32 code). Not for the tool's own use.
enum class FileCall { CreateTemporary, Write, Sync, Close, Rename, SyncFolder, COUNT };
void FailNextFileCall(FileCall call, long error);
// The error a test asked of the next such call, and the request is used up; 0 when none.
long InjectedFileFailure(FileCall call);
