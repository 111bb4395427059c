/*
 * Replaces the window procedure's user32 and gdi32 calls with versions that append each call and
 * its arguments to recordedCalls, so a test can compare the calls the procedure made. Handles are
 * the addresses of file-local ints: BeginPaint hands out one as the device context, and each
 * drawing call throws unless it gets that one back. CreateFontIndirectA returns the made font,
 * SelectObject swaps it with the default one, and both they and DeleteObject record the font by
 * name. The calls used only for sizing at creation throw, so reaching them fails the test.
 */
#include "support/recording_window_calls.h"

#include <stdexcept>
#include <string>

// Every recording call appends here; nothing in this file clears it.
std::vector<RecordedCall> recordedCalls;

namespace {

// Only the addresses of these three ints matter, as distinct handle values; their contents are
// never read.
int deviceContextToken;
int madeFontToken;
int defaultFontToken;

void expectRecordingContext(HDC hdc)
{
    if (hdc != recordingDeviceContext) {
        throw std::logic_error("painted on a device context that BeginPaint did not hand out");
    }
}

// Any handle other than the two fonts throws, so selecting or deleting an unknown object fails the
// test instead of recording something misleading.
std::string fontName(HGDIOBJ object)
{
    if (object == &madeFontToken) {
        return "made font";
    }
    if (object == &defaultFontToken) {
        return "default font";
    }
    throw std::logic_error("an object that is no font of the window's");
}

} // namespace

const HDC recordingDeviceContext = reinterpret_cast<HDC>(&deviceContextToken);
const HFONT recordingMadeFont = reinterpret_cast<HFONT>(&madeFontToken);

HDC WINAPI BeginPaint(HWND /*hWnd*/, LPPAINTSTRUCT lpPaint)
{
    recordedCalls.push_back({"BeginPaint"});
    *lpPaint = PAINTSTRUCT{recordingDeviceContext, FALSE, RECT{0, 0, 242, 93}, FALSE, FALSE, {}};
    return recordingDeviceContext;
}

BOOL WINAPI EndPaint(HWND /*hWnd*/, const PAINTSTRUCT* lpPaint)
{
    expectRecordingContext(lpPaint->hdc);
    recordedCalls.push_back({"EndPaint"});
    return TRUE;
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    expectRecordingContext(hdc);
    recordedCalls.push_back({"SetBkMode", mode});
    // OPAQUE is reported as the earlier mode every time, whatever was set before.
    return OPAQUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    expectRecordingContext(hdc);
    // Exactly c characters are copied, so the text need not end in a NUL: c of 3 on "abcdef"
    // records "abc".
    recordedCalls.push_back({"TextOutA", x, y, std::string(lpString, static_cast<std::size_t>(c))});
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode)
{
    recordedCalls.push_back({"PostQuitMessage", nExitCode});
}

LRESULT WINAPI DefWindowProcA(HWND /*hWnd*/, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    recordedCalls.push_back({"DefWindowProcA", Msg, static_cast<LONG_PTR>(wParam)});
    static_cast<void>(lParam);
    // The fixed 42 lets a test check that the procedure passes DefWindowProcA's result back
    // unchanged.
    return defaultProcedureResult;
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf)
{
    // Height and width fill the number slots; face name and weight share the text, such as "Face
    // 400".
    recordedCalls.push_back({"CreateFontIndirectA", lplf->lfHeight, lplf->lfWidth,
                             std::string(lplf->lfFaceName) + " " + std::to_string(lplf->lfWeight)});
    return recordingMadeFont;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    expectRecordingContext(hdc);
    recordedCalls.push_back({"SelectObject", 0, 0, fontName(h)});
    // The return is the other font, as if it had been selected before: selecting the made font
    // gives back the default, so the procedure can restore it.
    return h == &madeFontToken ? static_cast<HGDIOBJ>(&defaultFontToken) : &madeFontToken;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    recordedCalls.push_back({"DeleteObject", 0, 0, fontName(ho)});
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND /*hWnd*/, HWND /*hWndInsertAfter*/, int X, int Y, int cx, int cy,
                         UINT uFlags)
{
    recordedCalls.push_back(
        {"SetWindowPos", cx, cy,
         std::to_string(X) + "," + std::to_string(Y) + " flags " + std::to_string(uFlags)});
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND /*hWnd*/, const RECT* lpRect, BOOL bErase)
{
    // Only a whole-window invalidation, a null rectangle, is accepted.
    if (lpRect != nullptr) {
        throw std::logic_error("a part of the window invalidated");
    }
    recordedCalls.push_back({"InvalidateRect", bErase});
    return TRUE;
}

// What sizes the window when it is made: never asked by the window procedure.
HDC WINAPI GetDC(HWND /*hWnd*/)
{
    throw std::logic_error("GetDC from the window procedure");
}

int WINAPI ReleaseDC(HWND /*hWnd*/, HDC /*hDC*/)
{
    throw std::logic_error("ReleaseDC from the window procedure");
}

int WINAPI GetDeviceCaps(HDC /*hdc*/, int /*index*/)
{
    throw std::logic_error("GetDeviceCaps from the window procedure");
}

BOOL WINAPI AdjustWindowRectEx(LPRECT /*lpRect*/, DWORD /*dwStyle*/, BOOL /*bMenu*/,
                               DWORD /*dwExStyle*/)
{
    throw std::logic_error("AdjustWindowRectEx from the window procedure");
}
