/*
 * Joins the caption and the build stamp into the window title, cutting them to 49 and 31
 * characters, so the whole never exceeds 80.
 */
#include "app/model/WindowTitle.h"

#include <cstdio>

#include "app/model/DialogControls.h"
#include "version/VersionText.h"

namespace {

constexpr std::size_t CAPTION_LIMIT = 49;
constexpr int STAMP_LIMIT = 31;

} // namespace

std::string WindowTitle(const std::string& caption, const char* buildDate, const char* buildTime)
{
    char stamp[STAMP_LIMIT + 1];
    std::snprintf(stamp, sizeof stamp, "%s, %s_64K", buildDate, buildTime);
    return caption.substr(0, CAPTION_LIMIT) + stamp;
}

std::string BuildWindowTitle()
{
    return WindowTitle(WINDOW_CAPTION, BuildDate(), BuildTime());
}
