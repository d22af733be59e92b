/*
 * Queries a control's MSAA client object for its role, name, value, state or description. Each
 * reader gets the object from clientObject, asks it about itself() and releases it before
 * returning. A role, name, value or description not given leaves zero or an empty string, whereas
 * a state not given raises.
 */
#include "ReadAloud.h"

#include <stdexcept>

namespace {

// The caller owns the returned reference and must Release it.
IAccessible* clientObject(HWND control)
{
    IAccessible* accessible = nullptr;
    const HRESULT got =
        AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), kIAccessible, reinterpret_cast<void**>(&accessible));
    if (FAILED(got) || !accessible)
        throw std::runtime_error("no accessible object: " + std::to_string(got));
    return accessible;
}

VARIANT itself()
{
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

}  // namespace

Heard readAloud(HWND control)
{
    IAccessible* accessible = clientObject(control);
    const VARIANT self = itself();
    Heard heard;
    VARIANT role;
    VariantInit(&role);
    // MSAA also allows a role given as a string (VT_BSTR); heard.role then stays 0.
    if (SUCCEEDED(accessible->get_accRole(self, &role)) && role.vt == VT_I4)
        heard.role = role.lVal;
    BSTR text = nullptr;
    if (accessible->get_accName(self, &text) == S_OK && text) {
        heard.name = text;
        SysFreeString(text);
    }
    // The name's string may be freed by now, so its pointer must not linger.
    text = nullptr;
    if (accessible->get_accValue(self, &text) == S_OK && text) {
        heard.value = text;
        SysFreeString(text);
    }
    accessible->Release();
    return heard;
}

long accessibleState(HWND control)
{
    IAccessible* accessible = clientObject(control);
    VARIANT state;
    VariantInit(&state);
    const HRESULT got = accessible->get_accState(itself(), &state);
    // Released before the check, so the throw cannot skip it.
    accessible->Release();
    if (FAILED(got) || state.vt != VT_I4)
        throw std::runtime_error("no state");
    return state.lVal;
}

std::wstring accessibleDescription(HWND control)
{
    IAccessible* accessible = clientObject(control);
    BSTR text = nullptr;
    std::wstring description;
    // S_FALSE, meaning no description, would pass SUCCEEDED.
    if (accessible->get_accDescription(itself(), &text) == S_OK && text) {
        description = text;
        SysFreeString(text);
    }
    accessible->Release();
    return description;
}

void PrintTo(const Heard& heard, std::ostream* out)
{
    *out << "role " << heard.role << " \"" << std::string(heard.name.begin(), heard.name.end()) << "\" value \""
         << std::string(heard.value.begin(), heard.value.end()) << "\"";
}
