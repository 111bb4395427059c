// Xlib, Xft and fontconfig, loaded only when a window is to be made: a run without a display
// neither pays for them nor needs them installed.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

// The calls the window layer makes, each through a pointer of its own type.
#define X11_LIBRARY_CALLS(CALL)                                                                    \
    CALL(XOpenDisplay)                                                                             \
    CALL(XCloseDisplay)                                                                            \
    CALL(XSetIOErrorHandler)                                                                       \
    CALL(XSetErrorHandler)                                                                         \
    CALL(XInternAtoms)                                                                             \
    CALL(XResourceManagerString)                                                                   \
    CALL(XrmInitialize)                                                                            \
    CALL(XrmGetStringDatabase)                                                                     \
    CALL(XrmGetResource)                                                                           \
    CALL(XrmDestroyDatabase)                                                                       \
    CALL(XCreateWindow)                                                                            \
    CALL(XDestroyWindow)                                                                           \
    CALL(XStoreName)                                                                               \
    CALL(XChangeProperty)                                                                          \
    CALL(XSetClassHint)                                                                            \
    CALL(XSetWMProtocols)                                                                          \
    CALL(XSetWMNormalHints)                                                                        \
    CALL(XSetWMHints)                                                                              \
    CALL(XMapWindow)                                                                               \
    CALL(XResizeWindow)                                                                            \
    CALL(XMoveWindow)                                                                              \
    CALL(XWithdrawWindow)                                                                          \
    CALL(XIconifyWindow)                                                                           \
    CALL(XSendEvent)                                                                               \
    CALL(XCreateFontCursor)                                                                        \
    CALL(XFreeCursor)                                                                              \
    CALL(XDefineCursor)                                                                            \
    CALL(XPending)                                                                                 \
    CALL(XNextEvent)                                                                               \
    CALL(XFlush)                                                                                   \
    CALL(XftFontMatch)                                                                             \
    CALL(XftFontOpenPattern)                                                                       \
    CALL(XftFontClose)                                                                             \
    CALL(XftColorAllocValue)                                                                       \
    CALL(XftColorFree)                                                                             \
    CALL(XftDrawCreate)                                                                            \
    CALL(XftDrawDestroy)                                                                           \
    CALL(XftDrawRect)                                                                              \
    CALL(XftDrawString32)                                                                          \
    CALL(XftTextExtents32)                                                                         \
    CALL(XftCharExists)                                                                            \
    CALL(FcNameParse)                                                                              \
    CALL(FcPatternDuplicate)                                                                       \
    CALL(FcPatternAddCharSet)                                                                      \
    CALL(FcPatternDestroy)                                                                         \
    CALL(FcCharSetCreate)                                                                          \
    CALL(FcCharSetAddChar)                                                                         \
    CALL(FcCharSetDestroy)                                                                         \
    CALL(FcUtf8ToUcs4)                                                                             \
    CALL(FcFini)

// Holds one pointer for each name in X11_LIBRARY_CALLS, typed as decltype(&::name), so a call
// through x11 is checked against the library's own declaration as a direct call would be. Every
// pointer starts null. loadX11Library fills them by dlsym, searching libX11, then libXft, then
// libfontconfig, and succeeds only when the number found equals the list's length. To use a
// further call, add one CALL line to the list: this struct, the count and the lookup all follow
// from it.
struct X11Library {
#define X11_LIBRARY_POINTER(name)                                                                  \
    decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    // Each CALL(name) of the list expands here to a member named after the call, so member names
    // and the looked-up symbol names cannot drift apart.
    X11_LIBRARY_CALLS(X11_LIBRARY_POINTER)
#undef X11_LIBRARY_POINTER
};

// The loaded calls; valid once loadX11Library has succeeded.
extern X11Library x11;

// Loads the libraries once; false when they or any of the calls cannot be had.
bool loadX11Library();
