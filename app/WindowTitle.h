#pragma once

#include <QString>

#include "app/model/DialogControls.h"

// The caption followed directly by "date, time_64K" (no separator between them).
QString WindowTitle(const QString& caption, const char* buildDate, const char* buildTime);

// The title for this build.
QString BuildWindowTitle();
