// talvik-sim-vhci: the simulated chip as a Bluetooth controller of this
// machine's kernel, through /dev/vhci (module hci_vhci). The tool's USB link
// then reaches it as hciN.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "sim/linux/vhci/CVhciChip.h"

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "Usage: talvik-sim-vhci [--vhci PATH] [--no-up]\n"
                 "  --vhci PATH  the virtual HCI device (default /dev/vhci)\n"
                 "  --no-up      leave the controller down; the kernel may bring it up itself\n"
                 "Prints \"hciN up\" once the controller takes commands, then serves until killed.\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string path = "/dev/vhci";
    bool up = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vhci") == 0 && i + 1 < argc) {
            path = argv[++i];
        } else if (std::strcmp(argv[i], "--no-up") == 0) {
            up = false;
        } else {
            Usage();
            return 2;
        }
    }

    CVhciChip chip;
    std::string error;
    if (!chip.Create(path, &error)) {
        std::fprintf(stderr, "talvik-sim-vhci: %s\n", error.c_str());
        return 1;
    }
    // The kernel's start-up commands must be answered while it is brought up.
    std::thread server(&CVhciChip::Serve, &chip);
    if (up && !CVhciDevice::BringUp(chip.Index(), &error)) {
        std::fprintf(stderr, "talvik-sim-vhci: hci%d: %s\n", chip.Index(), error.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    std::printf("hci%d %s\n", chip.Index(), up ? "up" : "created");
    std::fflush(stdout);
    server.join();
    return 0;
}
