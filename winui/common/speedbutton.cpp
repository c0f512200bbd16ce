/*
 * Draws and drives a custom push button on NativeWindow. create stores the caption, glyph,
 * placement and font and makes the child window. handleMessage keeps two flags: m_pressed while
 * the left button is held with the mouse captured, and m_hot while the pointer is over the button.
 * paint draws from those flags and from the enabled and focus states. Mouse release inside the
 * button, Space, Enter and BM_CLICK all lead to click(), which sends BN_CLICKED to the parent only
 * while the button is enabled.
 */
#include "winui/common/speedbutton.h"

#include "platform/windows/wide.h"
#include "winui/common/accessible.h"
#include "winui/common/controls.h"
#include "winui/common/dpi.h"

#include <windowsx.h>

namespace clipvane::winui {

void SpeedButton::create(HWND parent, int id, const std::string& caption, int left, int top,
                         int width, int height, HBITMAP glyph, GlyphPlace place, bool bold,
                         const std::string& accessibleName, bool inPixels)
{
    // Converted to wide text once here, so paint draws the caption without converting it each
    // time.
    m_caption = platform::windows::Wide(caption);
    m_glyph = glyph;
    m_place = place;
    m_font = InterfaceFont(bold);
    // The window must exist before SetWindowTextW: handle() is null until createChild has run.
    createChild(parent, id, left, top, width, height, WS_TABSTOP, inPixels);
    // The window's text is what a reader says; the caption is what is drawn.
    ::SetWindowTextW(
        handle(),
        platform::windows::Wide(accessibleName.empty() ? caption : accessibleName).c_str());
}

void SpeedButton::click()
{
    // A disabled button ignores clicks from every route, BM_CLICK and direct calls included.
    if (!::IsWindowEnabled(handle()))
        return;
    ::SendMessageW(::GetParent(handle()), WM_COMMAND,
                   MAKEWPARAM(::GetDlgCtrlID(handle()), BN_CLICKED),
                   reinterpret_cast<LPARAM>(handle()));
}

LRESULT SpeedButton::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Capturing the mouse sends the WM_LBUTTONUP here even when the pointer is released
        // outside the button. Invalidating without an erase avoids flicker, as paint covers the
        // whole client area.
        m_pressed = true;
        ::SetCapture(handle());
        ::InvalidateRect(handle(), nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE: {
        // TrackMouseEvent is asked for once each time the pointer enters; WM_MOUSELEAVE ends the
        // tracking and clears m_hot, so the next move sets it up again.
        if (!m_hot) {
            m_hot = true;
            TRACKMOUSEEVENT tracking{sizeof tracking, TME_LEAVE, handle(), 0};
            ::TrackMouseEvent(&tracking);
            ::InvalidateRect(handle(), nullptr, FALSE);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        m_hot = false;
        ::InvalidateRect(handle(), nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        // A release without a press that started here does nothing.
        if (!m_pressed)
            return 0;
        m_pressed = false;
        ::ReleaseCapture();
        ::InvalidateRect(handle(), nullptr, FALSE);
        RECT area{};
        ::GetClientRect(handle(), &area);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The coordinates are client ones, so releasing outside the button cancels the click:
        // pressing, then dragging off before letting go, sends nothing.
        if (::PtInRect(&area, at))
            click();
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Clears the press whenever capture is lost, whether to another window or through
        // ReleaseCapture above.
        m_pressed = false;
        ::InvalidateRect(handle(), nullptr, FALSE);
        return 0;
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ::InvalidateRect(handle(), nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: {
        // Enter presses the button that has the focus, not the window's
        // default one; Tab still moves on.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        // DLGC_WANTMESSAGE makes IsDialogMessageW hand this Enter to the button as WM_KEYDOWN
        // instead of pressing the frame's default button.
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
            return DLGC_BUTTON | DLGC_WANTMESSAGE;
        return DLGC_BUTTON;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE || wParam == VK_RETURN) {
            click();
            return 0;
        }
        return NativeWindow::handleMessage(message, wParam, lParam);
    case BM_CLICK: // a reader's press, or a program's
        click();
        return 0;
    case WM_GETOBJECT:
        return AnswerAccessibleObject(handle(), AccessibleRole::PushButton, wParam, lParam);
    case WM_ERASEBKGND:
        // Nothing is erased because paint fills the whole area with the gradient.
        return 1;
    default:
        return NativeWindow::handleMessage(message, wParam, lParam);
    }
}

void SpeedButton::paint(HDC dc)
{
    RECT area{};
    ::GetClientRect(handle(), &area);
    const UINT dpi = DpiOf(handle());
    const bool enabled = ::IsWindowEnabled(handle());
    // Both flags are needed: a press dragged off the button shows it raised again, just as
    // releasing there will not click.
    const bool down = m_pressed && m_hot;
    // The skin's blues: light at the top, deeper below; paler when hot,
    // darker while pressed, grey when it cannot be pressed.
    COLORREF top = RGB(0xf4, 0xf8, 0xfe), bottom = RGB(0xc6, 0xdc, 0xf6);
    if (!enabled)
        top = bottom = RGB(0xd9, 0xe2, 0xee);
    else if (down)
        top = RGB(0x9f, 0xbf, 0xe8);
    else if (m_hot)
        bottom = RGB(0xdb, 0xe9, 0xfb);
    // TRIVERTEX channels are 16-bit, so each 8-bit value is shifted up by 8: 0xf4 becomes 0xf400.
    TRIVERTEX corners[2] = {{area.left, area.top, static_cast<COLOR16>(GetRValue(top) << 8),
                             static_cast<COLOR16>(GetGValue(top) << 8),
                             static_cast<COLOR16>(GetBValue(top) << 8), 0},
                            {area.right, area.bottom, static_cast<COLOR16>(GetRValue(bottom) << 8),
                             static_cast<COLOR16>(GetGValue(bottom) << 8),
                             static_cast<COLOR16>(GetBValue(bottom) << 8), 0}};
    // One rectangle from vertex 0 at the top-left to vertex 1 at the bottom-right, shaded top to
    // bottom.
    GRADIENT_RECT span{0, 1};
    ::GradientFill(dc, corners, 2, &span, 1, GRADIENT_FILL_RECT_V);
    HPEN pen = ::CreatePen(PS_SOLID, 1, enabled ? RGB(0x13, 0x28, 0x5a) : RGB(0x8a, 0x97, 0xad));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    // The hollow brush makes RoundRect draw only the outline over the gradient. The old objects
    // are selected back before the pen is deleted, so it is not deleted while still selected.
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(dc, area.left, area.top, area.right, area.bottom, Scaled(6, dpi), Scaled(6, dpi));
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);

    HGDIOBJ oldFont = ::SelectObject(dc, ScaledFont(m_font, dpi));
    SIZE text{};
    ::GetTextExtentPoint32W(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &text);
    BITMAP glyph{};
    // With no glyph the zeroed BITMAP gives a width and height of 0, so the layout below leaves
    // room for the caption alone.
    if (m_glyph)
        ::GetObjectW(m_glyph, sizeof glyph, &glyph);
    glyph.bmWidth = Scaled(glyph.bmWidth, dpi);
    glyph.bmHeight = Scaled(glyph.bmHeight, dpi);
    const int shift = down ? Scaled(1, dpi) : 0;
    const int line = Scaled(2, dpi);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    int glyphLeft = 0, glyphTop = 0, textLeft = 0, textTop = 0;
    if (m_place == GlyphPlace::Above) {
        const int whole = glyph.bmHeight + line + text.cy;
        glyphLeft = (width - glyph.bmWidth) / 2;
        glyphTop = (height - whole) / 2;
        textLeft = (width - text.cx) / 2;
        textTop = glyphTop + glyph.bmHeight + line;
    } else {
        // Side by side, with a gap only when both glyph and caption exist: with width 75, glyph
        // 16, gap 4 and text 40, whole is 60, glyphLeft 7 and textLeft 27.
        const int gap = m_glyph && !m_caption.empty() ? Scaled(4, dpi) : 0;
        const int whole = glyph.bmWidth + gap + text.cx;
        glyphLeft = (width - whole) / 2;
        glyphTop = (height - glyph.bmHeight) / 2;
        textLeft = glyphLeft + glyph.bmWidth + gap;
        textTop = (height - text.cy) / 2;
    }
    // shift moves glyph and caption down and to the right while the button is held down with the
    // pointer over it.
    DrawPicture(dc, m_glyph, glyphLeft + shift, glyphTop + shift, false, dpi);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, enabled ? RGB(0, 0, 0) : RGB(0x7a, 0x86, 0x9a));
    ::TextOutW(dc, textLeft + shift, textTop + shift, m_caption.c_str(),
               static_cast<int>(m_caption.size()));
    ::SelectObject(dc, oldFont);
    // The focus rectangle is drawn inset, only while the button holds the keyboard; WM_SETFOCUS
    // and WM_KILLFOCUS repaint so that it appears and disappears.
    if (::GetFocus() == handle()) {
        RECT focus = area;
        ::InflateRect(&focus, -Scaled(3, dpi), -Scaled(3, dpi));
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::DrawFocusRect(dc, &focus);
    }
}

} // namespace clipvane::winui
