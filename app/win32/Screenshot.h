#pragma once

#include <windows.h>

#include <string>

// Saves what the screen shows of the window, frame included, as a 24-bit BMP file. False when it cannot be written.
bool SaveWindowPicture(HWND window, const std::string& path);
