#include "operator/SharedLibrary.h"

#include <dlfcn.h>

CSharedLibrary::CSharedLibrary(std::string fileName) : m_fileName(std::move(fileName)) {}

bool CSharedLibrary::Open(std::string& error)
{
    if (m_handle)
        return true;
    if (m_failure.empty()) {
        m_handle = dlopen(m_fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* why = dlerror();
            m_failure = why ? why : m_fileName + ": cannot be loaded";
        }
    }
    if (!m_handle)
        error = m_failure;
    return m_handle != nullptr;
}

void* CSharedLibrary::Symbol(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}
