#include "shell/window_scale.h"

#include "shell/main_window.h"

#include <cstring>

namespace {

constexpr UINT standardDpi = 96;

// The device context's default font at 96 dpi, Windows' System font: a cell 16 pixels high, in
// bold. Scaled, the lines are drawn in Tahoma, which every Windows since XP has, and Wine too: a
// sans face whose bold letters run as wide as the System font's in the same cell.
constexpr int defaultFontHeight = 16;
constexpr char scalableFace[] = "Tahoma";

struct DisplayScale {
    UINT dpi = standardDpi;
    HFONT font = nullptr; // none at 96 dpi
};

DisplayScale displayScale;

// A length given at 96 dpi, at the DPI.
int scaledTo(int pixels, UINT dpi)
{
    return MulDiv(pixels, static_cast<int>(dpi), standardDpi);
}

// A call of user32 that older Windows lack, found when it is needed: imported, it would keep the
// program from starting there. Nothing when this Windows lacks it. The detour through void (*)()
// gives the address found its type.
template <typename Call> Call newerUser32Call(const char* name)
{
    const FARPROC found = GetProcAddress(GetModuleHandleA("user32.dll"), name);
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

// The screen's DPI: the system's, which Windows before 10 gives every display.
UINT systemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : standardDpi;
}

// The DPI of the display that the window is on: Windows 10 1607 and later can say; before them,
// the system's.
UINT windowDpi(HWND window)
{
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    const auto getDpiForWindow = newerUser32Call<GetDpiForWindowCall>("GetDpiForWindow");
    const UINT dpi = getDpiForWindow != nullptr ? getDpiForWindow(window) : systemDpi();
    return dpi != 0 ? dpi : standardDpi;
}

struct Size {
    int width;
    int height;
};

// The main window's frame at the DPI: as Windows draws it there, where user32 can say (Windows 10
// 1607 and later); before that, the frame at the system's DPI, scaled.
Size frameAt(UINT dpi)
{
    using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    const auto adjustForDpi =
        newerUser32Call<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, 0, 0};
    if (adjustForDpi != nullptr) {
        adjustForDpi(&outer, mainWindowStyle, FALSE, mainWindowExStyle, dpi);
        return {outer.right - outer.left, outer.bottom - outer.top};
    }
    AdjustWindowRectEx(&outer, mainWindowStyle, FALSE, mainWindowExStyle);
    const auto system = static_cast<int>(systemDpi());
    return {MulDiv(outer.right - outer.left, static_cast<int>(dpi), system),
            MulDiv(outer.bottom - outer.top, static_cast<int>(dpi), system)};
}

// The window's outer size at the DPI: the client area of the window at 96 dpi, scaled, in the
// frame drawn at that DPI.
Size outerSizeAt(UINT dpi)
{
    const Size standardFrame = frameAt(standardDpi);
    const Size frame = frameAt(dpi);
    return {scaledTo(mainWindowWidth - standardFrame.width, dpi) + frame.width,
            scaledTo(mainWindowHeight - standardFrame.height, dpi) + frame.height};
}

// A font whose cell is the default font's at 96 dpi, scaled, of the same weight, drawn smooth as
// the system draws text.
HFONT createScaledFont(UINT dpi)
{
    LOGFONTA font{};
    font.lfHeight = scaledTo(defaultFontHeight, dpi); // positive: the cell's height
    font.lfWeight = FW_BOLD;
    font.lfCharSet = DEFAULT_CHARSET; // the system's code page, as the default font's
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    std::memcpy(font.lfFaceName, scalableFace, sizeof scalableFace);
    return CreateFontIndirectA(&font);
}

void useDpi(UINT dpi)
{
    releaseScaledFont();
    displayScale.dpi = dpi;
    if (dpi != standardDpi) {
        displayScale.font = createScaledFont(dpi);
    }
}

} // namespace

void scaleToDisplay(HWND window)
{
    const UINT dpi = windowDpi(window);
    if (dpi == standardDpi) {
        return;
    }
    useDpi(dpi);
    const Size outer = outerSizeAt(dpi);
    SetWindowPos(window, nullptr, 0, 0, outer.width, outer.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void onDpiChanged(HWND window, UINT dpi, const RECT& suggested)
{
    useDpi(dpi);
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, TRUE); // the lines anew, even where the size stays
}

int scaled(int pixels)
{
    return scaledTo(pixels, displayScale.dpi);
}

HFONT scaledFont()
{
    return displayScale.font;
}

void releaseScaledFont()
{
    if (displayScale.font != nullptr) {
        DeleteObject(displayScale.font);
        displayScale.font = nullptr;
    }
}
