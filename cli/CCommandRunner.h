#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/CCliOptions.h"
#include "cli/CliJson.h"
#include "procedures/CProcedureContext.h"
#include "procedures/FieldProcedures.h"
#include "production/DurableFiles.h"

class CTerminalProgress;
class CTerminalWriter;

// What one command gave: its status, its standard output, its --json fields.
struct CCommandOutcome {
    ProcedureResult result = ProcedureResult::Done;
    std::string output;
    CJson fields = CJson::object();
    std::string done; // when stopped on request: what was done by then
};

// Runs a chip command through the core's procedures, once the command line
// has passed its checks and the link is set up.
class CCommandRunner {
public:
    // startTrace runs once the command's inputs have loaded, before anything is
    // sent: empty when the trace could be started, otherwise the reason.
    CCommandRunner(const CCliOptions& options, const CProcedureContext& ctx, CTerminalWriter& writer,
                   CTerminalProgress& progress, std::function<std::string()> startTrace);
    virtual ~CCommandRunner() = default;

    virtual CCommandOutcome Run();

private:
    CCommandOutcome RunCommand();
    // Starts the trace; false (with the outcome filled in) when it cannot be.
    bool StartTrace(CCommandOutcome& refused);
    // The context for a write; when readBack, the read-back decides its success.
    CProcedureContext ReadBackContext(bool readBack) const;
    CCommandOutcome Read(RangeTarget target);
    CCommandOutcome Write(RangeTarget target);
    CCommandOutcome Name();
    CCommandOutcome Verify();
    CCommandOutcome WriteTableFile();
    CCommandOutcome Dump();
    CCommandOutcome Restore();
    CCommandOutcome Clear();
    CCommandOutcome Program();
    CCommandOutcome Pool();
    CLockWait PoolLockWait();
    std::string OutputAtOnce(const std::string& line) const;
    CCommandOutcome CreatePool();
    CCommandOutcome Info();
    // "verified" and, when it failed, "failedAt" of a read-back after a write.
    void TellReadBack(CCommandOutcome& outcome) const;

    // "writtenRanges" and the words for them, after a table write stopped on request.
    void TellWrittenRanges(CCommandOutcome& outcome, const std::string& table, int written) const;
    // "leftOut": the table bytes beyond the selected size, when there are any.
    void AddLeftOut(CCommandOutcome& outcome, int count) const;
    // The table file as the window loads it; false (reported by the reader) when it cannot be used.
    bool LoadTable(std::string& table);

    const CCliOptions& m_options;
    const CProcedureContext& m_ctx;
    CTerminalWriter& m_writer;
    CTerminalProgress& m_progress;
    const std::function<std::string()> m_startTrace;
};
