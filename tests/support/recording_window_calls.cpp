#include "support/recording_window_calls.h"

#include <stdexcept>

std::vector<RecordedCall> recordedCalls;

namespace {

int deviceContextToken;

void expectRecordingContext(HDC hdc)
{
    if (hdc != recordingDeviceContext) {
        throw std::logic_error("painted on a device context that BeginPaint did not hand out");
    }
}

} // namespace

const HDC recordingDeviceContext = reinterpret_cast<HDC>(&deviceContextToken);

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
    return OPAQUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    expectRecordingContext(hdc);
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
    return defaultProcedureResult;
}
