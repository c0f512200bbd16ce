#pragma once

#include <windows.h>

// The program's windows are laid out in the units of a 96-DPI screen, as
// their layout was drawn, and shown at the DPI of the screen each one is on:
// places, sizes, fonts and pictures scaled, laid out again when a window
// moves to a screen of another DPI.
namespace clipvane::winui {

inline constexpr UINT kLayoutDpi = 96;

#ifndef WM_DPICHANGED
inline constexpr UINT WM_DPICHANGED = 0x02E0;
#endif

// The screen's DPI as the program started (the one Windows 7 and 8 know).
UINT SystemDpi();
// The DPI `window` is shown at: its screen's on Windows 10 and later, the
// system's before.
UINT DpiOf(HWND window);

// Layout units at `dpi`.
inline int Scaled(int units, UINT dpi)
{
    return ::MulDiv(units, static_cast<int>(dpi), static_cast<int>(kLayoutDpi));
}

// The frame that holds a client area of the given size at `dpi`.
RECT FrameForClient(int clientWidth, int clientHeight, DWORD style, DWORD extendedStyle, UINT dpi);

// `font` (made at the layout's size) at `dpi`; made once and kept for the
// whole run, as the windows live as long.
HFONT ScaledFont(HFONT font, UINT dpi);

} // namespace clipvane::winui
