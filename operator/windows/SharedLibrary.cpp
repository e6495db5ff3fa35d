#include "operator/SharedLibrary.h"

#include <windows.h>

CSharedLibrary::CSharedLibrary(std::string fileName) : m_fileName(std::move(fileName)) {}

bool CSharedLibrary::Open(std::string& error)
{
    if (m_handle)
        return true;
    if (m_failure.empty()) {
        // Only the system's own libraries are opened on use here: from its
        // folder, never from the program's or the current one.
        m_handle = reinterpret_cast<void*>(LoadLibraryExA(m_fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
        if (!m_handle)
            m_failure = m_fileName + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    }
    if (!m_handle)
        error = m_failure;
    return m_handle != nullptr;
}

void* CSharedLibrary::Symbol(const char* name) const
{
    return m_handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name)) : nullptr;
}
