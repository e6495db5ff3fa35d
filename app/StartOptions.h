#pragma once

#include <QString>
#include <QStringList>

#include "app/model/StartOptions.h"

// The model's parse of the arguments as the Qt view has them.
bool ParseStartOptions(const QStringList& arguments, CStartOptions& options, QString* message, bool* exitNow);
