/*
 * Gives the program's own windows a C++ object each: one window procedure serves both classes
 * registered here, the frame class and the child class, and binds each HWND to its NativeWindow
 * through GWLP_USERDATA from WM_NCCREATE until WM_NCDESTROY. createFrame and createChild pass
 * `this` as the creation parameter, which is what makes that binding happen. A frame records its
 * layout-unit controls through remember, and layOutAt moves and rescales the frame and those
 * controls when its DPI changes. PumpMessage runs one step of the message loop and gives frames of
 * the program's class dialog-style keyboard handling.
 */
#include "winui/common/nativewindow.h"

#include "platform/windows/wide.h"
#include "winui/common/controls.h"
#include "winui/common/dpi.h"

namespace clipvane::winui {

using platform::windows::Wide;

namespace {

constexpr wchar_t kFrameClass[] = L"ClipvaneFrame";
constexpr wchar_t kChildClass[] = L"ClipvaneControl";

// Stays 0 until the frame class is registered; IsProgramFrame compares class atoms against it, so
// while it is 0 no window counts as a frame.
ATOM g_frameAtom = 0;

void registerClasses()
{
    // The function-local static runs the registration once per process, however many windows are
    // made; a second RegisterClassExW with the same name would fail. The child class reuses the
    // frame's settings, minus the icon.
    static const bool registered = [] {
        WNDCLASSEXW kind{};
        kind.cbSize = sizeof kind;
        kind.lpfnWndProc = WindowProcedure;
        kind.hInstance = ::GetModuleHandleW(nullptr);
        kind.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        kind.hIcon = ::LoadIconW(kind.hInstance, MAKEINTRESOURCEW(1));
        kind.lpszClassName = kFrameClass;
        g_frameAtom = ::RegisterClassExW(&kind);
        kind.hIcon = nullptr;
        kind.lpszClassName = kChildClass;
        // If a registration fails, CreateWindowExW with that class makes no window, WM_NCCREATE
        // never arrives, and m_window stays null.
        return g_frameAtom != 0 && ::RegisterClassExW(&kind) != 0;
    }();
    (void)registered;
}

} // namespace

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE is the first message that carries lpCreateParams, the `this` given to
    // CreateWindowExW; binding here means the object gets every later message. Any message before
    // it finds no user data and goes to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<NativeWindow*>(created->lpCreateParams);
        // Set here rather than from CreateWindowExW's return value, which createFrame and
        // createChild discard: handlers running during creation, and the code after
        // CreateWindowExW, rely on this assignment.
        self->m_window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<NativeWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // On the last message the binding is removed and m_window nulled, so nothing later reaches the
    // object and its destructor does not destroy the window a second time.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->m_window = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    // Every handler of every window of ours runs inside this one guard:
    // nothing it raises crosses into Windows' own code.
    LRESULT result = 0;
    // result starts at 0, so if the handler does not finish the message is answered with 0.
    Guarded([&] { result = self->handleMessage(message, wParam, lParam); });
    return result;
}

// User data is cleared before DestroyWindow: the destroy messages then go to DefWindowProcW, not
// to a virtual handleMessage whose derived part has already been destroyed. Only a brush made by
// CreateSolidBrush is deleted; the system colour brush is not ours.
NativeWindow::~NativeWindow()
{
    if (m_window) {
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        ::DestroyWindow(m_window);
    }
    if (m_ownBrush)
        ::DeleteObject(m_brush);
}

void NativeWindow::show()
{
    ::ShowWindow(m_window, SW_SHOW);
    ::SetForegroundWindow(m_window);
}

void NativeWindow::hide()
{
    ::ShowWindow(m_window, SW_HIDE);
}

bool NativeWindow::visible() const
{
    // False for an object whose window was never made or is already gone, without asking Windows
    // about a null handle.
    return m_window && ::IsWindowVisible(m_window);
}

void NativeWindow::createFrame(const char* layoutName, const std::string& caption, DWORD style,
                               DWORD extendedStyle, int clientWidth, int clientHeight,
                               COLORREF background)
{
    registerClasses();
    m_layoutName = layoutName;
    // CLR_INVALID is the default, meaning no colour was given.
    if (background == CLR_INVALID) {
        m_brush = ::GetSysColorBrush(COLOR_BTNFACE);
    } else {
        m_brush = ::CreateSolidBrush(background);
        m_ownBrush = true;
    }
    // The frame is first sized at the system DPI; the DPI of the screen it actually lands on is
    // only known once the window exists.
    m_dpi = SystemDpi();
    m_clientUnits = {clientWidth, clientHeight};
    m_style = style;
    m_extendedStyle = extendedStyle;
    RECT frame =
        FrameForClient(scaled(clientWidth), scaled(clientHeight), style, extendedStyle, m_dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the desktop's work area, as every window first appears.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centring within the work area: with a work area 1920 wide starting at 0 and a frame 600
    // wide, left = (1920 - 600) / 2 = 660. A frame wider than the work area gets a left edge
    // before work.left.
    const int left = work.left + (work.right - work.left - width) / 2;
    const int top = work.top + (work.bottom - work.top - height) / 2;
    ::CreateWindowExW(extendedStyle, kFrameClass, Wide(caption).c_str(), style, left, top, width,
                      height, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    // Made on a screen of another DPI than the system's: sized for it.
    if (const UINT shown = DpiOf(m_window); m_window && shown != m_dpi) {
        // The window is resized for its real DPI but keeps the top-left corner it was given: if it
        // sits at (660, 300), the rectangle recomputed at `shown` is moved so that its left and
        // top are 660 and 300 again.
        RECT now{};
        ::GetWindowRect(m_window, &now);
        m_dpi = shown;
        RECT sized =
            FrameForClient(scaled(clientWidth), scaled(clientHeight), style, extendedStyle, shown);
        ::OffsetRect(&sized, now.left - sized.left, now.top - sized.top);
        layOutAt(shown, sized);
    }
}

void NativeWindow::createChild(HWND parent, int id, int left, int top, int width, int height,
                               DWORD style, bool inPixels)
{
    registerClasses();
    // Layout-unit children are scaled to the parent's present DPI; `inPixels` children use
    // kLayoutDpi instead, because their parent places them itself.
    const UINT dpi = inPixels ? kLayoutDpi : DpiOf(parent);
    ::CreateWindowExW(0, kChildClass, L"", WS_CHILD | WS_VISIBLE | style, Scaled(left, dpi),
                      Scaled(top, dpi), Scaled(width, dpi), Scaled(height, dpi), parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                      ::GetModuleHandleW(nullptr), this);
    // Only layout-unit children are recorded with their frame, so that layOutAt moves them on a
    // DPI change; the null font means layOutAt sends them no WM_SETFONT, as they draw their own
    // text.
    if (NativeWindow* frame = frameOf(parent); frame && !inPixels && m_window)
        frame->remember(m_window, {left, top, width, height}, nullptr);
}

int NativeWindow::scaled(int units) const
{
    return Scaled(units, m_dpi);
}

NativeWindow* NativeWindow::frameOf(HWND window)
{
    // GA_ROOT climbs from a control to its top-level window. The class check keeps the user data
    // of any window not of the frame class from being read as a NativeWindow.
    HWND root = window ? ::GetAncestor(window, GA_ROOT) : nullptr;
    if (!IsProgramFrame(root))
        return nullptr;
    return reinterpret_cast<NativeWindow*>(::GetWindowLongPtrW(root, GWLP_USERDATA));
}

void NativeWindow::remember(HWND control, RECT units, HFONT font)
{
    // A null control, a window that could not be made, is not recorded.
    if (control)
        m_placed.push_back({control, units, font, false});
}

void NativeWindow::rememberSizedToText(HWND label)
{
    // Every entry for that label is marked; a label that was never remembered is left as it is.
    for (Placed& placed : m_placed)
        if (placed.control == label)
            placed.sizedToText = true;
}

// m_dpi changes first because scaled() reads it for every control. The frame is moved and sized to
// `frame`, then each recorded control is placed again; controls destroyed since stay in the list
// but are skipped.
void NativeWindow::layOutAt(UINT dpi, const RECT& frame)
{
    m_dpi = dpi;
    ::SetWindowPos(m_window, nullptr, frame.left, frame.top, frame.right - frame.left,
                   frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    for (const Placed& placed : m_placed) {
        if (!::IsWindow(placed.control))
            continue;
        if (placed.font)
            ::SendMessageW(placed.control, WM_SETFONT,
                           reinterpret_cast<WPARAM>(ScaledFont(placed.font, dpi)), FALSE);
        // The units hold left, top, width, height, so the last two go to SetWindowPos as a size,
        // not as a right and bottom edge.
        const RECT& u = placed.units;
        ::SetWindowPos(placed.control, nullptr, scaled(u.left), scaled(u.top), scaled(u.right),
                       scaled(u.bottom), SWP_NOZORDER | SWP_NOACTIVATE);
        FitClosedHeight(placed.control);
        // Runs after the new font is set, since the width of a label sized to its text follows
        // that font.
        if (placed.sizedToText)
            SizeToText(placed.control);
    }
    ::RedrawWindow(m_window, nullptr, nullptr,
                   RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

LRESULT NativeWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    // Returning 0 without DefWindowProcW means the window is not destroyed here; closeRequested
    // alone decides what closing does.
    case WM_CLOSE:
        closeRequested();
        return 0;
    case WM_ACTIVATE:
        // As a dialog box does: the keyboard goes back where it was, or to
        // the first control that takes it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // The focus is remembered only when it lies inside this window, so focus in another
            // window is never restored here.
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(m_window, focus))
                m_lastFocus = focus;
        } else if (!::IsIconic(m_window)) {
            // A remembered control that has been destroyed falls back to the first tab stop; with
            // no tab stop at all, DefWindowProcW handles the activation.
            HWND target = m_lastFocus && ::IsWindow(m_lastFocus)
                              ? m_lastFocus
                              : ::GetNextDlgTabItem(m_window, nullptr, FALSE);
            if (target) {
                ::SetFocus(target);
                return 0;
            }
        }
        return ::DefWindowProcW(m_window, message, wParam, lParam);
    case WM_ERASEBKGND: {
        RECT area{};
        ::GetClientRect(m_window, &area);
        ::FillRect(reinterpret_cast<HDC>(wParam), &area, m_brush);
        // Returning 1 tells Windows the background is done, filled with this window's brush.
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // Labels and check boxes stand on the window's own colour.
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(0, 0, 0));
        // The returned brush is what the control paints its background with, so it matches
        // WM_ERASEBKGND's fill.
        return reinterpret_cast<LRESULT>(m_brush);
    }
    case WM_DPICHANGED:
        // Moved to a screen of another DPI (or the screen's was changed):
        // Windows says where the frame goes; the controls follow.
        if (IsProgramFrame(m_window) && lParam) {
            // HIWORD of wParam is the new DPI, and lParam points to the rectangle Windows suggests
            // for the frame at that DPI.
            layOutAt(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        }
        return ::DefWindowProcW(m_window, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT painting{};
        // BeginPaint and EndPaint stay paired even when paint draws nothing, so the update region
        // is validated and WM_PAINT does not repeat.
        HDC dc = ::BeginPaint(m_window, &painting);
        paint(dc);
        ::EndPaint(m_window, &painting);
        return 0;
    }
    default:
        return ::DefWindowProcW(m_window, message, wParam, lParam);
    }
}

bool IsProgramFrame(HWND window)
{
    // Child controls of the child class carry another atom and never count as frames.
    return window && g_frameAtom != 0 &&
           static_cast<ATOM>(::GetClassLongPtrW(window, GCW_ATOM)) == g_frameAtom;
}

bool PumpMessage(int& exitCode)
{
    MSG message{};
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
        // GetMessageW returns 0 for WM_QUIT, whose wParam is the exit code, and -1 on failure,
        // which ends the loop with code 1.
        exitCode = got == 0 ? static_cast<int>(message.wParam) : 1;
        return false;
    }
    HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // IsDialogMessageW gets the top-level frame, not the control the message is for, so Tab, Enter
    // and Esc work across all the frame's controls. A message it handles is not translated or
    // dispatched again.
    if (IsProgramFrame(root) && ::IsDialogMessageW(root, &message))
        return true;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    return true;
}

} // namespace clipvane::winui
