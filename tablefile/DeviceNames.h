#pragma once

#include <string>

// Windows keeps some names for its devices in every folder: CON, PRN, AUX,
// NUL, COM1 to COM9 and LPT1 to LPT9, in any case and with any extension
// ("aux.txt", "Nul.tar.gz"). A file opened by such a name reaches the device,
// so a dump, a log or a pool there would be lost without a word.

// True when the path's last part is one of those names, on any system.
bool IsWindowsDeviceName(const std::string& path);

// True when the path cannot name a file on this system for that reason
// (only on Windows); the one check every output of the tool goes through.
bool NamesADevice(const std::string& path);

// Whether this system keeps those names (tablefile/<platform>/DeviceNames.cpp).
bool SystemReservesDeviceNames();
