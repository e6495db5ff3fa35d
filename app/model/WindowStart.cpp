/*
 * Carries the start options across the making of the window. Prepare stores them and starts the
 * simulated chip, and Apply later hands both to the model, so Prepare has to run first. The chip
 * belongs to this object and ends with it.
 */
#include "app/model/WindowStart.h"

#include "app/model/CDialogModel.h"
#include "simport/CServedChip.h"
#include "tablefile/SameFile.h"

// Both are defined here, where CServedChip is complete, because unique_ptr must be able to delete
// it.
CWindowStart::CWindowStart() = default;

CWindowStart::~CWindowStart() = default;

bool CWindowStart::Prepare(const CStartOptions& options, std::string* message, int* status)
{
    m_options = options;
    // Refused before anything is opened for writing: the trace would truncate the image.
    if (!options.tracePath.empty() && !options.simulateImage.empty() && SameFile(options.tracePath, options.simulateImage)) {
        *message = "talvik: the trace and the simulated chip's image are the same file, " + options.simulateImage +
                   ": nothing was done";
        *status = 2;
        return false;
    }
    if (options.simulate) {
        std::string error;
        m_chip = CServedChip::Start(options.simulateImage, &error);
        if (!m_chip) {
            *message = "talvik: the simulated chip did not start: " + error;
            *status = 1;
            return false;
        }
    }
    return true;
}

bool CWindowStart::Apply(CDialogModel& model, std::string* message) const
{
    for (const std::string& path : m_options.ports)
        model.AddPort(path);
    // Comes after the named ports, since the port added last is the one selected.
    if (m_chip)
        model.AddPort(m_chip->PortPath());
    if (!model.SetTracePath(m_options.tracePath)) {
        *message = "talvik: cannot write the trace " + m_options.tracePath;
        return false;
    }
    return true;
}
