#pragma once

#include <string>

// When the programs were built, in the __DATE__ ("Dec 30 2026") and __TIME__
// ("21:08:09") forms. The build takes the stamp when a program's source changes.
const char* BuildDate();
const char* BuildTime();

// "PROGRAM VERSION (DATE, TIME)": the project's one version number and the
// build stamp, as --version of every program prints it.
std::string VersionText(const std::string& program);
