#pragma once

#include "winui/common/nativewindow.h"

#include <string>

namespace clipvane::winui {

// A flat push button with a picture, worked with the mouse only: it never
// takes the keyboard focus. A click is told to the parent as WM_COMMAND
// with BN_CLICKED, as Windows' own buttons do.
class SpeedButton : public NativeWindow
{
public:
    enum class GlyphPlace
    {
        Left,
        Above,
        Alone,
    };

    void create(HWND parent, int id, const std::string& caption, int left, int top, int width,
                int height, HBITMAP glyph, GlyphPlace place, bool bold);
    // Clicks it as the mouse would (tests, and keyboard-less callers).
    void click();

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paint(HDC dc) override;

private:
    std::wstring m_caption;
    HBITMAP m_glyph = nullptr;
    GlyphPlace m_place = GlyphPlace::Left;
    HFONT m_font = nullptr;
    bool m_pressed = false;
    bool m_hot = false;
};

} // namespace clipvane::winui
