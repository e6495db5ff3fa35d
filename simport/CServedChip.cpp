#include "simport/CServedChip.h"

#include "sim/CSimChip.h"
#include "simport/CSimulatedPort.h"

CServedChip::~CServedChip()
{
    m_port.reset();
    if (m_chip)
        m_chip->Stop();
}

std::unique_ptr<CServedChip> CServedChip::Start(const std::string& imagePath, std::string* error)
{
    CSimChip::Options options;
    options.imagePath = imagePath;
    // In this process: no pseudo-terminal needed, so it runs wherever the tool does.
    options.inProcess = true;
    std::unique_ptr<CServedChip> served(new CServedChip);
    served->m_chip = std::make_unique<CSimChip>(options);
    if (!served->m_chip->Start(error))
        return nullptr;
    served->m_port = ServeAsPort(*served->m_chip);
    return served;
}

const std::string& CServedChip::PortPath() const
{
    return m_chip->SlavePath();
}

std::string CServedChip::ImageError() const
{
    return m_chip->ImageError();
}

void CServedChip::Stop()
{
    m_chip->Stop();
}
