#include "shell/window_proc.h"

#include "shell/status_lines.h"
#include "shell/window_scale.h"
#include "tag/run_outcome.h"

namespace {

// Draws the status lines at the display's scale in the device context's colour, over the class
// background: at 96 dpi in its default font, at any other DPI in the font made for it.
void onPaint(HWND window)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    SetBkMode(paint.hdc, TRANSPARENT);
    HFONT font = scaledFont();
    HGDIOBJ defaultFont = font != nullptr ? SelectObject(paint.hdc, font) : nullptr;
    forEachStatusLine(runOutcome, [&paint](int x, int y, std::string_view text) {
        TextOutA(paint.hdc, scaled(x), scaled(y), text.data(), static_cast<int>(text.size()));
    });
    if (defaultFont != nullptr) {
        SelectObject(paint.hdc, defaultFont);
    }
    EndPaint(window, &paint);
}

} // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        releaseScaledFont();
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        onPaint(window);
        return 0;
    case WM_DPICHANGED:
        // The new DPI in both halves of wParam; lParam points to the suggested window rectangle.
        onDpiChanged(window, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
