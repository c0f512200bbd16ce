#pragma once

#include "winui/common/nativewindow.h"

#include <string>

namespace clipvane::winui {

// A flat push button with a picture. A click is told to the parent as
// WM_COMMAND with BN_CLICKED, as Windows' own buttons do. It is in the Tab
// order, shows its focus and is pressed with Space or Enter, and a screen
// reader hears a push button of its caption (or of `accessibleName` where
// the picture stands alone) that it can press.
class SpeedButton : public NativeWindow
{
public:
    enum class GlyphPlace
    {
        Left,
        Above,
        Alone,
    };

    // At `left`, `top`, ... in layout units, or (`inPixels`) where the
    // parent places it itself.
    void create(HWND parent, int id, const std::string& caption, int left, int top, int width,
                int height, HBITMAP glyph, GlyphPlace place, bool bold,
                const std::string& accessibleName = {}, bool inPixels = false);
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
