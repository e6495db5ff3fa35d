#pragma once

#include <mutex>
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

// The functions of one library, gathered in Functions by resolve, loaded once
// for the process on first use. Null with the loader's message when the
// library or one of its functions is missing; asked again, the same message.
template <typename Functions>
const Functions* LoadFunctions(const char* fileName, bool (*resolve)(const CSharedLibrary&, Functions&, std::string&),
                               std::string& error)
{
    static std::mutex guard;
    static CSharedLibrary library(fileName);
    static Functions functions{};
    static bool resolved = false;
    static std::string failure;
    const std::lock_guard<std::mutex> lock(guard);
    if (!resolved && failure.empty()) {
        if (library.Open(failure) && resolve(library, functions, failure))
            resolved = true;
        else if (failure.empty())
            failure = std::string(fileName) + ": cannot be loaded";
    }
    if (!resolved)
        error = failure;
    return resolved ? &functions : nullptr;
}
