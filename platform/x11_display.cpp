// The connection to the X server: opened when the first window is made, closed with the last.
#include "platform/x11_platform.h"

#include <csignal>
#include <cstdlib>

Connection server;

Visual* visual()
{
    return DefaultVisual(server.display, DefaultScreen(server.display));
}

Colormap colormap()
{
    return DefaultColormap(server.display, DefaultScreen(server.display));
}

namespace {

// The server went away, and every window with it: the program hears of it as of its window's
// destruction, and the process ends with the exit code it then posts. Xlib drops the requests
// that releasing the windows makes once the connection is lost.
int onConnectionLost(Display* /*display*/)
{
    for (WindowState& window : windows) {
        if (window.alive) {
            destroyWindow(window);
        }
    }
    std::exit(static_cast<int>(postedQuit.value_or(0)));
}

// Requests that fail (a window already gone, say) are not the program's concern.
int ignoreRequestError(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

Atom atom(const char* name)
{
    return x11.XInternAtom(server.display, name, False);
}

} // namespace

bool openDisplay()
{
    if (server.display != nullptr) {
        return true;
    }
    // Without a display there is nothing to load the window system for.
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == '\0' || !loadX11Library()) {
        return false;
    }
    x11.XSetIOErrorHandler(onConnectionLost);
    x11.XSetErrorHandler(ignoreRequestError);
    server.display = x11.XOpenDisplay(nullptr);
    if (server.display == nullptr) {
        return false;
    }
    std::signal(SIGPIPE, SIG_IGN); // a lost server shows as an error, not as a signal
    const XRenderColor black{0, 0, 0, 0xFFFF};
    if (!openFonts() ||
        !x11.XftColorAllocValue(server.display, visual(), colormap(), &black, &server.black)) {
        closeFonts();
        x11.XCloseDisplay(server.display);
        server = Connection{};
        return false;
    }
    server.wmProtocols = atom("WM_PROTOCOLS");
    server.wmDeleteWindow = atom("WM_DELETE_WINDOW");
    server.netWmName = atom("_NET_WM_NAME");
    server.netWmState = atom("_NET_WM_STATE");
    server.maximizedVertically = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    server.maximizedHorizontally = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    server.utf8String = atom("UTF8_STRING");
    return true;
}

void closeDisplay()
{
    x11.XftColorFree(server.display, visual(), colormap(), &server.black);
    closeFonts();
    x11.XCloseDisplay(server.display);
    x11.FcFini(); // fontconfig's caches, which Xft filled
    server = Connection{};
}
