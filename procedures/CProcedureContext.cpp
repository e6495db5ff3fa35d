#include "procedures/CProcedureContext.h"

#include "device/CVendorDevice.h"

std::unique_ptr<CVendorDevice> CProcedureContext::CreateDevice() const
{
    return std::make_unique<CVendorDevice>(link.kind, link.port, link.baud, op, trace);
}
