/* The least that zorv's windowed run can cost on X11: what bench/floor.c does (the time
   formatted, written and flushed), then the same default font opened with Xlib and Xft, a window
   of the same client size mapped, and one line drawn whenever it is exposed, until it is closed
   as a window manager's close button does. Built with SCALE=2, it is what a desktop at 200%
   (Xft.dpi 192) asks of zorv: a font twice as large, in a window twice as wide and high. */
#include "floor.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <stdio.h>

#ifndef SCALE
#define SCALE 1
#endif

int main(void)
{
    char line[64];
    const size_t length = composeFloorLine(line);
    if (writeFloorTagFile(line, length) != 0) {
        return 1;
    }

    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    Visual *visual = DefaultVisual(display, screen);
    const Colormap colormap = DefaultColormap(display, screen);
    char fontName[64];
    snprintf(fontName, sizeof fontName, "sans-serif:pixelsize=%d", 12 * SCALE);
    XftFont *font = XftFontOpenName(display, screen, fontName);
    const XRenderColor black = {0, 0, 0, 0xFFFF};
    XftColor ink;
    if (font == NULL || !XftColorAllocValue(display, visual, colormap, &black, &ink)) {
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 242 * SCALE,
                                              93 * SCALE, 0, 0, 0xF0F0F0);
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
            XftDrawStringUtf8(draw, &ink, font, 10 * SCALE, 10 * SCALE + font->ascent,
                              (const FcChar8 *)line, (int)length - 2);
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
