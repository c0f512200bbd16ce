#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace clipvane::winui {

// The window procedure of every class of ours.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One of the program's own windows (a top-level window or a control of ours):
// the one window procedure of every class registered here finds the object
// through the window's user data and hands it the message. Windows' own
// controls (edit fields, check boxes) are children made with AddControl.
class NativeWindow
{
public:
    NativeWindow() = default;
    virtual ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    HWND handle() const { return m_window; }
    void show();
    void hide();
    bool visible() const;

    // The name the layout gives this window (TForm1 ...), for tests.
    const char* layoutName() const { return m_layoutName; }

    // The DPI the window is shown at, and layout units at it.
    UINT dpi() const { return m_dpi; }
    int scaled(int units) const;
    // The frame of ours that holds `window` (itself, or one of its
    // controls'), or none.
    static NativeWindow* frameOf(HWND window);
    // A control of the frame, placed in layout units with `font` at the
    // layout's size (or none): laid out again when the DPI changes.
    void remember(HWND control, RECT units, HFONT font);
    // ... a label whose width follows its text.
    void rememberSizedToText(HWND label);

protected:
    // A top-level window of `clientWidth` x `clientHeight`, created hidden
    // and centred on the desktop, in the system's button-face colour unless
    // `background` says otherwise.
    void createFrame(const char* layoutName, const std::string& caption, DWORD style,
                     DWORD extendedStyle, int clientWidth, int clientHeight,
                     COLORREF background = CLR_INVALID);
    // A child window of ours at client coordinates of `parent`: in layout
    // units, or (`inPixels`) where its parent places it itself.
    void createChild(HWND parent, int id, int left, int top, int width, int height, DWORD style,
                     bool inPixels = false);
    // The window now shows at `dpi`: the frame takes `frame`, the controls
    // their places and fonts at it.
    void layOutAt(UINT dpi, const RECT& frame);

    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // What the common messages mean to each window.
    virtual void command(int /*id*/, int /*code*/, HWND /*control*/) {}
    // The close box, the system menu's Close, Alt+F4: true lets it close.
    virtual void closeRequested() {}
    virtual void paint(HDC /*dc*/) {}

    HBRUSH backgroundBrush() const { return m_brush; }

private:
    friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);

    struct Placed
    {
        HWND control;
        RECT units; // left, top, width, height
        HFONT font;
        bool sizedToText;
    };

    HWND m_window = nullptr;
    UINT m_dpi = 96;
    SIZE m_clientUnits{};
    DWORD m_style = 0;
    DWORD m_extendedStyle = 0;
    std::vector<Placed> m_placed;
    // The control that had the keyboard when the window last lost it.
    HWND m_lastFocus = nullptr;
    HBRUSH m_brush = nullptr;
    bool m_ownBrush = false;
    const char* m_layoutName = "";
};

// Whether `window` is a top-level window of this program's own classes (the
// message loop then gives it dialog-box keyboard handling: Tab, Enter, Esc).
bool IsProgramFrame(HWND window);

// Gets and handles one message; false once WM_QUIT has come (its exit code
// in `exitCode`).
bool PumpMessage(int& exitCode);

} // namespace clipvane::winui
