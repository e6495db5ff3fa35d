#pragma once

#include <QString>

// The window's caption as the dialog defines it.
inline constexpr const char* WINDOW_CAPTION = "E2PROM tool (internal use)";

// The caption followed directly by "date, time_64K" (no separator between them).
QString WindowTitle(const QString& caption, const char* buildDate, const char* buildTime);

// The title for this build.
QString BuildWindowTitle();
