// The program's entry point: the whole run, in order.
#include "platform/win32.h"
#include "shell/main_window.h"
#include "shell/status_lines.h"
#include "shell/window_proc.h"
#include "shell/window_scale.h"
#include "tag/run_outcome.h"
#include "tag/tag_line.h"

#include <cstdio>

namespace {

WNDCLASSA windowClass;
HWND mainWindow;
MSG message;

// How the process was asked to show its window, as a shortcut set to "minimized" does.
int startupShowState()
{
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
}

void registerWindowClass(HINSTANCE instance)
{
    windowClass.style = CS_VREDRAW | CS_HREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour index plus one stands for that colour's brush: 5 is the menu colour.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(LONG_PTR{COLOR_MENU + 1});
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = "zorvAppClass";
    RegisterClassA(&windowClass);
}

HWND createMainWindow(HINSTANCE instance)
{
    // With x = CW_USEDEFAULT and WS_VISIBLE, y is the show command: 0 is SW_HIDE, so the window
    // stays hidden until the tag file has been written.
    return CreateWindowExA(mainWindowExStyle, "zorvAppClass", "zorv", mainWindowStyle,
                           CW_USEDEFAULT, SW_HIDE, mainWindowWidth, mainWindowHeight, nullptr,
                           nullptr, instance, nullptr);
}

// Runs until WM_QUIT and returns its exit code.
int runMessageLoop()
{
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

// Without a window (no display) the outcome goes to standard error, and the exit code tells
// whether the tag file was written.
int reportWithoutWindow()
{
    forEachStatusLine(runOutcome, [](int, int, std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    });
    return runOutcome.tagSaved ? 0 : 1;
}

// A failure that the run cannot go on from: said in an error message box, exit code 1.
int stopOnFailure(const char* text)
{
    MessageBoxA(nullptr, text, "zorv", MB_ICONERROR);
    return 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPSTR /*lpCmdLine*/,
                   int /*nShowCmd*/)
{
    timeSeparator = regionalTimeSeparator();
    const int showState = startupShowState();
    registerWindowClass(hInstance);
    mainWindow = createMainWindow(hInstance);
    if (!runTagGeneration()) {
        return stopOnFailure(momentBeyondTagLine);
    }
    if (mainWindow == nullptr) {
        return reportWithoutWindow();
    }
    scaleToDisplay(mainWindow);
    ShowWindow(mainWindow, showState);
    UpdateWindow(mainWindow);
    return runMessageLoop();
}
