// The connection to the X server: opened when the first window is made, closed with the last;
// and the desktop's DPI, read when it is opened.
#include "platform/x11_platform.h"

#include <array>
#include <cctype>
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

// The DPI that the desktop sets through the Xft.dpi resource (GNOME and KDE set 144 at 150% and
// 192 at 200%), read from the root window's resources as Xft reads it, to the nearest whole
// number. A value that is no number, or none a screen could have, counts as 96: no scaling. The
// screen's own physical size is not asked: servers and monitors often report it wrongly.
UINT desktopDpi()
{
    constexpr UINT standardDpi = 96;
    const char* resources = x11.XResourceManagerString(server.display);
    if (resources == nullptr) {
        return standardDpi;
    }
    x11.XrmInitialize();
    XrmDatabase database = x11.XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    UINT dpi = standardDpi;
    if (x11.XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
        value.addr != nullptr) {
        char* end = nullptr;
        const double read = std::strtod(value.addr, &end);
        while (end != value.addr && std::isspace(static_cast<unsigned char>(*end)) != 0) {
            ++end;
        }
        if (end != value.addr && *end == '\0' && read >= 48 && read <= 480) {
            // To the nearest whole number: read is positive (and libm, which the program does not
            // link, is not needed).
            dpi = static_cast<UINT>(read + 0.5); // NOLINT(bugprone-incorrect-roundings)
        }
    }
    x11.XrmDestroyDatabase(database);
    return dpi;
}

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

// The atoms that the layer names, in one round trip to the server.
void internAtoms()
{
    constexpr std::size_t count = 7;
    std::array<const char*, count> names{"WM_PROTOCOLS",
                                         "WM_DELETE_WINDOW",
                                         "_NET_WM_NAME",
                                         "_NET_WM_STATE",
                                         "_NET_WM_STATE_MAXIMIZED_VERT",
                                         "_NET_WM_STATE_MAXIMIZED_HORZ",
                                         "UTF8_STRING"};
    const std::array<Atom*, count> atoms{&server.wmProtocols,         &server.wmDeleteWindow,
                                         &server.netWmName,           &server.netWmState,
                                         &server.maximizedVertically, &server.maximizedHorizontally,
                                         &server.utf8String};
    std::array<Atom, count> interned{};
    x11.XInternAtoms(server.display, const_cast<char**>(names.data()), count, False,
                     interned.data());
    for (std::size_t i = 0; i < count; ++i) {
        *atoms[i] = interned[i];
    }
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
    server.dpi = desktopDpi();
    const XRenderColor black{0, 0, 0, 0xFFFF};
    if (!openFonts() ||
        !x11.XftColorAllocValue(server.display, visual(), colormap(), &black, &server.black)) {
        closeFonts();
        x11.XCloseDisplay(server.display);
        server = Connection{};
        return false;
    }
    internAtoms();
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
