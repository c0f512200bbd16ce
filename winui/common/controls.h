#pragma once

#include <functional>
#include <string>
#include <windows.h>

// Windows' own controls as the program's windows use them, and the few
// facilities every window shares: fonts, message boxes, the shell.
namespace clipvane::winui {

// "MS Sans Serif" 8 points (11 pixels high), or bold, or `pixels` high.
HFONT InterfaceFont(bool bold = false, int pixels = 11);

// A child control of one of Windows' classes ("EDIT", "BUTTON", ...), at
// client coordinates in layout units, in `font` (at the layout's size), with
// UTF-8 `text`; scaled to the parent's DPI, and laid out again with its frame.
HWND AddControl(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style,
                int left, int top, int width, int height, int id, HFONT font,
                DWORD extendedStyle = 0);

// A drop-down list made `units` high when closed, at every DPI it is shown
// at; FitClosedHeight makes it so again (other controls: nothing).
void SetClosedHeight(HWND comboBox, int units);
void FitClosedHeight(HWND control);

std::string TextOf(HWND window);
void SetText(HWND window, const std::string& text);
// A label made as wide as its text in its font (its height stays).
void SizeToText(HWND label);

// The control's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND control);

// Moves the window so its frame's top-left corner is at left, top.
void MoveFrameTo(HWND window, int left, int top);
void CentreOnScreen(HWND window);
// Whether any part of the window's frame lies on a monitor.
bool ReachableOnAScreen(HWND window);

// The window the program's boxes belong to: the enabled, visible window of
// this thread in front, else none.
HWND BoxOwner();

// The program's message: the text, OK, no icon, the application title.
void ShowMessage(const std::string& text);
// The standard exception report: the period rule and a stop icon.
void ShowExceptionReport(const std::string& message);

// Tests read the boxes instead of facing them: each text and whether it
// carries the stop icon goes to `recorder` while one is set.
void SetMessageRecorderForTests(std::function<void(const std::string&, bool stopIcon)> recorder);

// Runs a handler; what it raises is shown as the exception report and the
// program goes on.
void Guarded(const std::function<void()>& handler) noexcept;

// The shell's default action on a document (SW_RESTORE, not checked).
void OpenDocument(const std::string& path);
// An address in the user's browser.
void OpenWebAddress(const std::string& address);
// A new message to `mailbox` in the user's mail program.
void OpenMailTo(const std::string& mailbox);
// Tests see what would have been opened instead.
void SetShellOpenerForTests(std::function<void(const std::string&)> opener);

// A bitmap of the program's resources by name; 32-bit ones come with their
// colours multiplied by their alpha, ready for AlphaBlend.
HBITMAP LoadPicture(const wchar_t* name);
// Draws `picture` at left, top (in pixels), at its size for `dpi`:
// blended when it has an alpha channel, or with the colour of its
// bottom-left pixel see-through when `transparent`.
void DrawPicture(HDC dc, HBITMAP picture, int left, int top, bool transparent = false,
                 UINT dpi = 96);

} // namespace clipvane::winui
