#pragma once

#include <string>

// The caption followed directly by "date, time_64K" (no separator between them).
std::string WindowTitle(const std::string& caption, const char* buildDate, const char* buildTime);

// The title for this build.
std::string BuildWindowTitle();
