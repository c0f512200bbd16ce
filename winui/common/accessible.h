#pragma once

#include <windows.h>

namespace clipvane::winui {

// What a control of ours is to a screen reader. The rest (its name, value
// and state) is read from the control itself each time it is asked.
enum class AccessibleRole
{
    PushButton,  // named by its window text; pressed by its default action
    ProgressBar, // named by its window text, else the label before it; its value the percent
};

// The answer to WM_GETOBJECT for a control whose look is our own drawing:
// for its client area, an accessible object of that role; else what
// Windows answers for any window.
LRESULT AnswerAccessibleObject(HWND control, AccessibleRole role, WPARAM wParam, LPARAM lParam);

} // namespace clipvane::winui
