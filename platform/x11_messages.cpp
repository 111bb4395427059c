// X events as window messages, and the message loop: GetMessageA, DispatchMessageA, the quit
// message and the default window procedure.
#include "platform/x11_platform.h"

std::optional<WPARAM> postedQuit;

namespace {

// Turns an X event into a window message; false when it makes none.
bool translate(const XEvent& event, MSG& message)
{
    WindowState* window = windowWithId(event.xany.window);
    if (window == nullptr) {
        return false;
    }
    switch (event.type) {
    case Expose:
        invalidate(*window); // becomes one WM_PAINT once no other event waits
        return false;
    case ConfigureNotify:
        resizeClientArea(*window, event.xconfigure.width, event.xconfigure.height);
        return false;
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

} // namespace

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
    case WM_ERASEBKGND:
        return eraseBackground(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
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
