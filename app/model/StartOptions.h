#pragma once

#include <string>
#include <vector>

// What the command line asks of the window at start.
struct CStartOptions {
    std::vector<std::string> ports; // --port PATH, each added to the port list; the last is selected
    bool simulate = false;          // --simulate[=IMAGE]: serve a simulated chip and select it
    std::string simulateImage;      // the simulated chip's EEPROM file, empty for none
    std::string tracePath;          // --trace FILE
    std::string screenshotPath;     // --screenshot FILE: save a picture of the window and end
};

// Parses the arguments (argument 0 is the program). False with *message set
// when they are wrong, or when help or the version was asked for (*exitNow
// then tells the caller to print the message and end successfully).
bool ParseStartArguments(const std::vector<std::string>& arguments, CStartOptions& options, std::string* message,
                         bool* exitNow);
