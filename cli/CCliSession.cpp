#include "cli/CCliSession.h"

#include <cctype>
#include <cstdio>

#include "cli/PortListing.h"
#include "cli/ReportCommand.h"
#include "link/HciControllers.h"
#include "operator/CSilentOperator.h"
#include "procedures/ControllerInfo.h"
#include "ports/CPortSource.h"
#include "cli/FieldChecks.h"
#include "production/CFilePool.h"
#include "production/CPostgresPool.h"
#include "tablefile/DeviceNames.h"
#include "tablefile/SameFile.h"
#include "operator/InterruptSignals.h"
#include "cli/Terminal.h"
#include "simport/CServedChip.h"

namespace {

// --yes wins over the terminal check. Without it, piped or redirected input answers No, so a
// script neither waits for a reply nor has its data read as one.
CTerminalOperator::QuestionPolicy PolicyFor(const CCliOptions& options)
{
    if (options.bYes)
        return CTerminalOperator::QuestionPolicy::AnswerYes;
    return StandardInputIsTerminal() ? CTerminalOperator::QuestionPolicy::AskTerminal
                                     : CTerminalOperator::QuestionPolicy::AnswerNo;
}

std::string Capitalized(const std::string& text)
{
    return text.empty() ? text : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))) + text.substr(1);
}

} // namespace

CCliSession::CCliSession(const CCliOptions& options, const CInterruptRequest* interrupt)
    : m_options(options),
      m_interrupt(interrupt),
      m_writer(stderr),
      m_op(m_writer, PolicyFor(options), stdin, !StandardErrorIsTerminal(), interrupt),
      m_progress(m_writer, StandardErrorIsTerminal() && !options.bQuiet, [] { return TerminalColumns(stderr); })
{
    // Quiet: a run that succeeds prints nothing on standard error; one that fails shows what it said.
    if (options.bQuiet)
        m_writer.Hold();
}

// The chip is stopped before the trace and the terminal it may still reach go away.
CCliSession::~CCliSession()
{
    if (m_simChip)
        m_simChip->Stop();
}

int CCliSession::Run()
{
    CCommandOutcome outcome = Execute();
    m_writer.EndBar();
    // A write the simulated chip could not keep in its image failed (the chip said so); here is why.
    const std::string imageError = m_simChip ? m_simChip->ImageError() : std::string();
    if (!imageError.empty()) {
        m_op.Warning("The simulated chip " + imageError);
        // Refused is kept; any other result, Done included, becomes Failed here.
        if (outcome.result != ProcedureResult::Refused)
            outcome.result = ProcedureResult::Failed;
    }
    // A trace cut short (a full disk) is a failed run, once the chip's work is done and told.
    if (m_bTracing && !m_trace.Close()) {
        m_op.Warning("Writing the trace " + m_options.traceFile + " failed (disk full or write error)!\n"
                     "The trace is not complete.");
        if (outcome.result != ProcedureResult::Refused)
            outcome.result = ProcedureResult::Failed;
    }
    // Has to follow the two checks above: run earlier, a failed trace would turn Interrupted back
    // into Failed while the exit status still named the signal.
    const int exitStatus = TellInterrupted(outcome);
    m_writer.EndHold(outcome.result != ProcedureResult::Done);
    if (!Print(outcome)) {
        m_writer.Line("Writing the standard output failed: the result was lost");
        return static_cast<int>(ProcedureResult::Failed);
    }
    return exitStatus;
}

// Without a request the status is the number of the result. With one, whatever result there was is
// replaced, even Done, and outcome.done, which the runner fills for a stopped table write or unit,
// goes on a new line.
int CCliSession::TellInterrupted(CCommandOutcome& outcome)
{
    if (m_interrupt == nullptr || !m_interrupt->Requested())
        return static_cast<int>(outcome.result);
    const int signal = m_interrupt->Reason();
    std::string text = "Interrupted by " + InterruptName(signal) +
                       ": the command on the line was finished and nothing more was sent.";
    if (!outcome.done.empty())
        text += "\n" + outcome.done;
    m_op.Warning(text);
    outcome.result = ProcedureResult::Interrupted;
    outcome.fields["interrupted"] = InterruptName(signal);
    outcome.fields["exit"] = InterruptExitStatus(signal);
    return InterruptExitStatus(signal);
}

CCommandOutcome CCliSession::Execute()
{
    if (m_options.command == CliCommand::Ports)
        return ListPortsCommand();
    if (m_options.command == CliCommand::Report)
        return RunReport(m_options, m_op);
    if (m_options.command == CliCommand::Pool || m_options.command == CliCommand::PoolCreate) {
        // The pool alone: no link is needed to read it.
        CProcedureContext ctx{m_op, m_progress, {}, nullptr};
        return CCommandRunner(m_options, ctx, m_writer, m_progress, {}).Run();
    }

    const std::string badField = CheckFieldTexts(m_options);
    if (!badField.empty())
        return EndWith(ProcedureResult::Refused, badField);

    CLinkSettings link;
    std::string reason;
    const ProcedureResult prepared = PrepareLink(link, reason);
    if (prepared != ProcedureResult::Done)
        return EndWith(prepared, reason);

    CCommandFailure failure;
    CProcedureContext ctx{m_op,      m_progress, link, m_options.traceFile.empty() ? nullptr : &m_trace,
                          m_interrupt, &failure};
    ctx.readBackFollows = m_options.bVerify && (m_options.command == CliCommand::WriteTable ||
                                                m_options.command == CliCommand::WriteEeprom);
    if (ctx.StopAsked())
        return {ProcedureResult::Interrupted, {}, {}};
    CCommandRunner runner(m_options, ctx, m_writer, m_progress, [this] { return StartTrace(); });
    CCommandOutcome outcome = runner.Run();
    if (outcome.result != ProcedureResult::Done)
        AddFailureFields(outcome.fields, failure);
    if (!m_controller.is_null())
        outcome.fields["controller"] = m_controller;
    return outcome;
}

CCommandOutcome CCliSession::ListPortsCommand()
{
    CCommandOutcome outcome;
    CJson listed = CJson::array();
    for (const auto& port : ListSystemPorts()) {
        outcome.output += PortListLine(port) + "\n";
        listed.push_back(PortJson(port));
    }
    outcome.fields["ports"] = std::move(listed);
    CJson controllers = CJson::array();
    for (const CHciController& controller : ListHciControllers()) {
        CControllerEntry entry {controller};
        // The manufacturer only the chip tells; a controller that is down cannot.
        if (controller.up) {
            CSilentOperator silent;
            CSilentProgress progress;
            CLinkSettings link;
            link.kind = LINK_USB;
            link.controller = controller.index;
            CControllerInfo info;
            entry.identified = ReadControllerInfo(CProcedureContext {silent, progress, link}, info) ==
                               ProcedureResult::Done;
            entry.manufacturer = info.manufacturer;
            if (entry.identified && entry.controller.address.empty())
                entry.controller.address = LsbFirstAddressText(info.address);
        }
        outcome.output += ControllerListLine(entry) + "\n";
        controllers.push_back(ControllerJson(entry));
    }
    outcome.fields["controllers"] = std::move(controllers);
    return outcome;
}

ProcedureResult CCliSession::ChooseController(CLinkSettings& link, std::string& reason)
{
    const std::vector<CHciController> controllers = ListHciControllers();
    const CHciController* chosen = nullptr;
    for (const CHciController& controller : controllers) {
        if (m_options.hci >= 0 ? controller.index == m_options.hci : controller.up) {
            chosen = &controller;
            break;
        }
    }
    if (m_options.hci >= 0 && chosen == nullptr) {
        reason = "No Bluetooth controller has the index " + std::to_string(m_options.hci) +
                 " (talvik-cli ports lists them)";
        return ProcedureResult::Refused;
    }
    if (chosen != nullptr && !chosen->up) {
        reason = "The Bluetooth controller " + chosen->name + " is down: bring it up first";
        return ProcedureResult::Failed;
    }
    // Nothing listed: the link looks for itself, and says so when it finds none.
    if (chosen == nullptr)
        return ProcedureResult::Done;
    link.controller = chosen->index;
    m_writer.Line("USB link: " + ControllerWords(*chosen));
    m_controller = {{"index", chosen->index}, {"name", chosen->name}, {"bus", chosen->bus},
                    {"address", chosen->address}};
    return ProcedureResult::Done;
}

ProcedureResult CCliSession::PrepareLink(CLinkSettings& link, std::string& reason)
{
    const bool hasPort = !m_options.port.empty();
    if (!hasPort && !m_options.bUsb && !m_options.bSimulate) {
        reason = "One of --port, --usb and --simulate is needed";
        return ProcedureResult::Refused;
    }
    link.baud = m_options.baud;
    link.hardwareFlowControl = m_options.hardwareFlowControl;
    link.kind = m_options.bUsb ? LINK_USB : LINK_UART;
    if (m_options.bUsb) {
        const ProcedureResult chosen = ChooseController(link, reason);
        if (chosen != ProcedureResult::Done)
            return chosen;
    }
    std::string unlisted;
    if (hasPort && !ResolvePortArgument(m_options.port, ListSystemPorts, link.port, &unlisted)) {
        reason = "No serial port is named " + m_options.port + " (talvik-cli ports lists them), and " + unlisted;
        return ProcedureResult::Refused;
    }

    reason = FilesThatClash();
    if (!reason.empty())
        return ProcedureResult::Refused;

    if (m_options.bSimulate) {
        std::string error;
        m_simChip = CServedChip::Start(m_options.simulateImage, &error);
        if (!m_simChip) {
            reason = "The simulated chip could not start: " + error;
            return ProcedureResult::Failed;
        }
        link.port = m_simChip->PortPath();
    }
    return ProcedureResult::Done;
}

// Nothing may be opened for writing over another file of the run: a trace over
// the table would destroy it, a dump or a trace over the chip's image too.
std::string CCliSession::FilesThatClash() const
{
    if (m_options.traceFile == "-")
        return "--trace -: standard output carries the command's own output; name a file for the trace";
    std::vector<std::pair<std::string, std::string>> files;
    if (!m_options.traceFile.empty())
        files.emplace_back("The trace", m_options.traceFile);
    if (m_options.bSimulate && !m_options.simulateImage.empty())
        files.emplace_back(files.empty() ? "The simulated chip's image" : "the simulated chip's image",
                           m_options.simulateImage);
    if (m_options.command == CliCommand::Verify || m_options.command == CliCommand::WriteTable)
        files.emplace_back(files.empty() ? "The table" : "the table", m_options.path);
    if (m_options.command == CliCommand::Dump)
        files.emplace_back(files.empty() ? "The dump" : "the dump", m_options.path);
    if (m_options.command == CliCommand::Program) {
        files.emplace_back(files.empty() ? "The table" : "the table", m_options.tablePath);
        if (!m_options.poolPath.empty())
            files.emplace_back("the address pool", m_options.poolPath);
        if (!m_options.logPath.empty())
            files.emplace_back("the record log", m_options.logPath);
    }
    // The pool's own files (its state, its lock, a temporary of the state) are the tool's alone.
    const bool filePool = m_options.command == CliCommand::Program && !m_options.poolPath.empty() &&
                          !CPostgresPool::IsUri(m_options.poolPath);
    for (const auto& [what, path] : files) {
        if (NamesADevice(path))
            return Capitalized(what) + " " + path + " names a device of the system, not a file: nothing was done";
        if (filePool && path == m_options.poolPath)
            continue;
        if (filePool ? CFilePool::IsOwnFile(m_options.poolPath, path) : IsAddressPoolFile(path))
            return Capitalized(what) + " " + path + " is a file the address pool keeps (its state or its lock): nothing was done";
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            if (SameFile(files[i].second, files[j].second))
                return files[i].first + " and " + files[j].first + " are the same file, " + files[j].second +
                       ": nothing was done";
        }
    }
    return {};
}

// Created only once the inputs have loaded, so that a refused table leaves no trace file behind.
std::string CCliSession::StartTrace()
{
    if (m_options.traceFile.empty() || m_bTracing)
        return {};
    if (!m_trace.Open(m_options.traceFile))
        return "Cannot write the trace " + m_options.traceFile;
    // Set only after a successful open, since Run closes the trace, and may warn about it, only
    // when this is true.
    m_bTracing = true;
    return {};
}

// The reason is written directly and not through m_op, so the error field is what carries it into
// the JSON.
CCommandOutcome CCliSession::EndWith(ProcedureResult result, const std::string& reason)
{
    m_writer.Line(reason);
    CCommandOutcome ended{result, {}, {}};
    ended.fields["error"] = reason;
    return ended;
}

// Under --json the output text is dropped, so whatever a command has to tell must be in its fields
// too.
bool CCliSession::Print(const CCommandOutcome& outcome)
{
    if (m_options.bJson)
        return PrintJson(OutcomeJson(outcome.result, m_op.Messages(), outcome.fields));
    return PrintOutput(outcome.output);
}
