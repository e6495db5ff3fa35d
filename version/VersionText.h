#pragma once

#include <string>

// "PROGRAM VERSION (DATE, TIME)": the project's one version number and the
// build stamp, as --version of every program prints it. The build system
// defines the three macros (the talvik_version target).
inline std::string VersionText(const std::string& program)
{
    return program + " " + TALVIK_VERSION + " (" + TALVIK_BUILD_DATE + ", " + TALVIK_BUILD_TIME + ")";
}
