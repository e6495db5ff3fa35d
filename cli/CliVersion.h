#pragma once

#include <string>

// "talvik-cli VERSION (DATE, TIME)": the project's version and the build stamp.
std::string CliVersionText();
