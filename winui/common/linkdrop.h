#pragma once

#include <functional>
#include <ole2.h>
#include <string>
#include <windows.h>

namespace clipvane::winui {

// The text of links or a selection dragged out of a browser (or another
// program), or put on the clipboard: a link's address
// ("UniformResourceLocatorW"), the fragment of HTML ("HTML Format", its
// header with the page's own address left out), else the plain text.
std::string DroppedText(IDataObject* data);
// The same of what the clipboard holds now; the clipboard is opened for
// `owner` and closed again.
std::string ClipboardLinksText(HWND owner);

// Takes what is dropped on a window of ours when it holds a web address:
// `take` is given its text. Registered for its window while it lives
// (OLE must be initialised on the thread; where it is not, nothing is
// registered and nothing is dropped).
// COM's interfaces have no virtual destructor: OLE only ever releases the
// object through them; its window deletes it as what it is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class LinkDropTarget final : public IDropTarget
{
public:
    LinkDropTarget(HWND window, std::function<void(const std::string& text)> take);
    ~LinkDropTarget();
    LinkDropTarget(const LinkDropTarget&) = delete;
    LinkDropTarget& operator=(const LinkDropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at,
                                        DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at,
                                   DWORD* effect) override;

private:
    DWORD effectFor(DWORD allowed) const;

    HWND m_window = nullptr;
    bool m_registered = false;
    std::function<void(const std::string&)> m_take;
    bool m_acceptable = false;
};
#pragma GCC diagnostic pop

} // namespace clipvane::winui
