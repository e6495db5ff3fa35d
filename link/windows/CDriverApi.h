#pragma once

#include <memory>

#include <windows.h>

// The calls the driver link makes on the host's Bluetooth driver, apart so
// that tests can put a fake driver in their place. Results are Win32 error
// codes: 0 when done, ERROR_IO_PENDING while an overlapped request runs.
class CDriverApi {
public:
    virtual ~CDriverApi() = default;

    // CreateFileA: read and write access, no sharing, open existing, overlapped.
    virtual HANDLE Open(const char* name) = 0;
    // DeviceIoControl on overlapped (whose event the caller has reset).
    virtual DWORD Control(HANDLE device, DWORD code, const void* input, DWORD inputLength, void* output,
                          DWORD outputLength, DWORD* returned, OVERLAPPED* overlapped) = 0;
    // GetOverlappedResult: ERROR_IO_INCOMPLETE when not waiting and not done yet.
    virtual DWORD Result(HANDLE device, OVERLAPPED* overlapped, DWORD* returned, bool wait) = 0;
    // Ends a pending request of any thread (CancelIoEx).
    virtual void Cancel(HANDLE device, OVERLAPPED* overlapped) = 0;
    // ClearCommError's flags; 0 when it fails.
    virtual DWORD ClearErrors(HANDLE device) = 0;
    virtual void Close(HANDLE device) = 0;
};

// The system's calls.
std::unique_ptr<CDriverApi> CreateSystemDriverApi();
