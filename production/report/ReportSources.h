#pragma once

#include <string>

#include "production/report/UnitRecords.h"

// Reads one source of the report into records: a record log (JSON lines,
// read up to where the stations have written it), a pool file (its block and
// what has been handed out), or a PostgreSQL pool (postgresql://...: its
// block, every address taken and the records kept with them). False, with the
// reason, when the source cannot be read at all.
bool ReadReportSource(const std::string& source, CUnitRecords& records, std::string& error);

// The lines of a log's text, each with its place "PATH:LINE"; a last line
// without its line feed is taken too (a station may be writing it).
void ReadLogText(const std::string& text, const std::string& path, CUnitRecords& records);
