/*
 * Enumerates the tty subsystem through libudev and turns each device that has a parent and a
 * device node into a port entry. The USB details come from the device's ancestors in sysfs, and
 * the by-id path from udev's links or, failing that, from those details. If the context or the
 * scan fails, the list is empty, the same result as on a machine without ports.
 */
#include "ports/linux/CUdevPortSource.h"

#include <libudev.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ports/NaturalOrder.h"

namespace {

// One deleter serves the three libudev types; overload resolution picks the matching unref call,
// and unique_ptr skips it for null.
struct CUdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

template <typename T>
using UdevPtr = std::unique_ptr<T, CUdevDeleter>;

std::string Attribute(udev_device* device, const char* name)
{
    // Callers pass the result of a parent lookup straight in, so a null device counts as a missing
    // attribute and gives an empty string.
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    return value ? value : "";
}

// The device's by-id link as udev made it; empty when udev has no database.
std::string UdevByIdLink(udev_device* device)
{
    const std::string folder = "/dev/serial/by-id/";
    udev_list_entry* link = nullptr;
    udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(device))
    {
        const std::string path = udev_list_entry_get_name(link);
        if (path.compare(0, folder.size(), folder) == 0)
            return path;
    }
    return {};
}

// The adapter behind a tty, read from sysfs, which needs no udev database:
// the USB device's descriptor strings, the interface, the driver's port.
// The parents belong to the device and are not released separately.
CUsbAdapter UsbAdapterOf(udev_device* tty)
{
    CUsbAdapter adapter;
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
    if (!usb)
        return adapter;
    adapter.vendorId = Attribute(usb, "idVendor");
    adapter.productId = Attribute(usb, "idProduct");
    adapter.manufacturer = Attribute(usb, "manufacturer");
    adapter.product = Attribute(usb, "product");
    adapter.serialNumber = Attribute(usb, "serial");
    adapter.interfaceNumber =
        Attribute(udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_interface"), "bInterfaceNumber");
    // A tty with no usb-serial ancestor gets an empty port number, and SerialByIdPath then leaves
    // out the "-port" part.
    adapter.portNumber = Attribute(udev_device_get_parent_with_subsystem_devtype(tty, "usb-serial", nullptr), "port_number");
    adapter.byIdPath = UdevByIdLink(tty);
    // This has to follow the assignments above, because the fallback path is built from those
    // fields.
    if (adapter.byIdPath.empty())
        adapter.byIdPath = SerialByIdPath(adapter);
    return adapter;
}

} // namespace

std::vector<CPortEntry> CUdevPortSource::Ports() const
{
    std::vector<CPortEntry> ports;
    UdevPtr<udev> context(udev_new());
    if (!context)
        return ports;
    UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "tty") < 0
        || udev_enumerate_scan_devices(enumerate.get()) < 0)
        return ports;

    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        // The device is released at the end of each pass, so whatever the entry keeps must be
        // copied into its strings before then.
        UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device)
            continue;
        // The parent belongs to the device and is not released separately.
        if (!udev_device_get_parent(device.get()))
            continue;
        const char* node = udev_device_get_devnode(device.get());
        const char* name = udev_device_get_sysname(device.get());
        if (!node || !name)
            continue;
        ports.push_back({name, node, UsbAdapterOf(device.get())});
    }
    // Sorted by number within the name, so ttyUSB2 is listed before ttyUSB10.
    std::sort(ports.begin(), ports.end(),
              [](const CPortEntry& a, const CPortEntry& b) { return NaturalLess(a.name, b.name); });
    return ports;
}

const char* const PORT_PATH_PREFIX = "/dev/";

std::vector<CPortEntry> ListSystemPorts()
{
    return CUdevPortSource().Ports();
}
