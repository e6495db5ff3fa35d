/*
 * Each override is a thin pass to one Win32 call. Control and Result fold success and GetLastError
 * into one DWORD, so the caller tests a single value: 0 when done, ERROR_IO_PENDING from Control
 * while the operation runs, otherwise the error.
 */
#include "link/windows/CDriverApi.h"

namespace {

class CSystemDriverApi : public CDriverApi {
public:
    HANDLE Open(const char* name) override
    {
        return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                           nullptr);
    }

    DWORD Control(HANDLE device, DWORD code, const void* input, DWORD inputLength, void* output,
                  DWORD outputLength, DWORD* returned, OVERLAPPED* overlapped) override
    {
        if (DeviceIoControl(device, code, const_cast<void*>(input), inputLength, output, outputLength, returned,
                            overlapped))
            return 0;
        return GetLastError();
    }

    // Without wait, an operation still running gives ERROR_IO_INCOMPLETE at once instead of
    // blocking.
    DWORD Result(HANDLE device, OVERLAPPED* overlapped, DWORD* returned, bool wait) override
    {
        return GetOverlappedResult(device, overlapped, returned, wait ? TRUE : FALSE) ? 0 : GetLastError();
    }

    void Cancel(HANDLE device, OVERLAPPED* overlapped) override { CancelIoEx(device, overlapped); }

    DWORD ClearErrors(HANDLE device) override
    {
        DWORD errors = 0;
        // A failed query gives 0 as well, the same as a line without errors.
        return ClearCommError(device, &errors, nullptr) ? errors : 0;
    }

    void Close(HANDLE device) override { CloseHandle(device); }
};

} // namespace

std::unique_ptr<CDriverApi> CreateSystemDriverApi()
{
    return std::make_unique<CSystemDriverApi>();
}
