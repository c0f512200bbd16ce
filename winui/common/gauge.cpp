/*
 * Turns a Windows progress bar into the program's gauge. The control itself holds the value in a
 * range of 0 to 100, while a subclass procedure paints it and answers accessibility queries.
 * SetGauge clamps and stores the value, then repaints at once. paintGauge reads the value back
 * through GaugeValue on each paint.
 */
#include "winui/common/gauge.h"

#include "winui/common/accessible.h"
#include "winui/common/controls.h"
#include "winui/common/dpi.h"

#include <commctrl.h>
#include <string>

namespace clipvane::winui {

namespace {

void paintGauge(HWND gauge, HDC dc)
{
    RECT area{};
    ::GetClientRect(gauge, &area);
    ::DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    const int value = GaugeValue(gauge);
    RECT filled = area;
    // Example: with an inside 200 pixels wide and a value of 37, the black part is 74 pixels wide
    // and the rest is white.
    filled.right = area.left + (area.right - area.left) * value / 100;
    RECT empty = area;
    empty.left = filled.right;
    ::FillRect(dc, &filled, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::FillRect(dc, &empty, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));

    // The value over the bar: white where it stands on black, black elsewhere.
    const std::wstring text = std::to_wstring(value) + L"%";
    HGDIOBJ oldFont = ::SelectObject(dc, ScaledFont(InterfaceFont(), DpiOf(gauge)));
    ::SetBkMode(dc, TRANSPARENT);
    // SaveDC and RestoreDC undo the first clip, so the second clip, on the white part, does not
    // intersect it. The text is drawn twice over the whole area, and each drawing shows only in
    // its own part.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, filled.left, filled.top, filled.right, filled.bottom);
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::DrawTextW(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::RestoreDC(dc, saved);
    ::IntersectClipRect(dc, empty.left, empty.top, empty.right, empty.bottom);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::DrawTextW(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, oldFont);
}

LRESULT CALLBACK gaugeProcedure(HWND gauge, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR /*id*/, DWORD_PTR /*data*/)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased. paintGauge covers the whole client area, so
        // nothing is erased first.
        return 1;
    case WM_GETOBJECT:
        return AnswerAccessibleObject(gauge, AccessibleRole::ProgressBar, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT painting{};
        HDC dc = ::BeginPaint(gauge, &painting);
        paintGauge(gauge, dc);
        ::EndPaint(gauge, &painting);
        return 0;
    }
    default:
        return ::DefSubclassProc(gauge, message, wParam, lParam);
    }
}

} // namespace

HWND AddGauge(HWND parent, int id, int left, int top, int width, int height,
              const std::string& name)
{
    // The gauge is made without a font; each paint selects the scaled interface font itself.
    HWND gauge = AddControl(parent, PROGRESS_CLASSW, name, PBS_SMOOTH, left, top, width, height, id,
                            nullptr);
    ::SendMessageW(gauge, PBM_SETRANGE32, 0, 100);
    ::SetWindowSubclass(gauge, gaugeProcedure, 1, 0);
    return gauge;
}

void SetGauge(HWND gauge, int value)
{
    // Example: -5 becomes 0 and 130 becomes 100.
    value = value < 0 ? 0 : value > 100 ? 100 : value;
    // The value is compared before it is sent, so repeating the current value neither moves the
    // bar nor repaints.
    if (value == GaugeValue(gauge))
        return;
    ::SendMessageW(gauge, PBM_SETPOS, static_cast<WPARAM>(value), 0);
    // Seen at once, even while the window thread is busy.
    ::InvalidateRect(gauge, nullptr, FALSE);
    ::UpdateWindow(gauge);
}

int GaugeValue(HWND gauge)
{
    return static_cast<int>(::SendMessageW(gauge, PBM_GETPOS, 0, 0));
}

} // namespace clipvane::winui
