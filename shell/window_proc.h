// The window procedure of the main window: paints the outcome and ends the run when the window
// goes.
#pragma once

#include "platform/win32.h"

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
