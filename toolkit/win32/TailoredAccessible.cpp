#include "toolkit/win32/TailoredAccessible.h"

#include <oleacc.h>

#include <string>
#include <utility>

namespace tk::win32 {
namespace {

// A question names its target by a VARIANT: the integer CHILDID_SELF means the object itself,
// anything else a child, which is left to the system's object.
bool isSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

std::wstring windowText(HWND window)
{
    // The reported length leaves out the terminating NUL, hence one more character of room.
    // GetWindowTextW returns what it really copied, and the resize cuts the rest: "Ready" takes a
    // buffer of 6 and ends with size 5. A window without text gives an empty string.
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// The BSTR is a fresh copy that the caller has to free. An empty text becomes an empty BSTR, not
// null, so null here means that memory ran out.
HRESULT answer(const std::wstring& text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Passes every question on to the system's object, except the role, the value and,
// when given, the name and the description.
class TailoredAccessible final : public IAccessible, public IOleWindow {
public:
    // Takes over the caller's reference to system without adding one; the destructor releases it.
    TailoredAccessible(HWND window, IAccessible* system, Tailoring tailoring)
        : window_(window), system_(system), tailoring_(std::move(tailoring))
    {
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        // Both base interfaces bring their own IUnknown. COM identifies an object by its IUnknown
        // pointer, so that question must always get the same one, here the IAccessible side.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible))
            *object = static_cast<IAccessible*>(this);
        else if (id == __uuidof(IOleWindow))
            *object = static_cast<IOleWindow*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // The pointer handed out carries a reference of its own, which the caller releases.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member is gone after the delete.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    // IOleWindow: which window the object belongs to, for WindowFromAccessibleObject.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return system_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return system_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override
    {
        return system_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override
    {
        return system_->Invoke(member, id, locale, flags, parameters, result, exception, argumentError);
    }

    // IAccessible: the role and the value are ours, the name too when we know it.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!isSelf(child))
            return system_->get_accRole(child, role);
        // VariantInit only marks the VARIANT as empty and frees nothing: role is an output whose
        // former content means nothing.
        VariantInit(role);
        role->vt = VT_I4;
        role->lVal = tailoring_.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        if (!isSelf(child))
            return system_->get_accValue(child, value);
        // The value function gets the control's window and is called for each question, so a
        // progress bar reports the position it has at that moment.
        return answer(tailoring_.value(window_), value);
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return system_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return system_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return system_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (isSelf(child) && tailoring_.name)
            return answer(tailoring_.name(window_), name);
        if (!isSelf(child) || tailoring_.namedBy == nullptr)
            return system_->get_accName(child, name);
        return answer(windowText(tailoring_.namedBy), name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        if (isSelf(child) && tailoring_.description)
            return answer(tailoring_.description(window_), description);
        return system_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return system_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return system_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return system_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return system_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return system_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return system_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return system_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return system_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return system_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return system_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
    {
        return system_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return system_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return system_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return system_->put_accValue(child, value);
    }

private:
    // Private, so that the object can't live on the stack or be deleted from outside; it ends
    // through Release.
    ~TailoredAccessible() { system_->Release(); }

    // The first reference belongs to the creator, which must release it.
    LONG references_ = 1;
    HWND window_;
    IAccessible* system_;
    Tailoring tailoring_;
};

}  // namespace

// Returns 0, the reply for "no object", when the system's object can't be created. Otherwise the
// result is what LresultFromObject gives, and it has to be returned from the window procedure
// unchanged.
LRESULT tailoredObject(HWND control, WPARAM wParam, Tailoring tailoring)
{
    IAccessible* system = nullptr;
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&system))))
        return 0;
    auto* accessible = new TailoredAccessible(control, system, std::move(tailoring));
    const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(accessible));
    // LresultFromObject holds its own reference for the client. This gives up the creator's; if
    // the call above failed, it was the last one and the object is deleted here.
    accessible->Release();
    return result;
}

LRESULT statusBarObject(HWND statusLine, WPARAM wParam)
{
    // A status bar's value, as its name, is the text it shows.
    return tailoredObject(statusLine, wParam, {ROLE_SYSTEM_STATUSBAR, windowText, nullptr});
}

}  // namespace tk::win32
