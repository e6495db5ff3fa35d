#include "app/WindowTitle.h"

#include <cstdio>

#include "version/VersionText.h"

namespace {

constexpr int CAPTION_LIMIT = 49;
constexpr int STAMP_LIMIT = 31;

} // namespace

QString WindowTitle(const QString& caption, const char* buildDate, const char* buildTime)
{
    char stamp[STAMP_LIMIT + 1];
    std::snprintf(stamp, sizeof stamp, "%s, %s_64K", buildDate, buildTime);
    return caption.left(CAPTION_LIMIT) + QString::fromLatin1(stamp);
}

QString BuildWindowTitle()
{
    return WindowTitle(QString::fromLatin1(WINDOW_CAPTION), BuildDate(), BuildTime());
}
