/*
 * Shared helpers for the Win32 windows: cached interface fonts, child controls created at
 * DPI-scaled sizes and remembered by their frame, closed heights of combo boxes, window text,
 * placing and centring, message boxes, shell opening and bitmaps with alpha. Message boxes and
 * shell opens go through two hooks set by the ForTests functions; when set, a hook receives the
 * text and no box is shown and nothing is started. Guarded runs a handler, turns any exception
 * into a stop-icon report, and swallows a failure of the report itself.
 */
#include "winui/common/controls.h"

#include "core/base/messagetext.h"
#include "platform/windows/wide.h"
#include "winui/common/dpi.h"
#include "winui/common/nativewindow.h"

#include <exception>
#include <shellapi.h>
#include <vector>

namespace clipvane::winui {

using platform::windows::Narrow;
using platform::windows::Wide;
using platform::windows::WidePath;

namespace {

// The closed height of a drop-down list, in layout units.
constexpr wchar_t kClosedHeight[] = L"ClipvaneClosedHeight";

std::function<void(const std::string&)> g_opener;
std::function<void(const std::string&, bool)> g_recorder;

void shellOpen(const std::wstring& file, const std::string& forTests)
{
    if (g_opener) {
        g_opener(forTests);
        return;
    }
    ::ShellExecuteW(BoxOwner(), nullptr, file.c_str(), L"", nullptr, SW_RESTORE);
}

void box(const std::string& text, UINT icon)
{
    if (g_recorder) {
        g_recorder(text, icon == MB_ICONSTOP);
        return;
    }
    ::MessageBoxW(BoxOwner(), Wide(text).c_str(), Wide(kApplicationTitle).c_str(),
                  MB_OK | icon | MB_SETFOREGROUND);
}

} // namespace

HFONT InterfaceFont(bool bold, int pixels)
{
    LOGFONTW description{};
    description.lfHeight = -pixels;
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    wcscpy(description.lfFaceName, L"MS Sans Serif");
    // One font of each kind for the whole run: windows live as long.
    static HFONT fonts[2][32] = {};
    // Weight picks the row and pixel size the column; a font is created the first time its slot is
    // asked for and kept for the run.
    const int size = pixels > 0 && pixels < 32 ? pixels : 11;
    HFONT& font = fonts[bold ? 1 : 0][size];
    if (!font)
        font = ::CreateFontIndirectW(&description);
    return font;
}

HWND AddControl(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style,
                int left, int top, int width, int height, int id, HFONT font, DWORD extendedStyle)
{
    // Positions and sizes come in layout units and are scaled to the parent's DPI, as is the font;
    // the frame keeps the unscaled rectangle and font.
    const UINT dpi = DpiOf(parent);
    HWND control = ::CreateWindowExW(
        extendedStyle, windowClass, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style,
        Scaled(left, dpi), Scaled(top, dpi), Scaled(width, dpi), Scaled(height, dpi), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (control && font)
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(ScaledFont(font, dpi)), FALSE);
    if (NativeWindow* frame = NativeWindow::frameOf(parent))
        frame->remember(control, {left, top, width, height}, font);
    return control;
}

void SetClosedHeight(HWND comboBox, int units)
{
    ::SetPropW(comboBox, kClosedHeight, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(units)));
    // The unit count is stored as a property on the box, so FitClosedHeight, here and on later
    // calls, needs only the window.
    FitClosedHeight(comboBox);
}

void FitClosedHeight(HWND control)
{
    const auto units =
        static_cast<int>(reinterpret_cast<INT_PTR>(::GetPropW(control, kClosedHeight)));
    // A combo box never given a height has no property, which reads as 0, so it is left alone.
    if (units <= 0)
        return;
    // The field within its edges (three pixels each at 96 DPI), then by
    // what the whole is off: the edges need not grow as the field does.
    const UINT dpi = DpiOf(control);
    const int closed = Scaled(units, dpi);
    ::SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), closed - Scaled(6, dpi));
    RECT now{};
    ::GetWindowRect(control, &now);
    const auto field = static_cast<int>(::SendMessageW(control, CB_GETITEMHEIGHT, -1, 0));
    // Example at 96 DPI with 21 units: the field is set to 21 - 6 = 15; if the box then measures
    // 23, the field becomes 15 + 21 - 23 = 13.
    if (now.bottom - now.top != closed && field > 0 && field + closed > now.bottom - now.top)
        ::SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                       field + closed - (now.bottom - now.top));
}

std::string TextOf(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(window, text.data(), length + 1);
    // A failing GetWindowTextW returns 0, so the text comes back empty rather than holding the
    // buffer's nulls.
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return Narrow(text);
}

void SetText(HWND window, const std::string& text)
{
    ::SetWindowTextW(window, Wide(text).c_str());
}

void SizeToText(HWND label)
{
    const std::wstring text = Wide(TextOf(label));
    HDC dc = ::GetDC(label);
    // The label's own font must be selected, or the DC's default font would measure a different
    // width.
    HGDIOBJ before =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, before);
    ::ReleaseDC(label, dc);
    // Only the width follows the text; the height stays as it is, and the frame records the
    // change.
    const RECT place = PlaceOf(label);
    ::SetWindowPos(label, nullptr, 0, 0, size.cx, place.bottom - place.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    if (NativeWindow* frame = NativeWindow::frameOf(label))
        frame->rememberSizedToText(label);
}

RECT PlaceOf(HWND control)
{
    RECT place{};
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

void MoveFrameTo(HWND window, int left, int top)
{
    ::SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOnScreen(HWND window)
{
    RECT frame{};
    ::GetWindowRect(window, &frame);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Example: a 1000-by-700 work area at the origin and a 400-by-300 frame put it at (300, 200);
    // the work area leaves out the taskbar.
    MoveFrameTo(window, work.left + (work.right - work.left - (frame.right - frame.left)) / 2,
                work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2);
}

bool ReachableOnAScreen(HWND window)
{
    RECT frame{};
    ::GetWindowRect(window, &frame);
    // MONITOR_DEFAULTTONULL gives nullptr for a frame touching no monitor, so false means the
    // window lies wholly off every screen.
    return ::MonitorFromRect(&frame, MONITOR_DEFAULTTONULL) != nullptr;
}

HWND BoxOwner()
{
    HWND active = ::GetActiveWindow();
    // Only a visible, enabled active window owns the box; otherwise it has no owner.
    if (active && ::IsWindowVisible(active) && ::IsWindowEnabled(active))
        return active;
    return nullptr;
}

void ShowMessage(const std::string& text)
{
    box(text, 0);
}

void ShowExceptionReport(const std::string& message)
{
    box(WithReportPeriod(message), MB_ICONSTOP);
}

void SetMessageRecorderForTests(std::function<void(const std::string&, bool stopIcon)> recorder)
{
    g_recorder = std::move(recorder);
}

void Guarded(const std::function<void()>& handler) noexcept
{
    // The inner catches report the error; the outer one keeps the noexcept promise, since an
    // escaping exception would end the program.
    try {
        try {
            handler();
        } catch (const std::exception& e) {
            ShowExceptionReport(e.what());
        } catch (...) {
            ShowExceptionReport("Unknown error");
        }
    } catch (...) {
        // Nothing more can be said when even the report fails.
    }
}

void OpenDocument(const std::string& path)
{
    shellOpen(WidePath(path), path);
}

void OpenWebAddress(const std::string& address)
{
    shellOpen(Wide(address), address);
}

void OpenMailTo(const std::string& mailbox)
{
    // The mailto: prefix has the shell open the mail handler; the test opener sees the same full
    // string.
    shellOpen(Wide("mailto:" + mailbox), "mailto:" + mailbox);
}

void SetShellOpenerForTests(std::function<void(const std::string&)> opener)
{
    g_opener = std::move(opener);
}

HBITMAP LoadPicture(const wchar_t* name)
{
    auto* picture = static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    DIBSECTION section{};
    // Only 32-bit pixel data is changed, and only when the section's bits can be reached.
    if (picture && ::GetObjectW(picture, sizeof section, &section) == sizeof section &&
        section.dsBm.bmBitsPixel == 32 && section.dsBm.bmBits) {
        auto* pixel = static_cast<BYTE*>(section.dsBm.bmBits);
        const std::size_t count =
            static_cast<std::size_t>(section.dsBm.bmWidth) *
            static_cast<std::size_t>(section.dsBm.bmHeight > 0 ? section.dsBm.bmHeight
                                                               : -section.dsBm.bmHeight);
        // Each colour channel is multiplied by alpha, as AlphaBlend with AC_SRC_ALPHA expects: 200
        // at alpha 128 becomes 200*128/255 = 100.
        for (std::size_t i = 0; i < count; ++i, pixel += 4)
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<BYTE>(pixel[c] * pixel[3] / 255);
    }
    return picture;
}

void DrawPicture(HDC dc, HBITMAP picture, int left, int top, bool transparent, UINT dpi)
{
    if (!picture)
        return;
    BITMAP shape{};
    ::GetObjectW(picture, sizeof shape, &shape);
    const int width = Scaled(shape.bmWidth, dpi);
    const int height = Scaled(shape.bmHeight, dpi);
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ before = ::SelectObject(source, picture);
    if (shape.bmBitsPixel == 32) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ::AlphaBlend(dc, left, top, width, height, source, 0, 0, shape.bmWidth, shape.bmHeight,
                     blend);
    } else if (transparent) {
        // The bottom-left pixel decides the see-through colour; the picture is selected into
        // source, so GetPixel reads from it.
        const COLORREF seeThrough = ::GetPixel(source, 0, shape.bmHeight - 1);
        ::TransparentBlt(dc, left, top, width, height, source, 0, 0, shape.bmWidth, shape.bmHeight,
                         seeThrough);
    } else {
        // Enlarged smoothly, not as blocks of pixels.
        const int mode = ::SetStretchBltMode(dc, HALFTONE);
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::StretchBlt(dc, left, top, width, height, source, 0, 0, shape.bmWidth, shape.bmHeight,
                     SRCCOPY);
        ::SetStretchBltMode(dc, mode);
    }
    ::SelectObject(source, before);
    ::DeleteDC(source);
}

} // namespace clipvane::winui
