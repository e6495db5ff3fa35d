#include "cli/Arguments.h"

#include <windows.h>

namespace {

struct CStartupInfo {
    int newMode;
};

} // namespace

// The C runtime's own UTF-16 arguments, split by the rules that split main's
// argv; the shell's splitter would load its library at every start.
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards,
                                      CStartupInfo* startup);

// main's argv is in the ANSI code page, which cannot hold every character and
// differs between machines: the UTF-16 command line holds what was typed.
std::vector<std::string> ArgumentsAsUtf8(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    CStartupInfo startup{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &startup) != 0 || wide == nullptr || count != argc)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string word(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, word.data(), size, nullptr, nullptr);
        word.resize(word.size() - 1);
        words.push_back(std::move(word));
    }
    return words;
}
