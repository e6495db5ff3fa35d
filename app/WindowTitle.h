#pragma once

#include <QString>

#include "app/model/WindowTitle.h"

// The model's title for a caption the Qt view holds.
QString WindowTitle(const QString& caption, const char* buildDate, const char* buildTime);
