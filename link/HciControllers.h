#pragma once

#include <string>
#include <vector>

// A controller behind the host's Bluetooth driver, as the system lists it.
struct CHciController {
    int index = 0;       // the number --hci takes: hciN on Linux, the driver's device index on Windows
    std::string name;    // "hci0", or the driver's device file
    std::string bus;     // "usb", "uart", "sdio", ...; empty when the system does not say
    std::string address; // "00:1A:7D:DA:71:13"; empty when the system does not say
    bool up = false;     // takes commands
};

// The system's controllers by index; empty when there are none (or no Bluetooth at all).
std::vector<CHciController> ListHciControllers();
