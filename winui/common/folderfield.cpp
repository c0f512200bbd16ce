/*
 * Builds the read-only folder field: an edit control with a speed button as its child at its right
 * end. A subclass procedure on the edit sends the button's click and Alt+Down to browse, and
 * places the button again on each resize. browse runs the shell's chooser through ChooseFolder,
 * whose callback selects the start folder once the chooser is up. A chosen folder reaches the text
 * through setFolder, which calls the change handler only when the text really differs.
 */
#include "winui/common/folderfield.h"

#include "platform/folders.h"
#include "platform/windows/wide.h"
#include "winui/common/controls.h"
#include "winui/common/dpi.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

namespace clipvane::winui {

using platform::windows::Narrow;
using platform::windows::Wide;

namespace {

constexpr int kBrowseWidth = 22;
// This is the button's control id inside the edit. Because the edit is the button's parent, the
// click's WM_COMMAND arrives at the edit's subclass procedure.
constexpr int kBrowseId = 1;

struct ChooserStart
{
    std::wstring folder;
};

// The ChooserStart arrives through BROWSEINFOW's lParam. On BFFM_INITIALIZED this sets the caption
// and selects the start folder; wParam TRUE marks the selection as a path string rather than an
// item list.
int CALLBACK chooserEvents(HWND chooser, UINT event, LPARAM /*lParam*/, LPARAM data)
{
    if (event == BFFM_INITIALIZED) {
        ::SetWindowTextW(chooser, L"Select directory");
        const auto* start = reinterpret_cast<const ChooserStart*>(data);
        if (!start->folder.empty())
            ::SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE,
                           reinterpret_cast<LPARAM>(start->folder.c_str()));
    }
    return 0;
}

} // namespace

void FolderField::create(HWND parent, int id, int left, int top, int width, int height,
                         std::function<void()> changed)
{
    m_changed = std::move(changed);
    // ES_READONLY keeps typing out, so the text changes only through SetText.
    m_edit = AddControl(parent, L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, left, top,
                        width, height, id, InterfaceFont(), WS_EX_CLIENTEDGE);
    ::SendMessageW(m_edit, EM_SETLIMITTEXT, 255, 0);
    m_glyph = LoadPicture(L"OPENFOLDER");
    // The button is made with zero size; placeButton gives it its place right after.
    m_browse.create(m_edit, kBrowseId, "", 0, 0, 0, 0, m_glyph, SpeedButton::GlyphPlace::Alone,
                    false, "Browse", true);
    placeButton();
    ::SetWindowSubclass(m_edit, editProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
}

void FolderField::placeButton()
{
    // At the field's right end, whatever its size and DPI; the text ends
    // where the button begins.
    RECT inside{};
    ::GetClientRect(m_edit, &inside);
    // Example: at 144 DPI the button is MulDiv(22, 144, 96) = 33 pixels wide. The edit's right
    // margin is set to those same 33 pixels, so its text stops where the button begins.
    const int width = Scaled(kBrowseWidth, DpiOf(m_edit));
    ::SendMessageW(m_edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width));
    ::SetWindowPos(m_browse.handle(), nullptr, inside.right - width, 0, width, inside.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FolderField::editProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR /*id*/, DWORD_PTR data)
{
    auto* self = reinterpret_cast<FolderField*>(data);
    // The field's own window procedure: its one guard, as the frames have theirs.
    LRESULT result = 0;
    Guarded([&] {
        // Only these two messages skip the edit's own handling; every other message goes on to
        // DefSubclassProc.
        if ((message == WM_COMMAND && LOWORD(wParam) == kBrowseId) ||
            (message == WM_SYSKEYDOWN && wParam == VK_DOWN)) {
            self->browse();
        } else {
            result = ::DefSubclassProc(edit, message, wParam, lParam);
            // WM_SIZE is handled by the edit first, so its client rectangle is current when
            // placeButton reads it. The button's handle is checked before placeButton uses it.
            if (message == WM_SIZE && self->m_browse.handle())
                self->placeButton();
        }
    });
    return result;
}

std::string FolderField::folder() const
{
    return TextOf(m_edit);
}

void FolderField::setFolder(const std::string& folder)
{
    // An unchanged text calls neither SetText nor m_changed.
    if (folder == TextOf(m_edit))
        return;
    SetText(m_edit, folder);
    if (m_changed)
        m_changed();
}

void FolderField::browse()
{
    // The chooser is owned by the field's top-level window, not by the edit.
    const std::string chosen = ChooseFolder(::GetAncestor(m_edit, GA_ROOT), folder());
    if (!chosen.empty())
        setFolder(chosen);
}

std::string ChooseFolder(HWND owner, const std::string& start)
{
    ChooserStart from;
    // A start that is empty or is not an existing folder leaves from.folder empty, so the chooser
    // opens at its own default.
    if (!start.empty() && platform::FolderExists(platform::ProgramPathFrom(start))) {
        platform::MakeCurrentFolder(platform::ProgramPathFrom(start));
        // Example for the trim below: "C:\Data\" loses its final backslash, while "C:\", at three
        // characters, keeps it.
        from.folder = platform::windows::WidePath(platform::ProgramPathFrom(start));
        // The chooser takes no trailing separator, except on a drive's root.
        if (from.folder.size() > 3 && from.folder.back() == L'\\')
            from.folder.pop_back();
    }
    // The chooser's tree of the shell's namespace wants COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BROWSEINFOW chooser{};
    chooser.hwndOwner = owner;
    chooser.lpszTitle = L"Select directory";
    chooser.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    chooser.lpfn = chooserEvents;
    chooser.lParam = reinterpret_cast<LPARAM>(&from);
    std::string chosen;
    if (PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&chooser)) {
        std::wstring path(MAX_PATH, L'\0');
        // SHGetPathFromIDListW fails for items that have no file-system path, and then nothing is
        // chosen. On success the buffer is cut at its terminator.
        if (::SHGetPathFromIDListW(item, path.data())) {
            path.resize(wcslen(path.c_str()));
            // A chosen path that does not exist as a folder also returns an empty string.
            if (platform::FolderExists(platform::windows::ProgramPath(path)))
                chosen = Narrow(path);
        }
        ::CoTaskMemFree(item);
    }
    // COM is released only when this call's CoInitializeEx succeeded (S_FALSE included), keeping
    // each success balanced. A failure, such as a thread already in another apartment mode, leaves
    // COM alone.
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return chosen;
}

} // namespace clipvane::winui
