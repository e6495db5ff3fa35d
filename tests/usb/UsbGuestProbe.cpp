// talvik-usb-probe: run inside the test machine against talvik-sim-vhci. It
// drives the chip through the core's USB link (the kernel's HCI socket) and
// checks what comes back; its last line says PASS or FAIL.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/CVendorDevice.h"
#include "operator/COperator.h"
#include "operator/CProgress.h"
#include "procedures/ReadEepromBlock.h"

namespace {

// The chip's messages go to the console.
class CConsoleOperator : public COperator {
public:
    bool Show(MessageKind, const std::string& text, const std::string&) override
    {
        std::printf("message: %s\n", text.c_str());
        // The count includes every message shown through this operator; main expects it to be zero
        // at the end.
        ++m_count;
        return true;
    }
    int m_count = 0;
};

class CNoProgress : public CProgress {
public:
    void SetRange(int, int) override {}
    void SetPos(int) override {}
};

// Failed checks add up here and decide the last line and the exit code. A failure does not stop
// the run.
int g_failures = 0;

void Check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++g_failures;
}

// The data starts READ_DATA_SKIP bytes into the answer, so that offset plus n must fit in
// RETURN_PARAMS_CAPACITY. A vector of n bytes comes back even when the read fails; callers must
// look at ok.
std::vector<std::uint8_t> Read(CVendorDevice& device, std::uint16_t address, std::uint8_t n, bool* ok)
{
    std::uint8_t out[RETURN_PARAMS_CAPACITY] = {};
    *ok = device.ReadEeprom(address, n, out);
    return std::vector<std::uint8_t>(out + READ_DATA_SKIP, out + READ_DATA_SKIP + n);
}

} // namespace

int main()
{
    CConsoleOperator op;
    CNoProgress progress;
    const std::vector<std::uint8_t> address = {0xC0, 0xFF, 0xEE, 0x12, 0x34, 0x56};
    std::vector<std::uint8_t> pattern(16);
    // Gives 16 different bytes: 0x5A for i = 0, 0x5D for i = 1 and 0x33 for i = 15.
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>(0x5A ^ (i * 7));

    {
        CVendorDevice device(LINK_USB, "", 0, op);
        bool ok = false;
        const std::vector<std::uint8_t> head = Read(device, 0x0000, 6, &ok);
        Check(ok && head == address, "read EEPROM 0000: the device address");

        Check(device.WriteEeprom(0x0100, static_cast<std::uint8_t>(pattern.size()), pattern.data()),
              "write EEPROM 0100, 16 bytes");
        // The order matters: Read sets ok, and && evaluates its left side first.
        Check(Read(device, 0x0100, 16, &ok) == pattern && ok, "read back EEPROM 0100");

        std::uint8_t memory[RETURN_PARAMS_CAPACITY] = {};
        Check(device.WriteMemory(0x2000, 4, pattern.data()), "write memory 2000");
        Check(device.ReadMemory(0x2000, 4, memory) && std::memcmp(memory + READ_DATA_SKIP, pattern.data(), 4) == 0,
              "read back memory 2000");
    }

    // The bulk read of the procedures: one connection, one command per 128 bytes.
    std::vector<std::uint8_t> eeprom(4096);
    // The device above went out of scope first, so its connection does not overlap with the one
    // the bulk read makes from these settings.
    CProcedureContext ctx {op, progress, CLinkSettings {LINK_USB, "", 0}};
    Check(ReadEepromBlock(ctx, eeprom.data(), static_cast<int>(eeprom.size())), "bulk read of 4 KB");
    // Relies on the write to 0100 above and must come before the restore below, which replaces
    // those bytes.
    Check(std::equal(address.begin(), address.end(), eeprom.begin())
              && std::equal(pattern.begin(), pattern.end(), eeprom.begin() + 0x0100),
          "the bulk read holds the address and the written bytes");

    {
        CVendorDevice device(LINK_USB, "", 0, op);
        // A step runs only if the one before it succeeded.
        Check(device.RestoreDefaultsStep1() && device.RestoreDefaultsStep2(13000) && device.RestoreDefaultsStep3(13000),
              "restore defaults, three steps");
        bool ok = false;
        // A failed read would differ from the pattern as well, so ok is needed to show that the
        // chip really returned other bytes.
        Check(Read(device, 0x0100, 16, &ok) != pattern && ok, "EEPROM 0100 restored");
    }
    Check(op.m_count == 0, "no message from the link");

    std::printf("talvik-usb-probe: %s\n", g_failures == 0 ? "PASS" : "FAIL");
    return g_failures == 0 ? 0 : 1;
}
