// What the X11 side of the layer shares between its rooms: x11_display.cpp (the connection),
// x11_window.cpp (classes, windows and their show states), x11_messages.cpp (X events as window
// messages, and the message loop), x11_paint.cpp (painting and text) and x11_font.cpp (the
// device context's font and the fonts that stand in for it).
#pragma once

#include "platform/win32.h"
#include "platform/x11_library.h"

#include <array>
#include <cstddef>
#include <optional>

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
    bool classCursor = false; // the class names one: it is made when the window is first shown
    Cursor cursor = None;
    XftDraw* draw = nullptr;
    int width = 0; // of the client area, in the server's pixels
    int height = 0;
    bool shown = false;
    bool needsPaint = false;
    bool needsErase = false;
    DeviceContext context{nullptr, OPAQUE};
};

struct RegisteredClass {
    bool inUse = false;
    std::array<char, 257> name{}; // class names have at most 256 characters
    WNDCLASSA record{};
};

// The device context's default font, and the fonts found for characters that it lacks.
struct Fonts {
    FcPattern* request = nullptr; // what the default font was asked for by
    XftFont* standard = nullptr;
    std::array<XftFont*, 8> standIns{};
    std::size_t standInCount = 0;
};

struct Connection {
    Display* display = nullptr;
    // The desktop's scale: what the program asks for in pixels is this many of the server's, as
    // Windows shows a program that declares no DPI awareness.
    double scale = 1;
    Fonts fonts;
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
extern std::array<RegisteredClass, 4> classes;
extern std::array<WindowState, 4> windows;
extern Connection server;
extern std::optional<WPARAM> postedQuit; // by PostQuitMessage, for the message loop

// x11_display.cpp
bool openDisplay();
void closeDisplay();
Visual* visual();
Colormap colormap();
int scaled(int programPixels);  // in the server's pixels
int unscaled(int serverPixels); // in the program's pixels

// x11_window.cpp
HWND handleOf(WindowState* window);
WindowState* windowOf(HWND handle);      // nothing when it names no live window
WindowState* windowNeedingPaint();       // a shown window with its area to paint, or nothing
WindowState* windowWithId(Window id);    // the live window of an X window, or nothing
void invalidate(WindowState& window);    // to be erased and painted
void destroyWindow(WindowState& window); // after WM_DESTROY; the last one closes the display

// x11_paint.cpp
std::optional<XftColor> brushColour(HBRUSH brush); // the colour of a system colour brush
bool eraseBackground(HDC context); // with the class brush; false when the class has none

// x11_font.cpp
bool openFonts();
void closeFonts();
// The font to draw the character with: the default font, or one found for it when the default
// font lacks it.
XftFont* fontFor(FcChar32 character);
