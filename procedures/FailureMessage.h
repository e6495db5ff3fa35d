#pragma once

#include <string>

#include "link/CommandFailure.h"
#include "operator/COperator.h"
#include "procedures/CProcedureContext.h"

// The procedure's own first line, then why the command failed, in one box of
// the given kind; the cause is left for the front end as well (NoteFailure).
void TellFailure(const CProcedureContext& ctx, MessageKind kind, const std::string& firstLine,
                 const CCommandFailure& failure);

// The procedure's first line with why below it, for a result field rather than a box.
std::string FailureLines(const std::string& firstLine, const CCommandFailure& failure);

// Leaves the cause where the front end looks for it, when it gave a place.
void NoteFailure(const CProcedureContext& ctx, const CCommandFailure& failure);
