#pragma once

#include <memory>
#include <string>

#include "cli/CCliOptions.h"
#include "cli/CTerminalOperator.h"
#include "cli/CTerminalProgress.h"
#include "cli/CTerminalWriter.h"
#include "cli/CCommandRunner.h"
#include "link/CBtsnoopTrace.h"
#include "link/CSerialPort.h"
#include "procedures/CProcedureContext.h"

class CServedChip;

// One run of the tool: checks the command line, sets up the link (a port, the
// driver, or the simulated chip), the trace, the operator and the bar, runs the
// command and prints its outcome. Answers the exit status.
class CCliSession {
public:
    // interrupt, when given, is looked at between commands: once it is set the
    // run stops after the command on the line and tells what was done.
    CCliSession(const CCliOptions& options, const CInterruptRequest* interrupt = nullptr);
    virtual ~CCliSession();

    CCliSession(const CCliSession&) = delete;
    CCliSession& operator=(const CCliSession&) = delete;

    int Run();

private:
    CCommandOutcome Execute();
    CCommandOutcome ListPortsCommand();
    // Fills the link settings; anything but Done (with a reason) ends the run before a command is sent.
    ProcedureResult PrepareLink(CLinkSettings& link, std::string& reason);
    // --usb: the controller of --hci, or the first that is up, named on standard error.
    ProcedureResult ChooseController(CLinkSettings& link, std::string& reason);
    // An end of the tool's own, before the command ran: the reason on standard error and in --json.
    CCommandOutcome EndWith(ProcedureResult result, const std::string& reason);
    // The files of the run that are one and the same; empty when none clash.
    std::string FilesThatClash() const;
    // Opens the trace, once; empty on success, otherwise the reason.
    std::string StartTrace();
    // Turns a run stopped on request into its report; answers the exit status.
    int TellInterrupted(CCommandOutcome& outcome);
    // False when standard output could not take the result.
    bool Print(const CCommandOutcome& outcome);

    const CCliOptions& m_options;
    const CInterruptRequest* m_interrupt;
    CTerminalWriter m_writer;
    CTerminalOperator m_op;
    CTerminalProgress m_progress;
    CBtsnoopTrace m_trace;
    bool m_bTracing = false;
    std::unique_ptr<CServedChip> m_simChip;
    CJson m_controller; // the USB controller taken, for --json
};
