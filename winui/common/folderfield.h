#pragma once

#include "winui/common/speedbutton.h"

#include <functional>
#include <string>

namespace clipvane::winui {

// The output-folder field: a read-only edit field with a browse button
// inside its right end; the button, or Alt+Down, opens the shell's folder
// chooser. The text changes only through setFolder and the chooser; each
// change is told to `changed`.
class FolderField
{
public:
    void create(HWND parent, int id, int left, int top, int width, int height,
                std::function<void()> changed);

    HWND handle() const { return m_edit; }
    HWND browseButton() const { return m_browse.handle(); }
    std::string folder() const;
    void setFolder(const std::string& folder);
    // Opens the chooser at the field's folder; a chosen folder becomes the
    // text.
    void browse();

private:
    void placeButton();
    static LRESULT CALLBACK editProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR data);

    HWND m_edit = nullptr;
    SpeedButton m_browse;
    HBITMAP m_glyph = nullptr;
    std::function<void()> m_changed;
};

// The shell's folder chooser, captioned "Select directory", opened at
// `start` when it names an existing folder (which also becomes the current
// folder); the chosen folder's path, or nothing when it was closed without
// a choice.
std::string ChooseFolder(HWND owner, const std::string& start);

} // namespace clipvane::winui
