/*
 * Pulls link text out of dropped data and out of the clipboard. A dropped object is read for its
 * URL, then for its HTML fragment or else its Unicode text. The clipboard is read for its HTML
 * fragment or else its Unicode text. LinkDropTarget registers a window for OLE drops and decides
 * on DragEnter whether the text holds any addresses. It keeps that verdict in m_acceptable for
 * DragOver and Drop, and on Drop passes the text to its handler.
 */
#include "winui/common/linkdrop.h"

#include "core/base/strtoint.h"
#include "core/queue/addresstext.h"
#include "platform/windows/wide.h"
#include "winui/common/controls.h"

#include <cstring>
#include <cwchar>

namespace clipvane::winui {

namespace {

UINT UrlFormat()
{
    // The format is registered once per run; registering the same name always yields the same
    // format id.
    static const UINT format = ::RegisterClipboardFormatW(L"UniformResourceLocatorW");
    return format;
}

UINT HtmlFormat()
{
    static const UINT format = ::RegisterClipboardFormatW(L"HTML Format");
    return format;
}

// The fragment "HTML Format" carries between the byte offsets its header
// names; the header's SourceURL is the page it came from, not a link in it.
std::string HtmlFragment(const std::string& clip)
{
    // This reads the digits that follow a header name. A missing name gives -1, as does a
    // DecimalValue without a value.
    auto offset = [&clip](const char* name) -> long long {
        const auto at = clip.find(name);
        if (at == std::string::npos)
            return -1;
        std::size_t end = at + std::char_traits<char>::length(name);
        std::size_t last = end;
        while (last < clip.size() && clip[last] >= '0' && clip[last] <= '9')
            ++last;
        return DecimalValue(std::string_view(clip).substr(end, last - end)).value_or(-1);
    };
    const long long start = offset("StartFragment:");
    const long long end = offset("EndFragment:");
    // Offsets out of order or past the end give an empty fragment. Example: StartFragment:150 and
    // EndFragment:210 give the 60 bytes starting at offset 150.
    if (start < 0 || end < start || end > static_cast<long long>(clip.size()))
        return {};
    return clip.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// A global memory block's bytes, at most up to its size.
std::string BytesOf(HGLOBAL memory)
{
    // GlobalSize can exceed what was stored, so the text readers below cut at the first
    // terminator.
    const SIZE_T size = ::GlobalSize(memory);
    const auto* bytes = static_cast<const char*>(::GlobalLock(memory));
    if (!bytes)
        return {};
    std::string text(bytes, size);
    ::GlobalUnlock(memory);
    return text;
}

std::string WideTextOf(HGLOBAL memory)
{
    const std::string bytes = BytesOf(memory);
    // An odd trailing byte is dropped by the division.
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
    wide.resize(std::wcslen(wide.c_str())); // up to its end
    return platform::windows::Narrow(wide);
}

std::string NarrowTextOf(HGLOBAL memory)
{
    std::string bytes = BytesOf(memory);
    bytes.resize(std::strlen(bytes.c_str()));
    return bytes;
}

std::string FromDataObject(IDataObject* data, UINT format, bool wide)
{
    FORMATETC wanted{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // Any result other than S_OK, including a null object, gives empty text.
    if (!data || data->GetData(&wanted, &medium) != S_OK)
        return {};
    std::string text;
    // Only an HGLOBAL medium is read, but the medium is released either way.
    if (medium.tymed == TYMED_HGLOBAL)
        text = wide ? WideTextOf(medium.hGlobal) : NarrowTextOf(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return text;
}

} // namespace

std::string DroppedText(IDataObject* data)
{
    // The result always begins with the URL format's text, possibly empty, and a newline. For the
    // rest, the HTML fragment is preferred over plain Unicode text.
    std::string text = FromDataObject(data, UrlFormat(), true);
    if (const std::string html = HtmlFragment(FromDataObject(data, HtmlFormat(), false));
        !html.empty())
        return text + "\n" + html;
    return text + "\n" + FromDataObject(data, CF_UNICODETEXT, true);
}

std::string ClipboardLinksText(HWND owner)
{
    if (!::OpenClipboard(owner))
        return {};
    std::string text;
    // Unicode text is read only when the HTML gives no fragment. The clipboard is closed whichever
    // source was used.
    if (HANDLE html = ::GetClipboardData(HtmlFormat()))
        text = HtmlFragment(NarrowTextOf(html));
    if (text.empty())
        if (HANDLE plain = ::GetClipboardData(CF_UNICODETEXT))
            text = WideTextOf(plain);
    ::CloseClipboard();
    return text;
}

LinkDropTarget::LinkDropTarget(HWND window, std::function<void(const std::string&)> take)
    : m_window(window), m_take(std::move(take))
{
    // This needs OLE initialised on this thread. When registration fails, m_registered stays false
    // and the destructor revokes nothing.
    m_registered = ::RegisterDragDrop(window, this) == S_OK;
}

LinkDropTarget::~LinkDropTarget()
{
    if (m_registered)
        ::RevokeDragDrop(m_window);
}

HRESULT LinkDropTarget::QueryInterface(REFIID id, void** object)
{
    if (!object)
        return E_POINTER;
    if (::IsEqualIID(id, IID_IUnknown) || ::IsEqualIID(id, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Its window owns it: the counts only follow what OLE asks.
ULONG LinkDropTarget::AddRef()
{
    return 2;
}

ULONG LinkDropTarget::Release()
{
    return 1;
}

DWORD LinkDropTarget::effectFor(DWORD allowed) const
{
    if (!m_acceptable)
        return DROPEFFECT_NONE;
    // Copy is preferred over link, and a source that offers neither gets no effect.
    return (allowed & DROPEFFECT_COPY)   ? DROPEFFECT_COPY
           : (allowed & DROPEFFECT_LINK) ? DROPEFFECT_LINK
                                         : DROPEFFECT_NONE;
}

HRESULT LinkDropTarget::DragEnter(IDataObject* data, DWORD /*keys*/, POINTL /*at*/, DWORD* effect)
{
    m_acceptable = false;
    // An exception while reading leaves m_acceptable false, so the whole drag is refused.
    Guarded([&] { m_acceptable = !AddressesIn(DroppedText(data)).empty(); });
    *effect = effectFor(*effect);
    return S_OK;
}

HRESULT LinkDropTarget::DragOver(DWORD /*keys*/, POINTL /*at*/, DWORD* effect)
{
    *effect = effectFor(*effect);
    return S_OK;
}

HRESULT LinkDropTarget::DragLeave()
{
    m_acceptable = false;
    return S_OK;
}

HRESULT LinkDropTarget::Drop(IDataObject* data, DWORD /*keys*/, POINTL /*at*/, DWORD* effect)
{
    *effect = effectFor(*effect);
    // Only a drag judged acceptable on entry is handed to m_take. The reset that follows prepares
    // for the next drag.
    if (m_acceptable)
        Guarded([&] { m_take(DroppedText(data)); });
    m_acceptable = false;
    return S_OK;
}

} // namespace clipvane::winui
