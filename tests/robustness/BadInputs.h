#pragma once

#include <string>
#include <vector>

class CTempFolder;

// A file the operator may pick as a table that the tool must refuse.
struct CBadTable {
    const char* name;
    std::string path;
    std::string lastMessage;  // the reader's last warning
    const char* skipReason;   // non-null when the case cannot be built here
};

// Builds every bad table in folder: a binary file, a 100 MB file (sparse, made
// at once), a folder, a file without read permission, a symlink loop and a
// table line of a million characters, and a device that never ends (/dev/zero).
// In the order of BAD_TABLE_NAMES.
std::vector<CBadTable> MakeBadTables(const CTempFolder& folder);
constexpr const char* BAD_TABLE_NAMES[] = {"BinaryFile",  "HundredMegabytes",     "Folder",      "NoReadPermission",
                                           "SymlinkLoop", "MillionCharacterLine", "EndlessDevice"};

// Paths that are no serial port: a regular file, /dev/null, a folder.
struct CBadPort {
    const char* name;
    std::string path;
    std::string openFailure; // the whole "Open %s Fail!" box, with its cause below
};
// In the order of BAD_PORT_NAMES.
std::vector<CBadPort> MakeBadPorts(const CTempFolder& folder);
constexpr const char* BAD_PORT_NAMES[] = {"RegularFile", "DevNull", "Folder"};

// True when permission bits do not stop this process (root).
bool PermissionsDoNotBind();

constexpr const char* FORMAT_WRONG = "The format of EEPROM table is wrong!";
constexpr const char* COULD_NOT_OPEN = "Could not open file!";
