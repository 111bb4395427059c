// The user32 and gdi32 calls of the program on X11: one top-level X window per Win32 window, X
// events turned into window messages, text drawn with Xft.
#include "platform/win32.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    std::string name;
    WNDCLASSA record;
};

struct WindowState;

// A device context: painting on one window, with the settings the program may change.
struct DeviceContext {
    WindowState* window;
    int backgroundMode;
};

// What an HWND points to.
struct WindowState {
    Window id;
    WNDPROC procedure;
    UINT classStyle;
    std::optional<XftColor> background; // the class brush; none: no erasing
    Cursor cursor;
    XftDraw* draw;
    int width;  // of the client area
    int height; //
    bool shown = false;
    bool needsPaint = false;
    bool needsErase = false;
    DeviceContext context{this, OPAQUE};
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

std::vector<RegisteredClass> classes;
std::vector<std::unique_ptr<WindowState>> windows;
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

// The window behind a handle, or nothing when it names no live window.
WindowState* windowOf(HWND handle)
{
    const auto found = std::find_if(windows.begin(), windows.end(), [handle](const auto& window) {
        return handleOf(window.get()) == handle;
    });
    return found == windows.end() ? nullptr : found->get();
}

void closeDisplay()
{
    XftColorFree(server.display, visual(), colormap(), &server.black);
    XftFontClose(server.display, server.font);
    XCloseDisplay(server.display);
    FcFini(); // fontconfig's caches, which Xft filled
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
    if (!XftColorAllocValue(server.display, visual(), colormap(), &colour, &allocated)) {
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
    XftDrawDestroy(window.draw);
    if (window.background) {
        XftColorFree(server.display, visual(), colormap(), &*window.background);
    }
    XDestroyWindow(server.display, window.id);
    if (window.cursor != None) {
        XFreeCursor(server.display, window.cursor);
    }
    std::erase_if(windows, [&window](const auto& each) { return each.get() == &window; });
    if (windows.empty()) {
        closeDisplay();
    }
}

// The server went away, and every window with it: the program hears of it as of its window's
// destruction, and the process ends with the exit code it then posts. Xlib drops the requests
// that releasing the windows makes once the connection is lost.
int onConnectionLost(Display* /*display*/)
{
    while (!windows.empty()) {
        destroyWindow(*windows.back());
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
    XSetIOErrorHandler(onConnectionLost);
    XSetErrorHandler(ignoreRequestError);
    server.display = XOpenDisplay(nullptr);
    if (server.display == nullptr) {
        return false;
    }
    std::signal(SIGPIPE, SIG_IGN); // a lost server shows as an error, not as a signal
    // The device context's default font: one sans face whose line fits a 15-pixel step.
    server.font =
        XftFontOpenName(server.display, DefaultScreen(server.display), "sans-serif:pixelsize=12");
    const XRenderColor black{0, 0, 0, 0xFFFF};
    if (server.font == nullptr ||
        !XftColorAllocValue(server.display, visual(), colormap(), &black, &server.black)) {
        XCloseDisplay(server.display);
        server.display = nullptr;
        return false;
    }
    server.wmProtocols = XInternAtom(server.display, "WM_PROTOCOLS", False);
    server.wmDeleteWindow = XInternAtom(server.display, "WM_DELETE_WINDOW", False);
    server.netWmName = XInternAtom(server.display, "_NET_WM_NAME", False);
    server.netWmState = XInternAtom(server.display, "_NET_WM_STATE", False);
    server.maximizedVertically = XInternAtom(server.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    server.maximizedHorizontally =
        XInternAtom(server.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    server.utf8String = XInternAtom(server.display, "UTF8_STRING", False);
    return true;
}

void setInitialState(const WindowState& window, int state)
{
    XWMHints hints{};
    hints.flags = StateHint;
    hints.initial_state = state;
    XSetWMHints(server.display, window.id, &hints);
}

void maximize(const WindowState& window)
{
    if (!window.shown) {
        const std::array<Atom, 2> states{server.maximizedVertically, server.maximizedHorizontally};
        XChangeProperty(server.display, window.id, server.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), states.size());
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
    XSendEvent(server.display, DefaultRootWindow(server.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

// Turns an X event into a window message; false when it makes none.
bool translate(const XEvent& event, MSG& message)
{
    WindowState* window = nullptr;
    for (const auto& each : windows) {
        if (each->id == event.xany.window) {
            window = each.get();
        }
    }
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
    for (const auto& window : windows) {
        if (window->needsPaint && window->shown) {
            return window.get();
        }
    }
    return nullptr;
}

} // namespace

// ---- Classes and windows ----------------------------------------------------------------------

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
    for (const RegisteredClass& registered : classes) {
        if (registered.name == lpWndClass->lpszClassName) {
            return 0; // already registered
        }
    }
    classes.push_back({lpWndClass->lpszClassName, *lpWndClass});
    classes.back().record.lpszClassName = classes.back().name.c_str();
    return static_cast<ATOM>(0xC000 + classes.size());
}

HWND WINAPI CreateWindowExA(DWORD /*dwExStyle*/, LPCSTR lpClassName, LPCSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU /*hMenu*/, HINSTANCE /*hInstance*/, LPVOID /*lpParam*/)
{
    const auto registered = std::find_if(
        classes.begin(), classes.end(), [&](const auto& each) { return each.name == lpClassName; });
    if (registered == classes.end() || hWndParent != nullptr || !openDisplay()) {
        return nullptr;
    }
    const WNDCLASSA& windowClass = registered->record;
    auto window = std::make_unique<WindowState>();
    window->procedure = windowClass.lpfnWndProc;
    window->classStyle = windowClass.style;
    window->background = brushColour(windowClass.hbrBackground);
    window->width = std::max(1, nWidth - 2 * frameBorder);
    window->height = std::max(1, nHeight - 2 * frameBorder - captionHeight);
    window->cursor =
        windowClass.hCursor != nullptr ? XCreateFontCursor(server.display, XC_left_ptr) : None;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = window->background ? window->background->pixel : 0;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    attributes.cursor = window->cursor;
    const bool placed = X != CW_USEDEFAULT; // otherwise the window manager places it
    window->id =
        XCreateWindow(server.display, DefaultRootWindow(server.display), placed ? X : 0,
                      placed ? Y : 0, static_cast<unsigned>(window->width),
                      static_cast<unsigned>(window->height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWEventMask | CWCursor, &attributes);

    const std::string title = lpWindowName != nullptr ? lpWindowName : "";
    XStoreName(server.display, window->id, title.c_str());
    XChangeProperty(server.display, window->id, server.netWmName, server.utf8String, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.c_str()),
                    static_cast<int>(title.size()));
    std::string instanceName = program_invocation_short_name;
    XClassHint classHint{instanceName.data(), registered->name.data()};
    XSetClassHint(server.display, window->id, &classHint);
    XSetWMProtocols(server.display, window->id, &server.wmDeleteWindow, 1);
    XSizeHints sizeHints{};
    sizeHints.flags = PSize | (placed ? PPosition : 0);
    sizeHints.width = window->width;
    sizeHints.height = window->height;
    XSetWMNormalHints(server.display, window->id, &sizeHints);
    window->draw = XftDrawCreate(server.display, window->id, visual(), colormap());

    windows.push_back(std::move(window));
    HWND handle = handleOf(windows.back().get());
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
            XWithdrawWindow(server.display, window->id, DefaultScreen(server.display));
        }
        window->shown = false;
        return wasShown;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        // Nothing is painted while minimized: the first paint comes when the user restores it.
        if (window->shown) {
            XIconifyWindow(server.display, window->id, DefaultScreen(server.display));
        } else {
            setInitialState(*window, IconicState);
            XMapWindow(server.display, window->id);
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
    XMapWindow(server.display, window->id);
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

// ---- Messages ---------------------------------------------------------------------------------

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND /*hWnd*/, UINT /*wMsgFilterMin*/, UINT /*wMsgFilterMax*/)
{
    for (;;) {
        if (postedQuit) {
            *lpMsg = MSG{nullptr, WM_QUIT, *postedQuit, 0, 0, {}};
            postedQuit.reset();
            return FALSE;
        }
        const bool eventWaiting = server.display != nullptr && XPending(server.display) > 0;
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
        XNextEvent(server.display, &event);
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
        XftDrawRect(context->window->draw, &*window->background, 0, 0,
                    static_cast<unsigned>(window->width), static_cast<unsigned>(window->height));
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

// ---- Painting ---------------------------------------------------------------------------------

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
        XFlush(server.display);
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
        XftTextExtentsUtf8(server.display, server.font, text, c, &extents);
        const XRenderColor white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        XftColor fill;
        XftColorAllocValue(server.display, visual(), colormap(), &white, &fill);
        XftDrawRect(context->window->draw, &fill, x, y,
                    static_cast<unsigned>(std::max(0, int{extents.xOff})),
                    static_cast<unsigned>(server.font->height));
        XftColorFree(server.display, visual(), colormap(), &fill);
    }
    // The point is the top left of the text cell; Xft draws from the baseline.
    XftDrawStringUtf8(context->window->draw, &server.black, server.font, x, y + server.font->ascent,
                      text, c);
    return TRUE;
}
