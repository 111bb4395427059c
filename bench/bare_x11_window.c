/* The least that zorv's windowed run can cost on X11: what bench/floor.c does (the time
   formatted, written and flushed), then the same default font opened with Xlib and Xft, a window
   of the same client size mapped, and one line drawn whenever it is exposed, until it is closed
   as a window manager's close button does. */
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <time.h>
#include <unistd.h>

int main(void)
{
    setlocale(LC_TIME, "");
    const char *timeFormat = nl_langinfo(T_FMT);
    (void)timeFormat;

    const time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    char line[64];
    size_t length = strftime(line, sizeof line - 2, "[date] %Y/%m/%d %H:%M:%S", &local);
    line[length] = '\r';
    line[length + 1] = '\n';
    const int file = open("tag.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0 || write(file, line, length + 2) != (ssize_t)(length + 2) || fsync(file) != 0 ||
        close(file) != 0) {
        return 1;
    }

    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    Visual *visual = DefaultVisual(display, screen);
    const Colormap colormap = DefaultColormap(display, screen);
    XftFont *font = XftFontOpenName(display, screen, "sans-serif:pixelsize=12");
    const XRenderColor black = {0, 0, 0, 0xFFFF};
    XftColor ink;
    if (font == NULL || !XftColorAllocValue(display, visual, colormap, &black, &ink)) {
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 242, 93,
                                              0, 0, 0xF0F0F0);
    XStoreName(display, window, "bare");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, ExposureMask);
    XftDraw *draw = XftDrawCreate(display, window, visual, colormap);
    XMapWindow(display, window);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose) {
            XftDrawStringUtf8(draw, &ink, font, 10, 10 + font->ascent, (const FcChar8 *)line,
                              (int)length);
        } else if (event.type == ClientMessage &&
                   (Atom)event.xclient.data.l[0] == deleteWindow) {
            break;
        }
    }
    XftDrawDestroy(draw);
    XftColorFree(display, visual, colormap, &ink);
    XftFontClose(display, font);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
