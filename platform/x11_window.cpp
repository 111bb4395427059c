// Window classes and windows on X11: one top-level X window per Win32 window, its size and place,
// and the show commands.
#include "platform/x11_platform.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <algorithm>
#include <cstdint>
#include <cstring>

std::array<RegisteredClass, 4> classes;
std::array<WindowState, 4> windows;

namespace {

// The frame that the program's outer window sizes include: Windows' standard sizing border of 4
// pixels on every side and a caption of 19 pixels at 96 dpi, so 250 by 120 outside is 242 by 93
// inside; scaled with the desktop's DPI, as Windows scales it with the system's. The window
// manager draws the real one.
int frameBorder()
{
    return MulDiv(4, static_cast<int>(server.dpi), 96);
}

int captionHeight()
{
    return MulDiv(19, static_cast<int>(server.dpi), 96);
}

int clientWidth(int outerWidth)
{
    return std::max(1, outerWidth - 2 * frameBorder());
}

int clientHeight(int outerHeight)
{
    return std::max(1, outerHeight - 2 * frameBorder() - captionHeight());
}

constexpr WORD standardResource = 32512; // IDI_APPLICATION and IDC_ARROW

// The first of the places that passes the test, or nothing.
template <typename Place, std::size_t count, typename Test>
Place* firstPlace(std::array<Place, count>& places, Test test)
{
    for (Place& place : places) {
        if (test(place)) {
            return &place;
        }
    }
    return nullptr;
}

// The first live window that passes the test, or nothing.
template <typename Test> WindowState* findWindow(Test test)
{
    return firstPlace(windows,
                      [&test](WindowState& window) { return window.alive && test(window); });
}

bool anyWindowAlive()
{
    return findWindow([](const WindowState&) { return true; }) != nullptr;
}

RegisteredClass* registeredClass(const char* name)
{
    return firstPlace(classes, [name](const RegisteredClass& registered) {
        return registered.inUse && std::strcmp(registered.name.data(), name) == 0;
    });
}

// The size that the window asks the window manager for, and the place when the program gave one.
void setNormalHints(const WindowState& window)
{
    XSizeHints sizeHints{};
    sizeHints.flags = PSize | (window.placed ? PPosition : 0);
    sizeHints.width = window.width;
    sizeHints.height = window.height;
    x11.XSetWMNormalHints(server.display, window.id, &sizeHints);
}

void setInitialState(const WindowState& window, int state)
{
    XWMHints hints{};
    hints.flags = StateHint;
    hints.initial_state = state;
    x11.XSetWMHints(server.display, window.id, &hints);
}

void maximize(const WindowState& window)
{
    if (!window.shown) {
        const std::array<Atom, 2> states{server.maximizedVertically, server.maximizedHorizontally};
        x11.XChangeProperty(server.display, window.id, server.netWmState, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(states.data()),
                            states.size());
        return;
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window.id;
    request.xclient.message_type = server.netWmState;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1; // add
    request.xclient.data.l[1] = static_cast<long>(server.maximizedVertically);
    request.xclient.data.l[2] = static_cast<long>(server.maximizedHorizontally);
    x11.XSendEvent(server.display, DefaultRootWindow(server.display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

// Maps the window, and gives it the class cursor once the map request is out: reading the cursor
// theme need not keep the window from showing.
void map(WindowState& window)
{
    x11.XMapWindow(server.display, window.id);
    if (window.classCursor && window.cursor == None) {
        x11.XFlush(server.display);
        window.cursor = x11.XCreateFontCursor(server.display, XC_left_ptr);
        x11.XDefineCursor(server.display, window.id, window.cursor);
    }
}

} // namespace

HWND handleOf(WindowState* window)
{
    return reinterpret_cast<HWND>(window);
}

WindowState* windowOf(HWND handle)
{
    return findWindow([handle](WindowState& window) { return handleOf(&window) == handle; });
}

WindowState* windowNeedingPaint()
{
    return findWindow([](const WindowState& window) { return window.needsPaint && window.shown; });
}

WindowState* windowWithId(Window id)
{
    return findWindow([id](const WindowState& window) { return window.id == id; });
}

void invalidate(WindowState& window)
{
    window.needsPaint = true;
    window.needsErase = true;
}

void resizeClientArea(WindowState& window, int width, int height)
{
    const bool widthChanged = width != window.width;
    const bool heightChanged = height != window.height;
    window.width = width;
    window.height = height;
    if ((widthChanged && (window.classStyle & CS_HREDRAW) != 0) ||
        (heightChanged && (window.classStyle & CS_VREDRAW) != 0)) {
        invalidate(window);
    }
}

void destroyWindow(WindowState& window)
{
    window.procedure(handleOf(&window), WM_DESTROY, 0, 0);
    x11.XftDrawDestroy(window.draw);
    if (window.background) {
        x11.XftColorFree(server.display, visual(), colormap(), &*window.background);
    }
    x11.XDestroyWindow(server.display, window.id);
    if (window.cursor != None) {
        x11.XFreeCursor(server.display, window.cursor);
    }
    window = WindowState{};
    if (!anyWindowAlive()) {
        closeDisplay();
    }
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    const bool standard = hInstance == nullptr && lpIconName == IDI_APPLICATION;
    return standard ? reinterpret_cast<HICON>(std::uintptr_t{standardResource}) : nullptr;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    const bool standard = hInstance == nullptr && lpCursorName == IDC_ARROW;
    return standard ? reinterpret_cast<HCURSOR>(std::uintptr_t{standardResource}) : nullptr;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass)
{
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
        lpWndClass->lpfnWndProc == nullptr) {
        return 0;
    }
    const std::size_t nameLength = std::strlen(lpWndClass->lpszClassName);
    RegisteredClass* free =
        firstPlace(classes, [](const RegisteredClass& each) { return !each.inUse; });
    if (registeredClass(lpWndClass->lpszClassName) != nullptr || free == nullptr ||
        nameLength >= free->name.size()) {
        return 0;
    }
    free->inUse = true;
    std::memcpy(free->name.data(), lpWndClass->lpszClassName, nameLength + 1);
    free->record = *lpWndClass;
    free->record.lpszClassName = free->name.data();
    return static_cast<ATOM>(0xC000 + (free - classes.data()));
}

HWND WINAPI CreateWindowExA(DWORD /*dwExStyle*/, LPCSTR lpClassName, LPCSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU /*hMenu*/, HINSTANCE /*hInstance*/, LPVOID /*lpParam*/)
{
    RegisteredClass* registered = registeredClass(lpClassName);
    WindowState* window = firstPlace(windows, [](const WindowState& each) { return !each.alive; });
    if (registered == nullptr || window == nullptr || hWndParent != nullptr || !openDisplay()) {
        return nullptr;
    }
    const WNDCLASSA& windowClass = registered->record;
    window->alive = true;
    window->context.window = window;
    window->procedure = windowClass.lpfnWndProc;
    window->classStyle = windowClass.style;
    window->background = brushColour(windowClass.hbrBackground);
    window->width = clientWidth(nWidth);
    window->height = clientHeight(nHeight);
    window->classCursor = windowClass.hCursor != nullptr;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = window->background ? window->background->pixel : 0;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const bool placed = X != CW_USEDEFAULT; // otherwise the window manager places it
    window->placed = placed;
    window->id = x11.XCreateWindow(
        server.display, DefaultRootWindow(server.display), placed ? X : 0, placed ? Y : 0,
        static_cast<unsigned>(window->width), static_cast<unsigned>(window->height), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);

    const char* title = lpWindowName != nullptr ? lpWindowName : "";
    x11.XStoreName(server.display, window->id, title);
    x11.XChangeProperty(server.display, window->id, server.netWmName, server.utf8String, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                        static_cast<int>(std::strlen(title)));
    // Desktops name a window by its class hint, task bars as Windows' does by the title: the
    // title is both parts of it. The Win32 class name stays inside the layer.
    XClassHint classHint{const_cast<char*>(title), const_cast<char*>(title)};
    x11.XSetClassHint(server.display, window->id, &classHint);
    x11.XSetWMProtocols(server.display, window->id, &server.wmDeleteWindow, 1);
    setNormalHints(*window);
    window->draw = x11.XftDrawCreate(server.display, window->id, visual(), colormap());

    HWND handle = handleOf(window);
    if ((dwStyle & WS_VISIBLE) != 0) {
        // With the position left to the system, y is the show command.
        ShowWindow(handle, X == CW_USEDEFAULT ? Y : SW_SHOW);
    }
    return handle;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    WindowState* window = windowOf(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    const BOOL wasShown = window->shown ? TRUE : FALSE;
    switch (nCmdShow) {
    case SW_HIDE:
        if (window->shown) {
            x11.XWithdrawWindow(server.display, window->id, DefaultScreen(server.display));
        }
        window->shown = false;
        return wasShown;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        // Nothing is painted while minimized: the first paint comes when the user restores it.
        if (window->shown) {
            x11.XIconifyWindow(server.display, window->id, DefaultScreen(server.display));
        } else {
            setInitialState(*window, IconicState);
            map(*window);
        }
        window->shown = true;
        return wasShown;
    case SW_SHOWMAXIMIZED:
        maximize(*window);
        break;
    default:
        break;
    }
    if (!window->shown) {
        setInitialState(*window, NormalState);
    }
    map(*window);
    window->shown = true;
    invalidate(*window);
    return wasShown;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    WindowState* window = windowOf(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    if (window->needsPaint && window->shown) {
        window->procedure(hWnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND /*hWndInsertAfter*/, int X, int Y, int cx, int cy,
                         UINT uFlags)
{
    // The outer rectangle, frame included; the stacking order and activation are the window
    // manager's.
    WindowState* window = windowOf(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    if ((uFlags & SWP_NOSIZE) == 0) {
        const int width = clientWidth(cx);
        const int height = clientHeight(cy);
        x11.XResizeWindow(server.display, window->id, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        resizeClientArea(*window, width, height);
    }
    if ((uFlags & SWP_NOMOVE) == 0) {
        x11.XMoveWindow(server.display, window->id, X + frameBorder(),
                        Y + frameBorder() + captionHeight());
        window->placed = true;
    }
    setNormalHints(*window);
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD /*dwStyle*/, BOOL /*bMenu*/,
                               DWORD /*dwExStyle*/)
{
    // Every window here has the one frame, with a caption and a sizing border, and no menu.
    if (lpRect == nullptr) {
        return FALSE;
    }
    lpRect->left -= frameBorder();
    lpRect->top -= frameBorder() + captionHeight();
    lpRect->right += frameBorder();
    lpRect->bottom += frameBorder();
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* /*lpRect*/, BOOL /*bErase*/)
{
    // The whole client area, erased: the only way the program asks.
    WindowState* window = windowOf(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    invalidate(*window);
    return TRUE;
}
