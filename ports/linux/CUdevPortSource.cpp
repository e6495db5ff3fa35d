#include "ports/linux/CUdevPortSource.h"

#include <libudev.h>

#include <algorithm>
#include <memory>
#include <string>

#include "operator/SharedLibrary.h"
#include "ports/NaturalOrder.h"

namespace {

// The device manager's library, opened when the port list is first asked for:
// a command that is given its port starts without it.
struct CLibUdev {
    decltype(&udev_new) newContext;
    decltype(&udev_unref) unref;
    decltype(&udev_enumerate_new) enumerateNew;
    decltype(&udev_enumerate_unref) enumerateUnref;
    decltype(&udev_enumerate_add_match_subsystem) addMatchSubsystem;
    decltype(&udev_enumerate_scan_devices) scanDevices;
    decltype(&udev_enumerate_get_list_entry) enumerateEntries;
    decltype(&udev_list_entry_get_next) nextEntry;
    decltype(&udev_list_entry_get_name) entryName;
    decltype(&udev_device_new_from_syspath) deviceFromSyspath;
    decltype(&udev_device_unref) deviceUnref;
    decltype(&udev_device_get_parent) parent;
    decltype(&udev_device_get_parent_with_subsystem_devtype) parentWith;
    decltype(&udev_device_get_sysattr_value) sysattr;
    decltype(&udev_device_get_devlinks_list_entry) devlinks;
    decltype(&udev_device_get_devnode) devnode;
    decltype(&udev_device_get_sysname) sysname;
};

bool ResolveAll(const CSharedLibrary& l, CLibUdev& u, std::string& e)
{
    return l.Resolve("udev_new", u.newContext, e) && l.Resolve("udev_unref", u.unref, e) &&
           l.Resolve("udev_enumerate_new", u.enumerateNew, e) && l.Resolve("udev_enumerate_unref", u.enumerateUnref, e) &&
           l.Resolve("udev_enumerate_add_match_subsystem", u.addMatchSubsystem, e) &&
           l.Resolve("udev_enumerate_scan_devices", u.scanDevices, e) &&
           l.Resolve("udev_enumerate_get_list_entry", u.enumerateEntries, e) &&
           l.Resolve("udev_list_entry_get_next", u.nextEntry, e) && l.Resolve("udev_list_entry_get_name", u.entryName, e) &&
           l.Resolve("udev_device_new_from_syspath", u.deviceFromSyspath, e) &&
           l.Resolve("udev_device_unref", u.deviceUnref, e) && l.Resolve("udev_device_get_parent", u.parent, e) &&
           l.Resolve("udev_device_get_parent_with_subsystem_devtype", u.parentWith, e) &&
           l.Resolve("udev_device_get_sysattr_value", u.sysattr, e) &&
           l.Resolve("udev_device_get_devlinks_list_entry", u.devlinks, e) &&
           l.Resolve("udev_device_get_devnode", u.devnode, e) && l.Resolve("udev_device_get_sysname", u.sysname, e);
}

struct CUdevDeleter {
    const CLibUdev* u;
    void operator()(udev* context) const { u->unref(context); }
    void operator()(udev_enumerate* e) const { u->enumerateUnref(e); }
    void operator()(udev_device* d) const { u->deviceUnref(d); }
};

template <typename T>
using UdevPtr = std::unique_ptr<T, CUdevDeleter>;

std::string Attribute(const CLibUdev& u, udev_device* device, const char* name)
{
    const char* value = device ? u.sysattr(device, name) : nullptr;
    return value ? value : "";
}

// The device's by-id link as udev made it; empty when udev has no database.
std::string UdevByIdLink(const CLibUdev& u, udev_device* device)
{
    const std::string folder = "/dev/serial/by-id/";
    for (udev_list_entry* link = u.devlinks(device); link; link = u.nextEntry(link)) {
        const std::string path = u.entryName(link);
        if (path.compare(0, folder.size(), folder) == 0)
            return path;
    }
    return {};
}

// The adapter behind a tty, read from sysfs, which needs no udev database:
// the USB device's descriptor strings, the interface, the driver's port.
// The parents belong to the device and are not released separately.
CUsbAdapter UsbAdapterOf(const CLibUdev& u, udev_device* tty)
{
    CUsbAdapter adapter;
    udev_device* usb = u.parentWith(tty, "usb", "usb_device");
    if (!usb)
        return adapter;
    adapter.vendorId = Attribute(u, usb, "idVendor");
    adapter.productId = Attribute(u, usb, "idProduct");
    adapter.manufacturer = Attribute(u, usb, "manufacturer");
    adapter.product = Attribute(u, usb, "product");
    adapter.serialNumber = Attribute(u, usb, "serial");
    adapter.interfaceNumber = Attribute(u, u.parentWith(tty, "usb", "usb_interface"), "bInterfaceNumber");
    adapter.portNumber = Attribute(u, u.parentWith(tty, "usb-serial", nullptr), "port_number");
    adapter.byIdPath = UdevByIdLink(u, tty);
    if (adapter.byIdPath.empty())
        adapter.byIdPath = SerialByIdPath(adapter);
    return adapter;
}

} // namespace

std::vector<CPortEntry> CUdevPortSource::Ports() const
{
    std::vector<CPortEntry> ports;
    // Without the library the list is empty.
    std::string error;
    const CLibUdev* u = LoadFunctions<CLibUdev>("libudev.so.1", ResolveAll, error);
    if (!u)
        return ports;
    const CUdevDeleter release{u};
    UdevPtr<udev> context(u->newContext(), release);
    if (!context)
        return ports;
    UdevPtr<udev_enumerate> enumerate(u->enumerateNew(context.get()), release);
    if (!enumerate || u->addMatchSubsystem(enumerate.get(), "tty") < 0 || u->scanDevices(enumerate.get()) < 0)
        return ports;

    for (udev_list_entry* entry = u->enumerateEntries(enumerate.get()); entry; entry = u->nextEntry(entry)) {
        UdevPtr<udev_device> device(u->deviceFromSyspath(context.get(), u->entryName(entry)), release);
        if (!device)
            continue;
        // The parent belongs to the device and is not released separately.
        if (!u->parent(device.get()))
            continue;
        const char* node = u->devnode(device.get());
        const char* name = u->sysname(device.get());
        if (!node || !name)
            continue;
        ports.push_back({name, node, UsbAdapterOf(*u, device.get())});
    }
    std::sort(ports.begin(), ports.end(),
              [](const CPortEntry& a, const CPortEntry& b) { return NaturalLess(a.name, b.name); });
    return ports;
}

const char* const PORT_PATH_PREFIX = "/dev/";

std::vector<CPortEntry> ListSystemPorts()
{
    return CUdevPortSource().Ports();
}
