#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/CTerminalOperator.h"
#include "link/CommandFailure.h"
#include "procedures/CProcedureContext.h"

// Keys stay in the order they are set, so the object reads like the run.
using CJson = nlohmann::ordered_json;

// The version of the --json form (docs/cli.md says what a new one may change).
constexpr int JSON_SCHEMA = 1;

// The --json object: schema, ok, exit, the messages shown, then the command's fields.
CJson OutcomeJson(ProcedureResult result, const std::vector<CTerminalOperator::Message>& messages,
                  const CJson& fields);

// "cause" and, for a refusal, "status": why the command failed; nothing when no command did.
void AddFailureFields(CJson& fields, const CCommandFailure& failure);

// Text on standard output, flushed; false when it could not all be written.
bool PrintOutput(const std::string& text);

// One object on one line of standard output; false when it could not be written.
bool PrintJson(const CJson& object);

// The object for a command line refused before anything was parsed into a command.
void PrintRefusalJson(const std::string& reason);
