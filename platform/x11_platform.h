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
struct Fonts;

// A device context: painting on one window (or none: the screen's, which only answers questions),
// with the settings the program may change.
struct DeviceContext {
    WindowState* window;
    int backgroundMode;
    Fonts* font; // the one selected; none: the default font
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
    bool placed = false; // by the program, not left to the window manager
    bool shown = false;
    bool needsPaint = false;
    bool needsErase = false;
    DeviceContext context{nullptr, OPAQUE, nullptr};
};

struct RegisteredClass {
    bool inUse = false;
    std::array<char, 257> name{}; // class names have at most 256 characters
    WNDCLASSA record{};
};

// A font (an HFONT points to one), and the fonts found for characters that it lacks.
struct Fonts {
    FcPattern* request = nullptr; // what the font was asked for by
    XftFont* standard = nullptr;  // none: a place for a font, free
    std::array<XftFont*, 8> standIns{};
    std::size_t standInCount = 0;
};

struct Connection {
    Display* display = nullptr;
    // The desktop's DPI, which the screen's device context reports: the program scales what it
    // draws by it, and so does the window's frame.
    UINT dpi = 96;
    Fonts defaultFont;                 // the device context's
    std::array<Fonts, 4> createdFonts; // by CreateFontIndirectA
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

// x11_window.cpp
HWND handleOf(WindowState* window);
WindowState* windowOf(HWND handle);   // nothing when it names no live window
WindowState* windowNeedingPaint();    // a shown window with its area to paint, or nothing
WindowState* windowWithId(Window id); // the live window of an X window, or nothing
void invalidate(WindowState& window); // to be erased and painted
// The client area's new size, from the program or the server: repainted as the class asks.
void resizeClientArea(WindowState& window, int width, int height);
void destroyWindow(WindowState& window); // after WM_DESTROY; the last one closes the display

// x11_paint.cpp
std::optional<XftColor> brushColour(HBRUSH brush); // the colour of a system colour brush
bool eraseBackground(HDC context); // with the class brush; false when the class has none

// x11_font.cpp
bool openFonts();  // the default font
void closeFonts(); // every font
// The Xft font to draw the character with: the font's own, or one found for it when the font
// lacks it.
XftFont* fontFor(Fonts& font, FcChar32 character);
