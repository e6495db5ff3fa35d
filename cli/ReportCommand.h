#pragma once

#include "cli/CCliOptions.h"
#include "cli/CCommandRunner.h"

class COperator;

// talvik-cli report: reads the sources, prints the figures (or --json), and
// writes the page with --html. Needs no link.
CCommandOutcome RunReport(const CCliOptions& options, COperator& op);
