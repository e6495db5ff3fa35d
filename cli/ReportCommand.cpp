#include "cli/ReportCommand.h"

#include "operator/COperator.h"
#include "production/CFilePool.h"
#include "production/report/ReportFigures.h"
#include "production/report/ReportPage.h"
#include "production/report/ReportSources.h"
#include "production/report/ReportText.h"
#include "tablefile/DeviceNames.h"
#include "tablefile/SameFile.h"
#include "tablefile/WholeFileWrite.h"

namespace {

CCommandOutcome Ended(COperator& op, ProcedureResult result, const std::string& reason)
{
    op.Error(reason);
    CCommandOutcome outcome;
    outcome.result = result;
    outcome.fields["error"] = reason;
    return outcome;
}

bool TimeOption(const char* name, const std::string& text, ReportTimeMs now, std::optional<ReportTimeMs>& time,
                std::string& error)
{
    if (text.empty())
        return true;
    time = ParseReportTime(text, now);
    if (time)
        return true;
    error = std::string(name) + ": \"" + text +
            "\" is no time; write 2026-12-24, 2026-12-24T07:00, today, or a span before now such as 8h or 7d (UTC)";
    return false;
}

} // namespace

CCommandOutcome RunReport(const CCliOptions& options, COperator& op)
{
    const ReportTimeMs now = ReportNow();
    CReportFilter filter;
    filter.station = options.reportStation;
    std::string error;
    if (!TimeOption("--since", options.since, now, filter.since, error) ||
        !TimeOption("--until", options.until, now, filter.until, error))
        return Ended(op, ProcedureResult::Refused, error);
    if (filter.since && filter.until && *filter.until <= *filter.since)
        return Ended(op, ProcedureResult::Refused, "--until must come after --since");
    if (!options.htmlPath.empty()) {
        if (NamesADevice(options.htmlPath))
            return Ended(op, ProcedureResult::Refused,
                         "The page " + options.htmlPath + " names a device of the system, not a file: nothing was done");
        if (IsAddressPoolFile(options.htmlPath))
            return Ended(op, ProcedureResult::Refused,
                         "The page " + options.htmlPath +
                             " is a file the address pool keeps (its state or its lock): nothing was done");
        for (const std::string& source : options.reportSources) {
            if (SameFile(source, options.htmlPath))
                return Ended(op, ProcedureResult::Refused,
                             "The page and the records are the same file, " + options.htmlPath + ": nothing was done");
        }
    }

    CUnitRecords records;
    std::vector<std::string> read;
    for (const std::string& source : options.reportSources) {
        bool again = false;
        for (const std::string& earlier : read)
            again = again || (earlier == source || SameFile(earlier, source));
        if (again)
            continue;
        if (!ReadReportSource(source, records, error))
            return Ended(op, ProcedureResult::Failed, error);
        read.push_back(source);
    }

    const CReportFigures figures = ComputeReportFigures(records, filter);
    CCommandOutcome outcome;
    outcome.output = ReportText(figures);
    outcome.fields["report"] = ReportJson(figures);
    if (options.htmlPath.empty())
        return outcome;
    CReportPageInfo info;
    info.sources = read;
    info.madeAt = now;
    info.filter = filter;
    const std::string page = ReportPage(figures, info);
    const WholeFileWriteResult written = WriteWholeFile(options.htmlPath, page.data(), page.size());
    if (written.outcome != WholeFileWriteOutcome::Written) {
        // What became of the file that was there: the module says, and so does the message.
        std::string left;
        if (written.outcome == WholeFileWriteOutcome::Incomplete)
            left = options.htmlPath + " is now incomplete";
        else if (written.existed)
            left = options.htmlPath + " is unchanged";
        else
            left = "no page was made";
        const std::string reason = "Writing the page " + options.htmlPath + " failed (" + written.reason + "); " +
                                   left + ". The report is on standard output only.";
        op.Error(reason);
        outcome.result = ProcedureResult::Failed;
        outcome.fields["error"] = reason;
        return outcome;
    }
    op.Plain("The report's page is saved in " + options.htmlPath);
    outcome.fields["html"] = options.htmlPath;
    return outcome;
}
