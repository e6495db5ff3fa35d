#include "app/StartOptions.h"

bool ParseStartOptions(const QStringList& arguments, CStartOptions& options, QString* message, bool* exitNow)
{
    std::vector<std::string> given;
    for (const QString& argument : arguments)
        given.push_back(argument.toStdString());
    std::string said;
    const bool parsed = ParseStartArguments(given, options, &said, exitNow);
    *message = QString::fromStdString(said);
    return parsed;
}
