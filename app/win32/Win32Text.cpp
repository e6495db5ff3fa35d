#include "app/win32/Win32Text.h"

#include <windows.h>

namespace {

std::wstring ToWide(const std::string& text, UINT codePage)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string FromWide(const std::wstring& text, UINT codePage)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

} // namespace

std::wstring Widen(const std::string& text)
{
    return ToWide(text, CP_UTF8);
}

std::string Narrow(const std::wstring& text)
{
    return FromWide(text, CP_UTF8);
}

std::string PathFromWide(const std::wstring& path)
{
    return FromWide(path, CP_ACP);
}

std::wstring PathToWide(const std::string& path)
{
    return ToWide(path, CP_ACP);
}
