// The window at its display's scale. Windows gives zorv, which declares itself DPI-aware, the
// display's own pixels: at 96 dpi the window, its lines and the device context's default font are
// as they always were; at any other DPI the same window is drawn scaled by DPI / 96, with crisp
// text in a font of the same cell.
#pragma once

#include "platform/win32.h"

// Sizes the window, not yet shown, for its display's DPI, and makes the font for that DPI.
void scaleToDisplay(HWND window);

// WM_DPICHANGED: the window takes the rectangle that Windows suggests for the new DPI, and its
// font and lines are made anew for it.
void onDpiChanged(HWND window, UINT dpi, const RECT& suggested);

// A length given at 96 dpi, in the display's pixels.
int scaled(int pixels);

// The font to draw the lines in at the display's DPI; none at 96 dpi, where the device context's
// default font is the one.
HFONT scaledFont();

// Releases what scaling made: the font.
void releaseScaledFont();
