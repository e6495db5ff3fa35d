#pragma once

#include <string>

// This machine's name, for the address pool's record of who took an address.
std::string HostName();
