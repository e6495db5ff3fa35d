#include "link/CUsbLink.h"

#include "operator/COperator.h"

// Placeholder until the driver link lands: every command fails cleanly.
CUsbLink::CUsbLink(COperator& op, CPacketTrace* trace) : m_op(op), m_trace(trace) {}
CUsbLink::~CUsbLink() = default;

bool CUsbLink::Open()
{
    m_op.Warning("No Bluetooth hardware detected!!");
    return false;
}

bool CUsbLink::Send(const std::uint8_t*, int, std::uint8_t*, int*, std::uint32_t)
{
    return Open();
}

void CUsbLink::Close() {}
