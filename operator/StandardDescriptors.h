#pragma once

// Opens the null device on standard input, output and error where they were
// closed at start, so that no file a tool opens later takes one of their
// numbers (a trace on descriptor 2 would receive the messages). First thing
// in main, in every front end.
void OpenMissingStandardDescriptors();
