/*
 * Answers WM_GETOBJECT for controls drawn by the program with a new MSAA object per request that
 * holds only the window handle and its role. Each query reads name, value, state and place from
 * the window at that moment and answers E_FAIL or invisible once the window is gone. The name is
 * the control's text or the Static label before it; a progress bar's value is its PBM_GETPOS
 * position with a percent sign. The object has no children, and calls that check the child accept
 * only CHILDID_SELF.
 */
#include "winui/common/accessible.h"

#include "platform/windows/wide.h"

#include <commctrl.h>
#include <oleacc.h>
#include <string>

namespace clipvane::winui {

namespace {

std::wstring WindowText(HWND window)
{
    // The length plus one leaves room for the terminating null; the string is then cut to the
    // count GetWindowTextW returns, so an empty or vanished window gives an empty string.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The label a control goes by: its own text, else (as Windows names an
// edit or a progress bar) the text of the label just before it, its colon
// dropped.
std::wstring NameOf(HWND control)
{
    std::wstring name = WindowText(control);
    if (!name.empty())
        return name;
    HWND before = ::GetWindow(control, GW_HWNDPREV);
    wchar_t kind[16] = {};
    // Only a Static sibling lends its text; its class name is compared case-insensitively in a
    // 16-character buffer.
    if (before && ::GetClassNameW(before, kind, 16) > 0 && ::lstrcmpiW(kind, L"Static") == 0)
        name = WindowText(before);
    // Reached only for a borrowed label or none: "Total: " becomes "Total", with trailing colons
    // and spaces trimmed in any mix.
    while (!name.empty() && (name.back() == L':' || name.back() == L' '))
        name.pop_back();
    return name;
}

HRESULT Text(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // An empty text answers S_FALSE with a null BSTR rather than an empty one.
    if (text.empty())
        return S_FALSE;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

bool IsSelf(const VARIANT& child)
{
    // Only a VT_I4 CHILDID_SELF names this object, since it has no children.
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// One control as MSAA sees it: no children, everything read from the
// window when asked, so an object a reader keeps past the window's end
// answers "gone" instead of touching what has been freed.
// A COM interface has no virtual destructor: the object deletes itself in
// Release, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ControlAccessible final : public IAccessible
{
public:
    ControlAccessible(HWND control, AccessibleRole role) : m_control(control), m_role(role) {}
    ControlAccessible(const ControlAccessible&) = delete;
    ControlAccessible& operator=(const ControlAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // IUnknown and IDispatch both get the IAccessible pointer, which derives from IDispatch,
        // so one object answers all three.
        if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&m_references); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = ::InterlockedDecrement(&m_references);
        // left comes from the decrement's result, not the member, which is freed by then on the
        // last release.
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: readers use IAccessible itself.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        // Zero type infos, matching the E_NOTIMPL answers below, so late-bound IDispatch calls are
        // not offered.
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        // The parent is the standard window object Windows builds for the same control; a dead
        // handle gets E_FAIL instead.
        if (!::IsWindow(m_control))
            return E_FAIL;
        return ::AccessibleObjectFromWindow(m_control, static_cast<DWORD>(OBJID_WINDOW),
                                            IID_IDispatch, reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override
    {
        if (child)
            *child = nullptr;
        // No child exists, so any child asked for is invalid.
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (!IsSelf(child))
            return E_INVALIDARG;
        if (!::IsWindow(m_control))
            return E_FAIL;
        return Text(NameOf(m_control), name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        if (!IsSelf(child))
            return E_INVALIDARG;
        if (!::IsWindow(m_control))
            return E_FAIL;
        // Only a progress bar has a value; a push button reports the member missing.
        if (m_role != AccessibleRole::ProgressBar) {
            if (value)
                *value = nullptr;
            return DISP_E_MEMBERNOTFOUND;
        }
        // Example: position 37 reads "37%".
        const LRESULT percent = ::SendMessageW(m_control, PBM_GETPOS, 0, 0);
        return Text(std::to_wstring(percent) + L"%", value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* text) override
    {
        return Text({}, text);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!role)
            return E_POINTER;
        if (!IsSelf(child))
            return E_INVALIDARG;
        ::VariantInit(role);
        role->vt = VT_I4;
        // Any role other than PushButton reports a progress bar, matching the two roles
        // AccessibleRole has.
        role->lVal =
            m_role == AccessibleRole::PushButton ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_PROGRESSBAR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        if (!state)
            return E_POINTER;
        if (!IsSelf(child))
            return E_INVALIDARG;
        ::VariantInit(state);
        state->vt = VT_I4;
        LONG flags = 0;
        // A destroyed control reports invisible rather than failing, so a reader holding the
        // object still gets a state.
        if (!::IsWindow(m_control) || !::IsWindowVisible(m_control))
            flags |= STATE_SYSTEM_INVISIBLE;
        // A progress bar is read-only and never focusable; a button is unavailable when disabled,
        // else focusable.
        if (m_role == AccessibleRole::ProgressBar)
            flags |= STATE_SYSTEM_READONLY;
        else if (!::IsWindowEnabled(m_control))
            flags |= STATE_SYSTEM_UNAVAILABLE;
        else
            flags |= STATE_SYSTEM_FOCUSABLE;
        if (::GetFocus() == m_control)
            flags |= STATE_SYSTEM_FOCUSED;
        state->lVal = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* text) override { return Text({}, text); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override
    {
        if (topic)
            *topic = 0;
        return Text({}, file);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* keys) override
    {
        return Text({}, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        if (!focus)
            return E_POINTER;
        ::VariantInit(focus);
        // Without focus the VARIANT stays VT_EMPTY and S_FALSE is returned.
        if (::GetFocus() == m_control) {
            focus->vt = VT_I4;
            focus->lVal = CHILDID_SELF;
            return S_OK;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        if (selection)
            ::VariantInit(selection);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        if (!IsSelf(child))
            return E_INVALIDARG;
        // A progress bar gets an empty action, which Text turns into S_FALSE.
        return Text(m_role == AccessibleRole::PushButton ? L"Press" : L"", action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override
    {
        if (!IsSelf(child))
            return E_INVALIDARG;
        // Only taking the focus is acted on, and only for a button; other flags succeed without
        // effect.
        if ((flags & SELFLAG_TAKEFOCUS) && m_role == AccessibleRole::PushButton)
            ::SetFocus(m_control);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        if (!IsSelf(child))
            return E_INVALIDARG;
        RECT place{};
        // Screen coordinates, as MSAA expects; a destroyed window fails here.
        if (!::GetWindowRect(m_control, &place))
            return E_FAIL;
        *left = place.left;
        *top = place.top;
        *width = place.right - place.left;
        *height = place.bottom - place.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* end) override
    {
        if (end)
            ::VariantInit(end);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override
    {
        if (!child)
            return E_POINTER;
        ::VariantInit(child);
        RECT place{};
        const POINT at{x, y};
        // A point outside the window, or a dead window, gives S_FALSE and VT_EMPTY.
        if (!::GetWindowRect(m_control, &place) || !::PtInRect(&place, at))
            return S_FALSE;
        child->vt = VT_I4;
        child->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        if (!IsSelf(child))
            return E_INVALIDARG;
        // A progress bar reports that it has no action rather than succeeding silently.
        if (m_role != AccessibleRole::PushButton)
            return DISP_E_MEMBERNOTFOUND;
        // Posted: the reader is not held while the click's work runs.
        ::PostMessageW(m_control, BM_CLICK, 0, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    HWND m_control;
    AccessibleRole m_role;
    LONG m_references = 1;
};
#pragma GCC diagnostic pop

} // namespace

LRESULT AnswerAccessibleObject(HWND control, AccessibleRole role, WPARAM wParam, LPARAM lParam)
{
    // Only OBJID_CLIENT gets this object; other ids, such as the window's own, go to
    // DefWindowProcW so Windows supplies its standard objects. The id is compared as a 32-bit
    // value because lParam is pointer-sized.
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT))
        return ::DefWindowProcW(control, WM_GETOBJECT, wParam, lParam);
    auto* object = new ControlAccessible(control, role);
    const LRESULT answer = ::LresultFromObject(IID_IAccessible, wParam, object);
    // LresultFromObject takes its own reference when it succeeds, so the creator's first reference
    // is dropped here; on failure this Release frees the object.
    object->Release();
    return answer;
}

} // namespace clipvane::winui
