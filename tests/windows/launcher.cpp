// Starts a Windows program as another program would, with a start-up show state, and ends it from
// outside, then reports what it saw on standard output, a "name=value" line each:
//   class, outer (width x height), visible and zoomed (0 or 1) of the program's window once the
//   program waits for input, then its exit code.
// Usage: launcher SHOW END PROGRAM
//   SHOW: default (no show state), hidden (SW_HIDE) or maximized (SW_SHOWMAXIMIZED);
//   END: close (WM_CLOSE to the window) or quit7 (WM_QUIT with 7 to the program's thread).
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

struct Found {
    HWND window = nullptr;
};

BOOL CALLBACK takeFirstWindow(HWND window, LPARAM found)
{
    reinterpret_cast<Found*>(found)->window = window;
    return FALSE;
}

// The first top-level window of the thread, waited for up to a minute.
HWND windowOfThread(DWORD thread)
{
    Found found;
    for (int attempt = 0; attempt < 600 && found.window == nullptr; ++attempt) {
        EnumThreadWindows(thread, takeFirstWindow, reinterpret_cast<LPARAM>(&found));
        if (found.window == nullptr) {
            Sleep(100);
        }
    }
    return found.window;
}

int fail(const char* what)
{
    std::printf("error=%s %lu\n", what, GetLastError());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: launcher default|hidden|maximized close|quit7 PROGRAM\n", stderr);
        return 2;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (std::strcmp(argv[1], "hidden") == 0 || std::strcmp(argv[1], "maximized") == 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = std::strcmp(argv[1], "hidden") == 0 ? SW_HIDE : SW_SHOWMAXIMIZED;
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(argv[3], nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return fail("CreateProcess");
    }
    // The program is in its message loop once it waits for input: its window is as it will stay.
    WaitForInputIdle(process.hProcess, 60000);
    const HWND window = windowOfThread(process.dwThreadId);
    if (window == nullptr) {
        return fail("no window");
    }
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    RECT outer{};
    GetWindowRect(window, &outer);
    std::printf("class=%s\nouter=%ldx%ld\nvisible=%d\nzoomed=%d\n", className,
                outer.right - outer.left, outer.bottom - outer.top, IsWindowVisible(window) ? 1 : 0,
                IsZoomed(window) ? 1 : 0);

    if (std::strcmp(argv[2], "quit7") == 0) {
        PostThreadMessageA(process.dwThreadId, WM_QUIT, 7, 0);
    } else {
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        return fail("still running");
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    std::printf("exit=%lu\n", exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
