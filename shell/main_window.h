// The main window as it is created: its styles, and its outer size on a display of 96 dpi.
#pragma once

#include "platform/win32.h"

inline constexpr DWORD mainWindowExStyle = WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
inline constexpr DWORD mainWindowStyle =
    WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
inline constexpr int mainWindowWidth = 250;
inline constexpr int mainWindowHeight = 120;
