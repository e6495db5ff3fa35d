#pragma once

#include <memory>
#include <string>

#include "app/model/StartOptions.h"

class CDialogModel;
class CServedChip;

// What the window's process does around the window at start, whichever view
// shows it: refuses files that clash, starts the simulated chip, hands the
// model the ports and the trace. The chip outlives the window, which may
// still talk to it.
class CWindowStart {
public:
    CWindowStart();
    ~CWindowStart();

    // Before the window: false with *message and the process's *status when it must end.
    bool Prepare(const CStartOptions& options, std::string* message, int* status);
    // Once the model is made: the named ports (the last selected), then the
    // simulated chip's, and the trace. False with *message (status 2).
    bool Apply(CDialogModel& model, std::string* message) const;

    const CStartOptions& Options() const { return m_options; }

private:
    CStartOptions m_options;
    std::unique_ptr<CServedChip> m_chip;
};
