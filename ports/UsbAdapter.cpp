#include "ports/UsbAdapter.h"

#include <cctype>
#include <string_view>

namespace {

constexpr const char* BY_ID_FOLDER = "/dev/serial/by-id/";

// As udev makes a descriptor string into a name: white space trimmed at both
// ends and each run of it made one "_", then every character outside
// letters, digits and "#+-.:=@_" also "_" (bytes of UTF-8 stay).
std::string UdevName(const std::string& text)
{
    std::string name;
    bool blank = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte)) {
            blank = !name.empty();
            continue;
        }
        if (blank)
            name += '_';
        blank = false;
        const bool kept = std::isalnum(byte) || byte >= 0x80 || std::string_view("#+-.:=@_").find(c) != std::string_view::npos;
        name += kept ? c : '_';
    }
    return name;
}

} // namespace

std::string SerialByIdPath(const CUsbAdapter& adapter)
{
    if (!adapter.IsUsb() || adapter.interfaceNumber.empty())
        return {};
    // The descriptor's strings, or the ids where a string is missing.
    const std::string vendor = adapter.manufacturer.empty() ? adapter.vendorId : UdevName(adapter.manufacturer);
    const std::string model = adapter.product.empty() ? adapter.productId : UdevName(adapter.product);
    std::string serial = vendor + "_" + model;
    const std::string number = UdevName(adapter.serialNumber);
    if (!number.empty())
        serial += "_" + number;
    std::string path = BY_ID_FOLDER + std::string("usb-") + serial + "-if" + adapter.interfaceNumber;
    if (!adapter.portNumber.empty())
        path += "-port" + adapter.portNumber;
    return path;
}

std::string UsbAdapterDescription(const CUsbAdapter& adapter)
{
    if (!adapter.IsUsb())
        return {};
    std::string text = adapter.vendorId + ":" + adapter.productId;
    if (!adapter.product.empty())
        text += " " + adapter.product;
    if (!adapter.serialNumber.empty())
        text += ", serial " + adapter.serialNumber;
    if (!adapter.byIdPath.empty())
        text += ", " + adapter.byIdPath;
    return text;
}
