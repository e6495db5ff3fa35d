#pragma once

// Whether the tool's standard streams reach a person at a terminal; the
// platform's own answer lives in one adapter per system.
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();
