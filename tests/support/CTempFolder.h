#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its content
// at the end of the test.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::string Path(const std::string& name) const;
    // Writes the bytes as they stand (no line-end translation); returns the path.
    std::string Write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path m_folder;
};

// The whole content of a file, empty if it cannot be read.
std::string ReadWholeFile(const std::string& path);
