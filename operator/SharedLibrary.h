#pragma once

#include <string>

// A shared library opened when a feature first needs it, so that a command
// pays at start only for the libraries it uses. Once open it stays loaded
// for the life of the process: the libraries register handlers that run at
// exit.
class CSharedLibrary {
public:
    explicit CSharedLibrary(std::string fileName);

    // Opens the library on first use; false with a message that names the
    // library and says why the loader refused it.
    bool Open(std::string& error);

    // Each named function of the open library, or false with the name of the
    // first one missing.
    template <typename Function>
    bool Resolve(const char* name, Function*& function, std::string& error) const
    {
        function = reinterpret_cast<Function*>(Symbol(name));
        if (!function)
            error = m_fileName + " has no function " + name;
        return function != nullptr;
    }

    const std::string& FileName() const { return m_fileName; }

private:
    void* Symbol(const char* name) const;

    std::string m_fileName;
    void* m_handle = nullptr;
    std::string m_failure;
};
