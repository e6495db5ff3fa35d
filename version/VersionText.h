#pragma once

#include <string>

#include "version/BuildStamp.h"

// "PROGRAM VERSION (DATE, TIME)": the project's one version number and the
// build stamp, as --version of every program prints it. The build system
// defines the version and writes the stamp at every build (the talvik_version target).
inline std::string VersionText(const std::string& program)
{
    return program + " " + TALVIK_VERSION + " (" + TALVIK_BUILD_DATE + ", " + TALVIK_BUILD_TIME + ")";
}
