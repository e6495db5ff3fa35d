#include "app/WindowTitle.h"

QString WindowTitle(const QString& caption, const char* buildDate, const char* buildTime)
{
    return QString::fromStdString(WindowTitle(caption.toStdString(), buildDate, buildTime));
}
