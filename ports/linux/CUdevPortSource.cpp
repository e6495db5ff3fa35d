#include "ports/linux/CUdevPortSource.h"

#include <libudev.h>

#include <algorithm>
#include <memory>

#include "ports/NaturalOrder.h"

namespace {

struct CUdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

template <typename T>
using UdevPtr = std::unique_ptr<T, CUdevDeleter>;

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
        ports.push_back({name, node});
    }
    std::sort(ports.begin(), ports.end(),
              [](const CPortEntry& a, const CPortEntry& b) { return NaturalLess(a.name, b.name); });
    return ports;
}

std::vector<CPortEntry> ListSystemPorts()
{
    return CUdevPortSource().Ports();
}
