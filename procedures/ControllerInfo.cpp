#include "procedures/ControllerInfo.h"

#include <array>
#include <cstdio>
#include <utility>

#include "device/CVendorDevice.h"
#include "operator/COperator.h"

namespace {

// Version numbers as the Bluetooth SIG assigns them to HCI and LMP alike.
constexpr std::array<const char*, 15> CORE_VERSIONS = {"1.0b", "1.1", "1.2", "2.0", "2.1", "3.0", "4.0", "4.1",
                                                       "4.2",  "5.0", "5.1", "5.2", "5.3", "5.4", "6.0"};

// The identifiers met most often on controllers and adapters.
constexpr std::pair<int, const char*> COMPANIES[] = {
    {0x0000, "Ericsson"},
    {0x0001, "Nokia"},
    {0x0002, "Intel"},
    {0x0003, "IBM"},
    {0x0004, "Toshiba"},
    {0x0005, "3Com"},
    {0x0006, "Microsoft"},
    {0x0007, "Lucent"},
    {0x0008, "Motorola"},
    {0x0009, "Infineon"},
    {0x000A, "Qualcomm (CSR)"},
    {0x000B, "Silicon Wave"},
    {0x000C, "Digianswer"},
    {0x000D, "Texas Instruments"},
    {0x000F, "Broadcom"},
    {0x0010, "Mitel"},
    {0x0012, "Zeevo"},
    {0x001D, "Qualcomm"},
    {0x0025, "NXP"},
    {0x002E, "Norwegian Semiconductor"},
    {0x0030, "ST Microelectronics"},
    {0x0039, "Integrated System Solution"},
    {0x003F, "Bluetooth SIG"},
    {0x0046, "MediaTek"},
    {0x0048, "Marvell"},
    {0x004C, "Apple"},
    {0x0057, "Harman"},
    {0x0059, "Nordic Semiconductor"},
    {0x005D, "Realtek"},
    {0x0075, "Samsung"},
    {0x0087, "Garmin"},
    {0x009E, "Bose"},
    {0x00E0, "Google"},
    {0x0131, "Cypress"},
    {0x0157, "Huawei"},
    {0x02E5, "Espressif"},
    {0x02FF, "Silicon Labs"},
    {0x038F, "Xiaomi"},
    {0x05F1, "The Linux Foundation"},
    {0xFFFF, "not assigned"}, // kept for tests and for controllers of no registered company
};

constexpr std::size_t HCI_VERSION = 0;
constexpr std::size_t HCI_REVISION = 1;
constexpr std::size_t LMP_VERSION = 3;
constexpr std::size_t MANUFACTURER = 4;
constexpr std::size_t LMP_SUBVERSION = 6;

int Word(const std::uint8_t* bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

} // namespace

ProcedureResult ReadControllerInfo(const CProcedureContext& ctx, CControllerInfo& info)
{
    const auto device = ctx.CreateDevice();
    std::uint8_t version[LOCAL_VERSION_SIZE];
    std::uint8_t address[BD_ADDR_SIZE];
    if (!device->ReadLocalVersion(version) || ctx.StopAsked() || !device->ReadBdAddr(address)) {
        if (ctx.StopAsked())
            return ProcedureResult::Interrupted;
        ctx.op.Plain("Read controller information fail!");
        return ProcedureResult::Failed;
    }
    info.hciVersion = version[HCI_VERSION];
    info.hciRevision = Word(version, HCI_REVISION);
    info.lmpVersion = version[LMP_VERSION];
    info.manufacturer = Word(version, MANUFACTURER);
    info.lmpSubversion = Word(version, LMP_SUBVERSION);
    std::copy(std::begin(address), std::end(address), info.address);
    return ProcedureResult::Done;
}

std::string CoreVersionName(int version)
{
    if (version < 0 || version >= static_cast<int>(CORE_VERSIONS.size()))
        return {};
    return CORE_VERSIONS[static_cast<std::size_t>(version)];
}

std::string CompanyName(int identifier)
{
    for (const auto& [id, name] : COMPANIES) {
        if (id == identifier)
            return name;
    }
    return {};
}

std::string LsbFirstAddressText(const std::uint8_t* bytes, int known)
{
    std::string text;
    for (int i = BD_ADDR_SIZE - 1; i >= 0; --i) {
        char digits[3] = {'-', '-', '\0'};
        if (i < known)
            std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
        if (i > 0)
            text += ':';
    }
    return text;
}
