/*
 * Works out the DPI each window is shown at and converts layout sizes to it. The system DPI is
 * read from the screen once. The per-window DPI and the DPI-aware frame adjustment are looked up
 * in user32 where they exist, with fallbacks where they don't. Scaled fonts are made once per look
 * and kept in a map for the whole run.
 */
#include "winui/common/dpi.h"

#include <map>
#include <string>

namespace clipvane::winui {

namespace {

// Functions of newer Windows, looked up where they exist: the program
// starts on Windows 7 too.
template <typename Function> Function UserFunction(const char* name)
{
    // This only finds the user32 already loaded by the program. A function it lacks gives a null
    // pointer, which each caller tests before calling.
    HMODULE user = ::GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user, name)))
                : nullptr;
}

} // namespace

UINT SystemDpi()
{
    // This runs once, on the first call. A failed screen DC or a zero answer gives kLayoutDpi,
    // which is 96.
    static const UINT dpi = [] {
        HDC screen = ::GetDC(nullptr);
        const int pixels = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
        if (screen)
            ::ReleaseDC(nullptr, screen);
        return pixels > 0 ? static_cast<UINT>(pixels) : kLayoutDpi;
    }();
    return dpi;
}

UINT DpiOf(HWND window)
{
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto forWindow = UserFunction<GetDpiForWindow>("GetDpiForWindow");
    // A null window or a missing function gives 0, as does GetDpiForWindow when it fails, and 0
    // falls back to SystemDpi.
    const UINT dpi = forWindow && window ? forWindow(window) : 0;
    return dpi > 0 ? dpi : SystemDpi();
}

RECT FrameForClient(int clientWidth, int clientHeight, DWORD style, DWORD extendedStyle, UINT dpi)
{
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = UserFunction<AdjustForDpi>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, clientWidth, clientHeight};
    // Without the DPI-aware function, or when it fails, the frame is measured at the system's DPI
    // instead of at dpi.
    if (!adjust || !adjust(&frame, style, FALSE, extendedStyle, dpi))
        ::AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    return frame;
}

HFONT ScaledFont(HFONT font, UINT dpi)
{
    if (!font)
        return nullptr;
    LOGFONTW description{};
    if (::GetObjectW(font, sizeof description, &description) != sizeof description)
        return font;
    // At 96 the layout-size font is already right, so nothing is made or cached.
    if (dpi == kLayoutDpi)
        return font;
    // Example: an lfHeight of -11 at 120 DPI becomes MulDiv(-11, 120, 96), which is -14 (rounded
    // from -13.75).
    description.lfHeight = Scaled(description.lfHeight, dpi);
    description.lfWidth = Scaled(description.lfWidth, dpi);
    // Known by what it is, not by its handle: a font of the same look made
    // later shares it.
    std::wstring key(reinterpret_cast<const wchar_t*>(&description),
                     sizeof description / sizeof(wchar_t));
    // A failed CreateFontIndirectW leaves a null entry, which is tried again on the next call, and
    // the unscaled font is returned meanwhile.
    static std::map<std::wstring, HFONT> fonts;
    HFONT& scaled = fonts[key];
    if (!scaled)
        scaled = ::CreateFontIndirectW(&description);
    return scaled ? scaled : font;
}

} // namespace clipvane::winui
