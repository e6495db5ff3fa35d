#include "link/windows/CDriverControllers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/HciControllers.h"

namespace {

constexpr std::uint8_t HCI_EVENT_PKT = 0x04;
// The driver names its devices fBtUsb00 to fBtUsb254.
constexpr int CONTROLLER_INDEX_COUNT = 255;

NativeHandle Waitable(HANDLE handle)
{
    return reinterpret_cast<NativeHandle>(handle);
}

} // namespace

std::unique_ptr<CHciControllerProvider> CreateHciControllerProvider()
{
    return std::make_unique<CDriverControllers>(CreateSystemDriverApi());
}

CDriverControllers::CDriverControllers(std::unique_ptr<CDriverApi> api) : m_api(std::move(api)) {}

CDriverControllers::~CDriverControllers()
{
    // CloseController erases the entry it is given, so the loop ends with the map empty.
    while (!m_devices.empty())
        CloseController(m_devices.begin()->first);
}

CDriverControllers::Device* CDriverControllers::Find(NativeHandle controller)
{
    const auto found = m_devices.find(controller);
    return found == m_devices.end() ? nullptr : found->second.get();
}

NativeHandle CDriverControllers::OpenController(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\fBtUsb%02d", index);
    const HANDLE handle = m_api->Open(name);
    if (handle == INVALID_HANDLE_VALUE)
        return NO_CONTROLLER;
    auto device = std::make_unique<Device>();
    device->handle = handle;
    // Manual reset: after a read completes it stays set until StartRead clears it, so a wait that
    // begins late still returns.
    device->readEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!device->readEvent) {
        m_api->Close(handle);
        return NO_CONTROLLER;
    }
    // The first read goes out now, so the reader's first wait already watches it.
    DWORD count = 0;
    const DWORD started = StartRead(*device, &count);
    if (started == 0)
        SetEvent(device->readEvent); // its bytes are taken at the reader's first look
    const NativeHandle controller = Waitable(device->readEvent);
    // Moving the pointer leaves the Device at its address, which the read already under way writes
    // to.
    m_devices[controller] = std::move(device);
    return controller;
}

bool CDriverControllers::IsUp(NativeHandle, int)
{
    // A handle that opened counts as up; the driver is not asked.
    return true;
}

DWORD CDriverControllers::StartRead(Device& device, DWORD* returned)
{
    // Clearing the OVERLAPPED wipes hEvent too, so it is filled in again below. The event is reset
    // before the request goes out, as a reset afterwards could erase its completion.
    std::memset(&device.read, 0, sizeof device.read);
    ResetEvent(device.readEvent);
    device.read.hEvent = device.readEvent;
    *returned = 0;
    const DWORD result = m_api->Control(device.handle, IOCTL_READ_HCI_EVENT, nullptr, 0, device.chunk,
                                        EVENT_BUFFER_SIZE, returned, &device.read);
    // Done at once or pending: either way its bytes come out of the read's result.
    device.pending = result == 0 || result == ERROR_IO_PENDING;
    return result;
}

CHciControllerProvider::IoStatus CDriverControllers::WritePacket(NativeHandle controller, const std::uint8_t* packet,
                                                                 int length)
{
    Device* device = Find(controller);
    if (!device || length < 1)
        return IoStatus::Failed;
    // The driver takes the command without its packet type, and the request
    // has completed when this returns.
    OVERLAPPED send {};
    // The send has an event of its own, since using the read's would wake the reader for a
    // finished command.
    send.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!send.hEvent)
        return IoStatus::Failed;
    DWORD returned = 0;
    // For the packet 01 03 0C 00 the driver gets the three bytes 03 0C 00.
    const DWORD result = m_api->Control(device->handle, IOCTL_SEND_HCI_COMMAND, packet + 1,
                                        static_cast<DWORD>(length - 1), nullptr, 0, &returned, &send);
    // send is a local variable, so the driver must have finished with it before it goes out of
    // scope.
    if (result == ERROR_IO_PENDING)
        m_api->Result(device->handle, &send, &returned, true);
    CloseHandle(send.hEvent);
    // A command the driver refused is not told apart: no answer comes, and the wait runs out.
    return IoStatus::Done;
}

CHciControllerProvider::IoStatus CDriverControllers::ReadPacket(NativeHandle controller, std::uint8_t* packet,
                                                                int capacity, int* received)
{
    *received = 0;
    Device* device = Find(controller);
    if (!device)
        return IoStatus::Failed;
    DWORD count = 0;
    // Once a read's result has been collected, a new read must start before there is another
    // result to ask for.
    if (!device->pending) {
        const DWORD started = StartRead(*device, &count);
        if (started == ERROR_IO_PENDING)
            return IoStatus::Pending;
        if (started != 0) {
            // A read refused at once would be refused again: the device is gone.
            m_api->ClearErrors(device->handle);
            return IoStatus::Failed;
        }
    }
    const DWORD result = m_api->Result(device->handle, &device->read, &count, false);
    if (result == ERROR_IO_INCOMPLETE)
        return IoStatus::Pending;
    // Cleared before the result is judged, so that after an error, too, the next call starts a new
    // read.
    device->pending = false;
    if (result != 0)
        return IoStatus::Failed;
    return Deliver(*device, count, packet, capacity, received);
}

CHciControllerProvider::IoStatus CDriverControllers::Deliver(Device& device, DWORD count, std::uint8_t* packet,
                                                             int capacity, int* received)
{
    // Done with *received at 0 means that bytes were dropped after a line error or that none came,
    // so the caller has no packet to parse.
    if ((m_api->ClearErrors(device.handle) & (CE_FRAME | CE_BREAK)) != 0)
        return IoStatus::Done;
    if (count == 0 || capacity < 1)
        return IoStatus::Done;
    // The packet type takes one byte of capacity: 6 bytes read with a capacity of 4 give 3 of them
    // and *received 4.
    const int size = std::min<int>(static_cast<int>(std::min(count, EVENT_BUFFER_SIZE)), capacity - 1);
    packet[0] = HCI_EVENT_PKT;
    std::memcpy(packet + 1, device.chunk, static_cast<std::size_t>(size));
    *received = size + 1;
    return IoStatus::Done;
}

void CDriverControllers::CloseController(NativeHandle controller)
{
    const auto found = m_devices.find(controller);
    if (found == m_devices.end())
        return;
    Device& device = *found->second;
    if (device.pending) {
        // The read writes into chunk until it is over.
        m_api->Cancel(device.handle, &device.read);
        DWORD count = 0;
        m_api->Result(device.handle, &device.read, &count, true);
    }
    // The read is over by now, so its handle and event can go. The erase comes last because it
    // frees the Device that these lines still use.
    m_api->Close(device.handle);
    CloseHandle(device.readEvent);
    m_devices.erase(found);
}

// The driver's device files that open, by index; the driver says nothing of
// their bus or address, so those stay for the chip itself to tell.
std::vector<CHciController> ListHciControllers()
{
    std::vector<CHciController> controllers;
    const std::unique_ptr<CDriverApi> api = CreateSystemDriverApi();
    for (int index = 0; index < CONTROLLER_INDEX_COUNT; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "\\\\.\\fBtUsb%02d", index);
        const HANDLE handle = api->Open(name);
        if (handle == INVALID_HANDLE_VALUE)
            continue;
        api->Close(handle);
        CHciController controller;
        controller.index = index;
        controller.name = name;
        controller.bus = "usb";
        controller.up = true;
        controllers.push_back(controller);
    }
    return controllers;
}
