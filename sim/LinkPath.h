#pragma once

#include <string>

// A stable name for the current slave, so the tool can reconnect after a hang-up.

// Points the symlink linkPath at target, replacing an older symlink there in
// one step. Refuses to replace anything that is not a symlink.
bool PointLink(const std::string& linkPath, const std::string& target, std::string* error);

// Removes linkPath if it is still a symlink to target.
void RemoveLink(const std::string& linkPath, const std::string& target);
