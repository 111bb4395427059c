#include "shell/window_proc.h"

#include "shell/status_lines.h"
#include "tag/run_outcome.h"

namespace {

// Draws the status lines in the device context's default font and colour, over the class
// background.
void onPaint(HWND window)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    SetBkMode(paint.hdc, TRANSPARENT);
    forEachStatusLine(runOutcome, [&paint](int x, int y, std::string_view text) {
        TextOutA(paint.hdc, x, y, text.data(), static_cast<int>(text.size()));
    });
    EndPaint(window, &paint);
}

} // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        onPaint(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
