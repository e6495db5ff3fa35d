#pragma once

#include <string>

struct CCliOptions;

// The window's fields refuse what the command line must refuse too: more
// characters than a field holds, and in the hex fields any character that the
// entry filter drops. Empty when the command's texts pass; otherwise the reason.
std::string CheckFieldTexts(const CCliOptions& options);
