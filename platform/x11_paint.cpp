// Painting on X11: the system colours, device contexts, BeginPaint and EndPaint, and text drawn
// with Xft, each character in a font that has it.
#include "platform/x11_platform.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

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

// The screen's device context: it draws nothing, and tells the desktop's DPI.
DeviceContext screenContext{nullptr, OPAQUE, nullptr};

Fonts& selectedFont(const DeviceContext& context)
{
    return context.font != nullptr ? *context.font : server.defaultFont;
}

// Characters that share a font, drawn in one go.
struct TextRun {
    XftFont* font = nullptr;
    std::array<FcChar32, 64> characters{};
    int length = 0;
};

// Draws the run with its left edge at x and the selected font's baseline at baseline, over a white
// cell in the opaque mode; returns its width.
int drawRun(const DeviceContext& context, const TextRun& run, int x, int baseline)
{
    XGlyphInfo extents;
    x11.XftTextExtents32(server.display, run.font, run.characters.data(), run.length, &extents);
    if (context.backgroundMode == OPAQUE) {
        // The default background colour of a device context is white.
        const XRenderColor white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        XftColor fill;
        x11.XftColorAllocValue(server.display, visual(), colormap(), &white, &fill);
        const XftFont* standard = selectedFont(context).standard;
        x11.XftDrawRect(context.window->draw, &fill, x, baseline - standard->ascent,
                        static_cast<unsigned>(std::max(0, int{extents.xOff})),
                        static_cast<unsigned>(standard->height));
        x11.XftColorFree(server.display, visual(), colormap(), &fill);
    }
    x11.XftDrawString32(context.window->draw, &server.black, run.font, x, baseline,
                        run.characters.data(), run.length);
    return extents.xOff;
}

} // namespace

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

bool eraseBackground(HDC context)
{
    const WindowState& window = *reinterpret_cast<const DeviceContext*>(context)->window;
    if (!window.background) {
        return false;
    }
    x11.XftDrawRect(window.draw, &*window.background, 0, 0, static_cast<unsigned>(window.width),
                    static_cast<unsigned>(window.height));
    return true;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    WindowState* window = windowOf(hWnd);
    if (window == nullptr) {
        return nullptr;
    }
    window->context.backgroundMode = OPAQUE;
    window->context.font = nullptr;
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

HDC WINAPI GetDC(HWND hWnd)
{
    if (hWnd == nullptr) {
        return reinterpret_cast<HDC>(&screenContext);
    }
    WindowState* window = windowOf(hWnd);
    return window != nullptr ? reinterpret_cast<HDC>(&window->context) : nullptr;
}

int WINAPI ReleaseDC(HWND /*hWnd*/, HDC hDC)
{
    return hDC != nullptr ? 1 : 0;
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    if (hdc == nullptr || (index != LOGPIXELSX && index != LOGPIXELSY)) {
        return 0;
    }
    return static_cast<int>(server.dpi);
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
    const auto& context = *reinterpret_cast<const DeviceContext*>(hdc);
    if (context.window == nullptr) {
        return FALSE; // the screen's
    }
    Fonts& font = selectedFont(context);
    // The point is the top left of the text cell; Xft draws from the baseline, which every font
    // found for a character shares with the selected one.
    const int baseline = y + font.standard->ascent;
    const auto* text = reinterpret_cast<const FcChar8*>(lpString);
    TextRun run;
    for (int at = 0; at < c;) {
        // The text is the locale's, UTF-8; a byte that starts no character shows as U+FFFD.
        FcChar32 character = 0;
        const int length = x11.FcUtf8ToUcs4(text + at, &character, c - at);
        if (length <= 0) {
            character = 0xFFFD;
        }
        at += std::max(length, 1);
        XftFont* drawn = fontFor(font, character);
        if (run.length == static_cast<int>(run.characters.size()) ||
            (run.length > 0 && drawn != run.font)) {
            x += drawRun(context, run, x, baseline);
            run.length = 0;
        }
        run.font = drawn;
        run.characters[static_cast<std::size_t>(run.length++)] = character;
    }
    if (run.length > 0) {
        drawRun(context, run, x, baseline);
    }
    return TRUE;
}
