// Tells zorv's window that its display's DPI changed, as Windows does when the window is dragged
// to a monitor of another scale (Wine never does): WM_DPICHANGED with the new DPI and the window
// rectangle suggested for it, which the window is to take. The rectangle keeps the window's place
// and frame (Wine keeps one frame size per process) around its client area scaled from the old
// DPI to the new. A message's pointer does not cross into another process by itself: the rectangle
// is written into the window's process, and its address there is sent. Reports on standard output,
// a "name=value" line each: the suggested rectangle's size (outer, width x height).
// Usage: dpi_changer DPI
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const char* what)
{
    std::printf("error=%s %lu\n", what, GetLastError());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: dpi_changer DPI\n", stderr);
        return 2;
    }
    const int newDpi = std::atoi(argv[1]);
    const HWND window = FindWindowA("zorvAppClass", "zorv");
    if (window == nullptr) {
        return fail("no window");
    }
    const int oldDpi = static_cast<int>(GetDpiForWindow(window));
    RECT outer{};
    RECT client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    const RECT suggested{outer.left, outer.top,
                         outer.left + MulDiv(client.right, newDpi, oldDpi) + frameWidth,
                         outer.top + MulDiv(client.bottom, newDpi, oldDpi) + frameHeight};

    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return fail("OpenProcess");
    }
    void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    if (remote == nullptr ||
        !WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr)) {
        return fail("WriteProcessMemory");
    }
    const auto dpi = static_cast<WORD>(newDpi);
    SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    std::printf("outer=%ldx%ld\n", suggested.right - suggested.left,
                suggested.bottom - suggested.top);
    return 0;
}
