#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/model/StartOptions.h"
#include "app/model/WindowStart.h"
#include "app/win32/CTalvikDlg.h"
#include "app/win32/Screenshot.h"
#include "app/win32/Win32Text.h"
#include "ports/CSystemPortSource.h"

namespace {

// Says what ends the start: on the standard stream when there is one, else in a box.
void Tell(const std::string& text, bool error)
{
    const HANDLE stream = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (stream && stream != INVALID_HANDLE_VALUE) {
        const std::string line = text + "\n";
        DWORD written = 0;
        if (WriteFile(stream, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
            return;
    }
    MessageBoxW(nullptr, Widen(text).c_str(), L"talvik", MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

std::vector<std::string> Arguments()
{
    int count = 0;
    LPWSTR* given = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Narrow(given[i]));
    LocalFree(given);
    return arguments;
}

// Long enough for the first paint to finish.
constexpr UINT SCREENSHOT_DELAY_MS = 300;

// The window whose picture is saved, and where.
CTalvikDlg* g_pictured = nullptr;
std::string g_picturePath;
int g_status = 0;

void CALLBACK SavePicture(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    if (!SaveWindowPicture(g_pictured->Window(), g_picturePath)) {
        Tell("talvik: could not save " + g_picturePath, true);
        g_status = 1;
    }
    DestroyWindow(g_pictured->Window());
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // Drawn at the screen's own resolution: the dialog units and the verdict scale with it.
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    CStartOptions options;
    std::string message;
    bool exitNow = false;
    if (!ParseStartArguments(Arguments(), options, &message, &exitNow)) {
        Tell(message, !exitNow);
        return exitNow ? 0 : 2;
    }
    CWindowStart start;
    int status = 0;
    if (!start.Prepare(options, &message, &status)) {
        Tell(message, true);
        return status;
    }
    const CSystemPortSource ports;
    CTalvikDlg dlg(ports);
    dlg.QuitWhenGone();
    if (!dlg.Create()) {
        Tell("talvik: the window could not be made (error " + std::to_string(GetLastError()) + ")", true);
        return 1;
    }
    if (!start.Apply(dlg.Model(), &message)) {
        Tell(message, true);
        return 2;
    }
    if (!options.screenshotPath.empty()) {
        g_pictured = &dlg;
        g_picturePath = options.screenshotPath;
        SetTimer(nullptr, 0, SCREENSHOT_DELAY_MS, SavePicture);
    }
    dlg.Run();
    return g_status;
}
