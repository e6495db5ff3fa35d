#pragma once

#include <string>

// True when both paths name one file: the same file where it exists (also
// through another name, a link or a symlink), or the same full path where it
// does not exist yet.
bool SameFile(const std::string& first, const std::string& second);
