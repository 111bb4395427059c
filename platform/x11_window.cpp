// The user32 and gdi32 calls of the program on X11: one top-level X window per Win32 window, X
// events turned into window messages, text drawn with Xft.
#include "platform/win32.h"
#include "platform/x11_library.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// The frame that the program's outer window size includes: Windows' standard sizing border of
// 4 pixels on every side and a caption of 19 pixels, so 250 by 120 outside is 242 by 93 inside.
constexpr int frameBorder = 4;
constexpr int captionHeight = 19;

constexpr WORD standardResource = 32512; // IDI_APPLICATION and IDC_ARROW

// Windows' default system colours, by index (COLOR_SCROLLBAR = 0 to COLOR_MENUBAR = 30).
constexpr std::array<std::array<unsigned short, 3>, 31> systemColours{{
    {200, 200, 200}, {0, 0, 0},       {153, 180, 209}, {191, 205, 219}, {240, 240, 240},
    {255, 255, 255}, {100, 100, 100}, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},
    {180, 180, 180}, {244, 247, 252}, {171, 171, 171}, {0, 120, 215},   {255, 255, 255},
    {240, 240, 240}, {160, 160, 160}, {109, 109, 109}, {0, 0, 0},       {0, 0, 0},
    {255, 255, 255}, {105, 105, 105}, {227, 227, 227}, {0, 0, 0},       {255, 255, 225},
    {0, 0, 0},       {0, 102, 204},   {185, 209, 234}, {215, 228, 242}, {0, 120, 215},
    {240, 240, 240},
}};

struct RegisteredClass {
    bool inUse = false;
    std::array<char, 257> name{}; // class names have at most 256 characters
    WNDCLASSA record{};
};

struct WindowState;

// A device context: painting on one window, with the settings the program may change.
struct DeviceContext {
    WindowState* window;
    int backgroundMode;
};

// What an HWND points to.
struct WindowState {
    bool alive = false;
    Window id = None;
    WNDPROC procedure = nullptr;
    UINT classStyle = 0;
    std::optional<XftColor> background; // the class brush; none: no erasing
    Cursor cursor = None;
    XftDraw* draw = nullptr;
    int width = 0; // of the client area
    int height = 0;
    bool shown = false;
    bool needsPaint = false;
    bool needsErase = false;
    DeviceContext context{nullptr, OPAQUE};
};

struct Connection {
    Display* display = nullptr;
    XftFont* font = nullptr;
    XftColor black{};
    Atom wmProtocols = None;
    Atom wmDeleteWindow = None;
    Atom netWmName = None;
    Atom netWmState = None;
    Atom maximizedVertically = None;
    Atom maximizedHorizontally = None;
    Atom utf8String = None;
};

// The program makes one class and one window: a few places hold them, with no allocation.
std::array<RegisteredClass, 4> classes;
std::array<WindowState, 4> windows;
Connection server;
std::optional<WPARAM> postedQuit;

Visual* visual()
{
    return DefaultVisual(server.display, DefaultScreen(server.display));
}

Colormap colormap()
{
    return DefaultColormap(server.display, DefaultScreen(server.display));
}

HWND handleOf(WindowState* window)
{
    return reinterpret_cast<HWND>(window);
}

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

// The window behind a handle, or nothing when it names no live window.
WindowState* windowOf(HWND handle)
{
    return findWindow([handle](WindowState& window) { return handleOf(&window) == handle; });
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

void closeDisplay()
{
    x11.XftColorFree(server.display, visual(), colormap(), &server.black);
    x11.XftFontClose(server.display, server.font);
    x11.XCloseDisplay(server.display);
    x11.FcFini(); // fontconfig's caches, which Xft filled
    server = Connection{};
}

// A brush value from 1 to 31 is a system colour index plus one.
std::optional<XftColor> brushColour(HBRUSH brush)
{
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value < 1 || value > systemColours.size()) {
        return std::nullopt;
    }
    const auto& [red, green, blue] = systemColours.at(value - 1);
    const XRenderColor colour{static_cast<unsigned short>(red * 257),
                              static_cast<unsigned short>(green * 257),
                              static_cast<unsigned short>(blue * 257), 0xFFFF};
    XftColor allocated;
    if (!x11.XftColorAllocValue(server.display, visual(), colormap(), &colour, &allocated)) {
        return std::nullopt;
    }
    return allocated;
}

void invalidate(WindowState& window)
{
    window.needsPaint = true;
    window.needsErase = true;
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

// The server went away, and every window with it: the program hears of it as of its window's
// destruction, and the process ends with the exit code it then posts. Xlib drops the requests
// that releasing the windows makes once the connection is lost.
int onConnectionLost(Display* /*display*/)
{
    for (WindowState& window : windows) {
        if (window.alive) {
            destroyWindow(window);
        }
    }
    std::exit(static_cast<int>(postedQuit.value_or(0)));
}

// Requests that fail (a window already gone, say) are not the program's concern.
int ignoreRequestError(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

bool openDisplay()
{
    if (server.display != nullptr) {
        return true;
    }
    // Without a display there is nothing to load the window system for.
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == '\0' || !loadX11Library()) {
        return false;
    }
    x11.XSetIOErrorHandler(onConnectionLost);
    x11.XSetErrorHandler(ignoreRequestError);
    server.display = x11.XOpenDisplay(nullptr);
    if (server.display == nullptr) {
        return false;
    }
    std::signal(SIGPIPE, SIG_IGN); // a lost server shows as an error, not as a signal
    // The device context's default font: one sans face whose line fits a 15-pixel step.
    server.font = x11.XftFontOpenName(server.display, DefaultScreen(server.display),
                                      "sans-serif:pixelsize=12");
    const XRenderColor black{0, 0, 0, 0xFFFF};
    if (server.font == nullptr ||
        !x11.XftColorAllocValue(server.display, visual(), colormap(), &black, &server.black)) {
        x11.XCloseDisplay(server.display);
        server.display = nullptr;
        return false;
    }
    server.wmProtocols = x11.XInternAtom(server.display, "WM_PROTOCOLS", False);
    server.wmDeleteWindow = x11.XInternAtom(server.display, "WM_DELETE_WINDOW", False);
    server.netWmName = x11.XInternAtom(server.display, "_NET_WM_NAME", False);
    server.netWmState = x11.XInternAtom(server.display, "_NET_WM_STATE", False);
    server.maximizedVertically =
        x11.XInternAtom(server.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    server.maximizedHorizontally =
        x11.XInternAtom(server.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    server.utf8String = x11.XInternAtom(server.display, "UTF8_STRING", False);
    return true;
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

// Turns an X event into a window message; false when it makes none.
bool translate(const XEvent& event, MSG& message)
{
    WindowState* window =
        findWindow([&event](const WindowState& each) { return each.id == event.xany.window; });
    if (window == nullptr) {
        return false;
    }
    switch (event.type) {
    case Expose:
        invalidate(*window); // becomes one WM_PAINT once no other event waits
        return false;
    case ConfigureNotify: {
        const bool widthChanged = event.xconfigure.width != window->width;
        const bool heightChanged = event.xconfigure.height != window->height;
        window->width = event.xconfigure.width;
        window->height = event.xconfigure.height;
        if ((widthChanged && (window->classStyle & CS_HREDRAW) != 0) ||
            (heightChanged && (window->classStyle & CS_VREDRAW) != 0)) {
            invalidate(*window);
        }
        return false;
    }
    case ClientMessage:
        if (event.xclient.message_type != server.wmProtocols ||
            static_cast<Atom>(event.xclient.data.l[0]) != server.wmDeleteWindow) {
            return false;
        }
        message = MSG{handleOf(window), WM_CLOSE, 0, 0, 0, {}};
        return true;
    default:
        return false;
    }
}

WindowState* windowNeedingPaint()
{
    return findWindow([](const WindowState& window) { return window.needsPaint && window.shown; });
}

} // namespace

// ---- Classes and windows ----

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
    window->width = std::max(1, nWidth - 2 * frameBorder);
    window->height = std::max(1, nHeight - 2 * frameBorder - captionHeight);
    window->cursor =
        windowClass.hCursor != nullptr ? x11.XCreateFontCursor(server.display, XC_left_ptr) : None;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = window->background ? window->background->pixel : 0;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    attributes.cursor = window->cursor;
    const bool placed = X != CW_USEDEFAULT; // otherwise the window manager places it
    window->id =
        x11.XCreateWindow(server.display, DefaultRootWindow(server.display), placed ? X : 0,
                          placed ? Y : 0, static_cast<unsigned>(window->width),
                          static_cast<unsigned>(window->height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixel | CWEventMask | CWCursor, &attributes);

    const char* title = lpWindowName != nullptr ? lpWindowName : "";
    x11.XStoreName(server.display, window->id, title);
    x11.XChangeProperty(server.display, window->id, server.netWmName, server.utf8String, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                        static_cast<int>(std::strlen(title)));
    XClassHint classHint{program_invocation_short_name, registered->name.data()};
    x11.XSetClassHint(server.display, window->id, &classHint);
    x11.XSetWMProtocols(server.display, window->id, &server.wmDeleteWindow, 1);
    XSizeHints sizeHints{};
    sizeHints.flags = PSize | (placed ? PPosition : 0);
    sizeHints.width = window->width;
    sizeHints.height = window->height;
    x11.XSetWMNormalHints(server.display, window->id, &sizeHints);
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
            x11.XMapWindow(server.display, window->id);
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
    x11.XMapWindow(server.display, window->id);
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

// ---- Messages ----

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND /*hWnd*/, UINT /*wMsgFilterMin*/, UINT /*wMsgFilterMax*/)
{
    for (;;) {
        if (postedQuit) {
            *lpMsg = MSG{nullptr, WM_QUIT, *postedQuit, 0, 0, {}};
            postedQuit.reset();
            return FALSE;
        }
        const bool eventWaiting = server.display != nullptr && x11.XPending(server.display) > 0;
        if (!eventWaiting) {
            // Paint messages come when nothing else waits, one per window however often it was
            // exposed.
            if (WindowState* window = windowNeedingPaint()) {
                *lpMsg = MSG{handleOf(window), WM_PAINT, 0, 0, 0, {}};
                return TRUE;
            }
            if (server.display == nullptr) {
                return -1; // no window and nothing posted: nothing could ever arrive
            }
        }
        XEvent event;
        x11.XNextEvent(server.display, &event);
        if (translate(event, *lpMsg)) {
            return TRUE;
        }
    }
}

BOOL WINAPI TranslateMessage(const MSG* /*lpMsg*/)
{
    return FALSE; // no keyboard input is asked for, so there is nothing to translate
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    WindowState* window = windowOf(lpMsg->hwnd);
    if (window == nullptr) {
        return 0;
    }
    return window->procedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

void WINAPI PostQuitMessage(int nExitCode)
{
    postedQuit = static_cast<WPARAM>(nExitCode);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM /*lParam*/)
{
    WindowState* window = windowOf(hWnd);
    if (window == nullptr) {
        return 0;
    }
    switch (Msg) {
    case WM_CLOSE:
        destroyWindow(*window);
        return 0;
    case WM_ERASEBKGND: {
        if (!window->background) {
            return 0;
        }
        const auto* context = reinterpret_cast<const DeviceContext*>(wParam);
        x11.XftDrawRect(context->window->draw, &*window->background, 0, 0,
                        static_cast<unsigned>(window->width),
                        static_cast<unsigned>(window->height));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hWnd, &paint);
        EndPaint(hWnd, &paint);
        return 0;
    }
    default:
        return 0;
    }
}

// ---- Painting ----

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    WindowState* window = windowOf(hWnd);
    if (window == nullptr) {
        return nullptr;
    }
    window->context.backgroundMode = OPAQUE;
    auto* const context = reinterpret_cast<HDC>(&window->context);
    *lpPaint =
        PAINTSTRUCT{context, FALSE, RECT{0, 0, window->width, window->height}, FALSE, FALSE, {}};
    if (window->needsErase) {
        window->needsErase = false;
        lpPaint->fErase =
            window->procedure(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(context), 0) == 0
                ? TRUE
                : FALSE;
    }
    window->needsPaint = false;
    return context;
}

BOOL WINAPI EndPaint(HWND /*hWnd*/, const PAINTSTRUCT* /*lpPaint*/)
{
    if (server.display != nullptr) {
        x11.XFlush(server.display);
    }
    return TRUE;
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    if (hdc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    auto* context = reinterpret_cast<DeviceContext*>(hdc);
    return std::exchange(context->backgroundMode, mode);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    if (hdc == nullptr || c < 0) {
        return FALSE;
    }
    const auto* context = reinterpret_cast<const DeviceContext*>(hdc);
    const auto* text = reinterpret_cast<const FcChar8*>(lpString);
    if (context->backgroundMode == OPAQUE) {
        // The default background colour of a device context is white.
        XGlyphInfo extents;
        x11.XftTextExtentsUtf8(server.display, server.font, text, c, &extents);
        const XRenderColor white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        XftColor fill;
        x11.XftColorAllocValue(server.display, visual(), colormap(), &white, &fill);
        x11.XftDrawRect(context->window->draw, &fill, x, y,
                        static_cast<unsigned>(std::max(0, int{extents.xOff})),
                        static_cast<unsigned>(server.font->height));
        x11.XftColorFree(server.display, visual(), colormap(), &fill);
    }
    // The point is the top left of the text cell; Xft draws from the baseline.
    x11.XftDrawStringUtf8(context->window->draw, &server.black, server.font, x,
                          y + server.font->ascent, text, c);
    return TRUE;
}
