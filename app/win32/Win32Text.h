#pragma once

#include <string>

// The window's texts are UTF-8 in the model and UTF-16 in the controls.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
// File paths go to the core in the system's code page, which its file calls take.
std::string PathFromWide(const std::wstring& path);
std::wstring PathToWide(const std::string& path);
