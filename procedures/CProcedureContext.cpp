#include "procedures/CProcedureContext.h"

#include "device/CVendorDevice.h"

std::unique_ptr<CVendorDevice> CProcedureContext::CreateDevice() const
{
    auto device = std::make_unique<CVendorDevice>(link.kind, link.port, link.baud, op, trace);
    if (link.hardwareFlowControl)
        device->UseHardwareFlowControl();
    if (link.controller >= 0)
        device->UseController(link.controller);
    if (link.readBackDecides)
        device->ConfirmRepeatedAnswers(false);
    return device;
}
