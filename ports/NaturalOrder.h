#pragma once

#include <string>

// Orders names as people read them: runs of digits compare by value, so
// ttyS2 comes before ttyS10.
bool NaturalLess(const std::string& a, const std::string& b);
