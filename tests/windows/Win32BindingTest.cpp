// The Win32 binding in-process under Wine, on a virtual display: the window as built
// (places, kinds, fonts, tab order), input into the model and the model's changes
// back (hidden controls, captions and progress set later, read by their labels), the
// status line's painting, closing only between handlers and as the form decides,
// work posted from other threads, and questions.

#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "support/ButtonForm.h"
#include "support/ScriptedLink.h"
#include "support/TestSupport.h"
#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/win32/Win32Platform.h"
#include "ReadAloud.h"
#include "WindowProbe.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring text(HWND window)
{
    std::wstring value(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    value.resize(std::size_t(GetWindowTextW(window, value.data(), int(value.size()))));
    return value;
}

void pump(tk::Platform& platform)
{
    platform.processMessages();
}

// The form outlives the platform, whose windows point at it, as in the program entry.
struct LoaderWindow : WindowTest {
    zenvar::TCOMPort link;  // never opened: no test here presses a button that reaches it
    std::unique_ptr<TfUpdate> owned;
    tk::Win32Platform platform;
    tk::Application application{platform, "zenvar-loader"};
    TfUpdate& form = *(owned = std::make_unique<TfUpdate>(application, link));
    HWND window = platform.windowFor(form);
};

struct ControlCase {
    const char* name;
    const wchar_t* windowClass;
    const wchar_t* text;
    const wchar_t* font;
    int pixelHeight;
    bool tabStop;
};

TEST_F(LoaderWindow, EveryControlSitsAtItsBoundsWithItsKindTextAndFont)
{
    const ControlCase cases[] = {
        {"lbPrompt", L"Static", L"", L"MS Sans Serif", 13, false},
        {"Label1", L"Static", L"Firmware File:", L"Tahoma", 11, false},
        {"Label2", L"Static", L"ZenvarWiFi Firmware Loader", L"MS Sans Serif", 21, false},
        {"Label4", L"Static", L"Ver. 1.00", L"MS Sans Serif", 21, false},
        {"ePGMFileName", L"Edit", L"", L"Tahoma", 11, true},
        {"btSelectPGMFile", L"Button", L"&Browse", L"Tahoma", 11, true},
        {"btPGMLoad", L"Button", L"&Update", L"Tahoma", 11, true},
        {"btVersion", L"Button", L"Firmware &Version", L"Tahoma", 11, true},
        {"Label3", L"Static", L"IP Address:", L"Tahoma", 11, false},
        {"eIPAddress", L"Edit", L"192.168.4.1", L"Tahoma", 11, true},
        {"cbBroadcast", L"Button", L"Broadcast", L"Tahoma", 11, true},
    };
    ASSERT_EQ(form.controls().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ControlCase& c = cases[i];
        const tk::Control& control = *form.controls()[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(control.name(), c.name);
        const tk::Bounds bounds = control.bounds();
        const HWND child = controlAt(window, bounds);
        ASSERT_NE(child, window);
        const RECT rect = clientRect(window, child);
        EXPECT_EQ(rect.left, bounds.left);
        EXPECT_EQ(rect.top, bounds.top);
        EXPECT_EQ(rect.right - rect.left, bounds.width);
        EXPECT_EQ(rect.bottom - rect.top, bounds.height);
        EXPECT_EQ(className(child), c.windowClass);
        EXPECT_EQ(text(child), c.text);
        EXPECT_EQ(bool(GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP), c.tabStop);

        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_STREQ(font.lfFaceName, c.font);
        EXPECT_EQ(font.lfHeight, -c.pixelHeight);
    }
}

// The window a control's accessible object says it belongs to (IOleWindow, which
// WindowFromAccessibleObject asks).
HWND windowOfItsObject(HWND control)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), kIAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return nullptr;
    IOleWindow* oleWindow = nullptr;
    HWND found = nullptr;
    if (SUCCEEDED(accessible->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow))) && oleWindow) {
        if (FAILED(oleWindow->GetWindow(&found)))
            found = nullptr;
        oleWindow->Release();
    }
    accessible->Release();
    return found;
}

// Wine 8's oleacc gives static text, push buttons and check boxes the role of a
// plain client; names, edit roles and values it gives as Windows does.
long roleAsTheSystemGives(long role)
{
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    const bool wineKnows = role == ROLE_SYSTEM_TEXT;
    return wine && !wineKnows ? ROLE_SYSTEM_CLIENT : role;
}

TEST_F(LoaderWindow, ScreenReadersReadEveryControlByItsName)
{
    form.lbPrompt.setText("Update Complete. Turn off power.");
    const std::vector<std::pair<const tk::Control*, Heard>> cases = {
        {&form.lbPrompt,
         {ROLE_SYSTEM_STATUSBAR, L"Update Complete. Turn off power.", L"Update Complete. Turn off power."}},
        {&form.Label1, {ROLE_SYSTEM_STATICTEXT, L"Firmware File:", L""}},
        {&form.Label2, {ROLE_SYSTEM_STATICTEXT, L"ZenvarWiFi Firmware Loader", L""}},
        {&form.Label4, {ROLE_SYSTEM_STATICTEXT, L"Ver. 1.00", L""}},
        {&form.ePGMFileName, {ROLE_SYSTEM_TEXT, L"Firmware File:", L""}},
        {&form.btSelectPGMFile, {ROLE_SYSTEM_PUSHBUTTON, L"Browse", L""}},
        {&form.btPGMLoad, {ROLE_SYSTEM_PUSHBUTTON, L"Update", L""}},
        {&form.btVersion, {ROLE_SYSTEM_PUSHBUTTON, L"Firmware Version", L""}},
        {&form.Label3, {ROLE_SYSTEM_STATICTEXT, L"IP Address:", L""}},
        {&form.eIPAddress, {ROLE_SYSTEM_TEXT, L"IP Address:", L"192.168.4.1"}},
        {&form.cbBroadcast, {ROLE_SYSTEM_CHECKBUTTON, L"Broadcast", L""}},
    };
    for (const auto& [control, expected] : cases) {
        SCOPED_TRACE(control->name());
        try {
            Heard given = expected;
            // The status line's role is the window's own, not the system's.
            given.role = control == &form.lbPrompt ? expected.role : roleAsTheSystemGives(expected.role);
            EXPECT_EQ(readAloud(controlAt(window, control->bounds())), given);
            EXPECT_EQ(windowOfItsObject(controlAt(window, control->bounds())), controlAt(window, control->bounds()));
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST_F(LoaderWindow, HasItsTitleClientSizeAndOrdinaryFrame)
{
    EXPECT_EQ(text(window), L"ZenvarWiFi Firmware Loader");
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 510);
    EXPECT_EQ(client.bottom, 261);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(tk::Win32Platform::programName(), "Win32BindingTest");
}

TEST_F(LoaderWindow, TabWalksTheEnabledTabStopsInTabOrder)
{
    auto walk = [&] {
        std::vector<std::wstring> seen;
        const HWND first = controlAt(window, form.ePGMFileName.bounds());
        HWND at = first;
        do {
            seen.push_back(text(at));
            at = GetNextDlgTabItem(window, at, FALSE);
        } while (at && at != first && seen.size() < 10);
        return seen;
    };
    // Update starts disabled, with no file named.
    EXPECT_EQ(walk(), (std::vector<std::wstring>{L"", L"&Browse", L"Firmware &Version", L"192.168.4.1", L"Broadcast"}));
    form.ePGMFileName.setText("a.ZNVF");
    EXPECT_EQ(walk(), (std::vector<std::wstring>{L"a.ZNVF", L"&Browse", L"&Update", L"Firmware &Version",
                                                 L"192.168.4.1", L"Broadcast"}));
}

TEST_F(LoaderWindow, TypedTextReachesTheModelAndTheProgramsSetsReachTheBox)
{
    const HWND path = controlAt(window, form.ePGMFileName.bounds());
    int changes = 0;
    form.ePGMFileName.OnChange = [&] {
        ++changes;
        form.ePGMFileNameChange(&form.ePGMFileName);
    };
    for (wchar_t c : std::wstring(L"Pr\u00fcf.ZNVF"))
        SendMessageW(path, WM_CHAR, c, 1);
    EXPECT_EQ(form.ePGMFileName.text(), "Pr\xC3\xBC" "f.ZNVF");
    EXPECT_EQ(changes, 9);
    EXPECT_TRUE(form.btPGMLoad.enabled());
    EXPECT_TRUE(IsWindowEnabled(controlAt(window, form.btPGMLoad.bounds())));

    form.ePGMFileName.setText("C:\\Firmware\\B.ZNVF");
    EXPECT_EQ(text(path), L"C:\\Firmware\\B.ZNVF");
    EXPECT_EQ(changes, 10);
    form.ePGMFileName.setText("");
    EXPECT_EQ(text(path), L"");
    EXPECT_FALSE(IsWindowEnabled(controlAt(window, form.btPGMLoad.bounds())));
}

// What a screen reader or a voice-control tool does to a box from outside: it sets
// the value of the box's accessible object (MSAA's put_accValue, where UI
// Automation's Value pattern ends too), or sends the box its text (WM_SETTEXT).
HRESULT putAccessibleValue(HWND control, const std::wstring& value)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), kIAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return E_FAIL;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = SysAllocStringLen(value.data(), UINT(value.size()));
    const HRESULT put = accessible->put_accValue(self, text);
    SysFreeString(text);
    accessible->Release();
    return put;
}

TEST_F(LoaderWindow, TextSetByAssistiveTechnologyReachesTheModelAndTheUpdateButtonFollows)
{
    const HWND path = controlAt(window, form.ePGMFileName.bounds());
    const HWND update = controlAt(window, form.btPGMLoad.bounds());
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* expected;
    };
    const Case cases[] = {
        {"the value set", [&] { EXPECT_EQ(putAccessibleValue(path, L"C:\\Firmware\\A.ZNVF"), S_OK); },
         "C:\\Firmware\\A.ZNVF"},
        {"the text sent", [&] { SendMessageW(path, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\B.ZNVF")); },
         "C:\\B.ZNVF"},
        {"the value emptied", [&] { EXPECT_EQ(putAccessibleValue(path, L""), S_OK); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_EQ(form.ePGMFileName.text(), c.expected);
        const bool pathPresent = !std::string(c.expected).empty();
        EXPECT_EQ(form.btPGMLoad.enabled(), pathPresent);
        EXPECT_EQ(bool(IsWindowEnabled(update)), pathPresent);
    }
}

TEST_F(LoaderWindow, EditBoxesTakeTypedTextOfAnyLength)
{
    // Without EM_SETLIMITTEXT a user could type no more than 30,000 characters.
    for (const tk::Edit* edit : {&form.ePGMFileName, &form.eIPAddress})
        EXPECT_GE(SendMessageW(controlAt(window, edit->bounds()), EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE) << edit->name();
}

TEST_F(LoaderWindow, CheckBoxFollowsTheUserAndTheProgram)
{
    const HWND box = controlAt(window, form.cbBroadcast.bounds());
    SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(form.cbBroadcast.checked());
    form.cbBroadcast.setChecked(false);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// ---- The keyboard during an operation ----

// The loader's window over the scripted link, with keys as the message loop hands
// them on: to the window that has the focus, through the dialog manager.
struct KeyboardWindow : WindowTest {
    ScriptedLink link;
    std::unique_ptr<TfUpdate> owned;
    tk::Win32Platform platform;
    tk::Application application{platform, "zenvar-loader"};
    TfUpdate& form = *(owned = std::make_unique<TfUpdate>(application, link, link.pause()));
    HWND window = platform.windowFor(form);

    HWND of(const tk::Control& control) const { return controlAt(window, control.bounds()); }

    // virtualKey with Alt, or a key that types character.
    void press(WPARAM virtualKey, wchar_t character, bool alt = false)
    {
        const LPARAM altBit = alt ? LPARAM(1) << 29 : 0;
        const std::pair<UINT, WPARAM> messages[] = {
            {alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey},
            {alt ? WM_SYSCHAR : WM_CHAR, character},
            {alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey},
        };
        for (const auto& [message, code] : messages) {
            const LPARAM released = message == WM_KEYUP || message == WM_SYSKEYUP ? LPARAM(0xC0000000) : 0;
            MSG key{GetFocus(), message, code, 1 | altBit | released, 0, {}};
            if (!IsDialogMessageW(window, &key))
                DispatchMessageW(&key);
        }
    }
};

// Keys pressed while an operation has disabled the inputs reach no box, wherever the
// focus was (the button pressed, the path box, or the address box itself), and the
// focus comes back to the control that had it: the dialog manager gives a button
// the focus when its letter presses it.
TEST_F(KeyboardWindow, KeysPressedDuringAnOperationReachNoBox)
{
    struct Case {
        const tk::Control* focus;
        WPARAM key;
        wchar_t character;
        bool alt;
        const tk::Control* focusAfter;
    };
    const Case cases[] = {
        {&form.btVersion, VK_SPACE, L' ', false, &form.btVersion},
        {&form.ePGMFileName, 'U', L'u', true, &form.btPGMLoad},
        {&form.eIPAddress, 'V', L'v', true, &form.btVersion},
    };
    auto focusedName = [&]() -> std::string {
        for (const tk::Control* control : form.controls()) {
            if (of(*control) == GetFocus())
                return control->name();
        }
        return GetFocus() == window ? "the window" : "elsewhere";
    };
    TempDir folder;
    writeFile(folder.file("IMAGE.ZNVF"), makeImage(4095));
    form.ePGMFileName.setText(folder.file("IMAGE.ZNVF").string());
    ShowWindow(window, SW_SHOW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus->name());
        form.eIPAddress.setText("127.0.0.5");
        SetFocus(of(*c.focus));
        ASSERT_EQ(focusedName(), c.focus->name());
        // Once the operation has disabled the inputs, a user presses Update, Firmware
        // Version and Space again, and types.
        std::string focusDuring;
        link.afterWrite = [&](const std::string&) {
            if (form.btVersion.enabled() || !focusDuring.empty())
                return;
            focusDuring = focusedName();
            press('U', L'u', true);
            press('V', L'v', true);
            press(VK_SPACE, L' ');
            press('X', L'x');
        };
        const std::size_t written = link.written.size();
        press(c.key, c.character, c.alt);
        pump(platform);
        link.afterWrite = {};
        EXPECT_GT(link.written.size(), written) << "no operation ran";
        EXPECT_EQ(focusDuring, "the window");
        EXPECT_EQ(form.eIPAddress.text(), "127.0.0.5");
        EXPECT_EQ(text(of(form.eIPAddress)), L"127.0.0.5");
        EXPECT_EQ(focusedName(), c.focusAfter->name()) << "the focus did not come back";
    }
}

// ---- A form of its own, for what the loader's handlers would hide ----

template <class FormOfTest>
struct OwnFormWindow : WindowTest {
    std::unique_ptr<FormOfTest> owned;
    tk::Win32Platform platform;
    tk::Application application{platform, "test"};
    FormOfTest& form = *(owned = std::make_unique<FormOfTest>(application));
    HWND window = platform.windowFor(form);

    HWND of(const tk::Control& control) const { return controlAt(window, control.bounds()); }
};

struct ButtonWindow : OwnFormWindow<ButtonForm> {
    int clicks = 0;

    ButtonWindow()
    {
        form.go.OnClick = [this] { ++clicks; };
    }

    // Alt+G as the message loop hands it to the dialog manager.
    void pressAltG()
    {
        MSG message{controlAt(window, form.box.bounds()), WM_SYSCHAR, 'g', LPARAM(1) << 29, 0, {}};
        if (!IsDialogMessageW(window, &message))
            DispatchMessageW(&message);
        pump(platform);
    }
};

TEST_F(ButtonWindow, TabOrderFollowsTheTabOrderNotTheDeclarationOrder)
{
    const HWND box = controlAt(window, form.box.bounds());
    const HWND go = controlAt(window, form.go.bounds());
    const HWND tick = controlAt(window, form.tick.bounds());
    EXPECT_EQ(GetNextDlgTabItem(window, box, FALSE), go);
    EXPECT_EQ(GetNextDlgTabItem(window, go, FALSE), tick);
    EXPECT_EQ(GetNextDlgTabItem(window, tick, FALSE), box);
}

TEST_F(ButtonWindow, AltLetterPressesTheButtonOnlyWhileItIsEnabled)
{
    pressAltG();
    EXPECT_EQ(clicks, 1);
    form.go.setEnabled(false);
    pressAltG();
    SendMessageW(controlAt(window, form.go.bounds()), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
}

// The first window titled caption that comes up within five seconds; a box is found
// before its texts are in, and shown once they are.
HWND awaitWindow(const std::wstring& caption)
{
    for (int tries = 0; tries < 500; ++tries) {
        const HWND found = FindWindowW(nullptr, caption.c_str());
        if (found && IsWindowVisible(found))
            return found;
        Sleep(10);
    }
    return nullptr;
}

// The texts of the static controls in the first window titled caption that comes up
// within five seconds, which is then dismissed with OK.
std::vector<std::wstring> dismissBox(const std::wstring& caption)
{
    std::vector<std::wstring> texts;
    const HWND box = awaitWindow(caption);
    if (!box)
        return texts;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) -> BOOL {
            if (className(child) == L"Static")
                reinterpret_cast<std::vector<std::wstring>*>(found)->push_back(
                    (GetWindowLongW(child, GWL_STYLE) & SS_ICON) ? L"<icon>" : text(child));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return texts;
}

TEST_F(ButtonWindow, AnErrorInAHandlerComesUpInABoxTitledWithTheProgramsName)
{
    form.go.OnClick = [] { throw std::runtime_error("Socket Error # 10061\r\nConnection refused."); };
    std::vector<std::wstring> shown;
    std::thread user([&] { shown = dismissBox(L"test"); });
    SendMessageW(controlAt(window, form.go.bounds()), BM_CLICK, 0, 0);
    user.join();
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"<icon>", L"Socket Error # 10061\r\nConnection refused."}));
    EXPECT_FALSE(application.busy());
}

TEST_F(ButtonWindow, SpaceAndEnterPressTheFocusedButton)
{
    ShowWindow(window, SW_SHOW);
    const HWND go = controlAt(window, form.go.bounds());
    SetFocus(go);
    ASSERT_EQ(GetFocus(), go);
    // The keys as the message loop hands them to the dialog manager.
    auto key = [&](UINT message, WPARAM virtualKey) {
        MSG keyMessage{go, message, virtualKey, message == WM_KEYUP ? LPARAM(0xC0000001) : LPARAM(1), 0, {}};
        if (!IsDialogMessageW(window, &keyMessage))
            DispatchMessageW(&keyMessage);
        pump(platform);
    };
    key(WM_KEYDOWN, VK_SPACE);
    key(WM_KEYUP, VK_SPACE);
    EXPECT_EQ(clicks, 1) << "Space";
    key(WM_KEYDOWN, VK_RETURN);
    key(WM_KEYUP, VK_RETURN);
    EXPECT_EQ(clicks, 2) << "Enter";
}

TEST_F(ButtonWindow, DisablingTheFocusedControlHandsTheFocusOn)
{
    ShowWindow(window, SW_SHOW);
    const HWND go = controlAt(window, form.go.bounds());
    SetFocus(go);
    ASSERT_EQ(GetFocus(), go);
    form.go.setEnabled(false);
    EXPECT_EQ(GetFocus(), controlAt(window, form.tick.bounds()));  // the next tab stop
}

// The focus parked on the window stays there while the user switches to another
// window and back, or the activation would hand it to a control; parked or brought
// back while another window is active, it is where it belongs once the window is
// active again, and the other window stays active meanwhile.
TEST_F(ButtonWindow, TheParkedFocusOutlastsASwitchToAnotherWindow)
{
    const HWND go = controlAt(window, form.go.bounds());  // not the first tab stop, where a lost focus lands
    const HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                       100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    ShowWindow(window, SW_SHOW);
    SetActiveWindow(window);
    SetFocus(go);
    ASSERT_EQ(GetFocus(), go);
    auto activate = [&](HWND which) {
        SetActiveWindow(which);
        pump(platform);
        return GetActiveWindow() == which;
    };
    struct Step {
        const char* what;
        bool whileAway;  // done while the other window is active
        void (tk::Form::*change)();
        HWND focusAfter;  // once the window is active again
    };
    const Step steps[] = {
        {"parked while active", false, &tk::Form::parkFocus, window},
        {"brought back while active", false, &tk::Form::restoreFocus, go},
        {"parked while away", true, &tk::Form::parkFocus, window},
        {"brought back while away", true, &tk::Form::restoreFocus, go},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.whileAway) {
            ASSERT_TRUE(activate(other));
        }
        (form.*step.change)();
        EXPECT_EQ(GetActiveWindow(), step.whileAway ? other : window) << "the activation moved";
        if (!step.whileAway) {
            EXPECT_EQ(GetFocus(), step.focusAfter);
            ASSERT_TRUE(activate(other));
        }
        ASSERT_TRUE(activate(window));
        EXPECT_EQ(GetFocus(), step.focusAfter);
    }
    DestroyWindow(other);
}

TEST_F(ButtonWindow, CloseRequestBetweenHandlersClosesTheWindow)
{
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ButtonWindow, CloseRequestDuringAHandlerWaitsUntilItReturned)
{
    bool openAfterRequest = false;
    form.go.OnClick = [&] {
        SendMessageW(window, WM_CLOSE, 0, 0);
        pump(platform);
        openAfterRequest = IsWindow(window);
    };
    SendMessageW(controlAt(window, form.go.bounds()), BM_CLICK, 0, 0);
    EXPECT_TRUE(openAfterRequest);
    pump(platform);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ButtonWindow, MessageLoopEndsWhenTheMainWindowCloses)
{
    PostMessageW(window, WM_CLOSE, 0, 0);
    application.Run(form);  // returns, or the test hangs and ctest's time-out fails it
    EXPECT_FALSE(IsWindow(window));
}

// The desktop session ends (log-off, shutdown): the window lets it, and once it does,
// the form finishes what must not be cut off, as an event handler, before the
// process ends; the window stays as it is. A session end called off changes nothing.
TEST_F(ButtonWindow, TheEndOfTheSessionHasTheFormFinishWhatItMust)
{
    int finished = 0;
    bool asHandler = false;
    form.OnSessionEnd = [&] {
        ++finished;
        asHandler = application.busy();
    };
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(finished, 0) << "the session may yet go on";
    SendMessageW(window, WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(finished, 0) << "called off";
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(asHandler);
    EXPECT_TRUE(IsWindow(window));
}

// ---- Rows that come and go: hidden controls, captions and progress set later ----

// A row of a window whose rows are filled at start: a label naming a progress bar,
// a check box and a box, and a button that stays.
struct RowForm : tk::Form {
    tk::Label place;
    tk::ProgressBar progress;
    tk::CheckBox pick;
    tk::Edit note;
    tk::Button go;
    explicit RowForm(tk::Application& application)
        : tk::Form(application, "Rows", 300, 80, {"Tahoma", 11}),
          place("place", {8, 8, 60, 17}, ""),
          progress("progress", {70, 8, 120, 17}),
          pick("pick", {200, 8, 90, 17}, "", 0),
          note("note", {8, 40, 80, 21}, "", 1),
          go(application, "go", {100, 40, 60, 25}, "&Go", 2)
    {
        declare(place);
        declare(progress);
        declare(pick);
        declare(note);
        declare(go);
        place.setFocusControl(progress);
    }
};

using RowWindow = OwnFormWindow<RowForm>;

TEST_F(RowWindow, AHiddenControlIsNeitherDrawnNorATabStopNorReadAndComesBackWhenShown)
{
    ShowWindow(window, SW_SHOW);
    const std::vector<tk::Control*> controls = {&form.place, &form.progress, &form.pick, &form.note, &form.go};
    auto tabStops = [&] {
        std::vector<HWND> seen;
        HWND at = GetNextDlgTabItem(window, nullptr, FALSE);
        for (const HWND first = at; at && seen.size() < 10; at = GetNextDlgTabItem(window, at, FALSE)) {
            seen.push_back(at);
            if (GetNextDlgTabItem(window, at, FALSE) == first)
                break;
        }
        return seen;
    };
    for (tk::Control* control : controls) {
        SCOPED_TRACE(control->name());
        const HWND child = of(*control);
        ASSERT_NE(child, window);
        control->setVisible(false);
        EXPECT_FALSE(IsWindowVisible(child));
        const std::vector<HWND> stops = tabStops();
        EXPECT_EQ(std::count(stops.begin(), stops.end(), child), 0);
        EXPECT_TRUE(accessibleState(child) & STATE_SYSTEM_INVISIBLE);

        control->setVisible(true);
        EXPECT_TRUE(IsWindowVisible(child));
        EXPECT_FALSE(accessibleState(child) & STATE_SYSTEM_INVISIBLE);
        const std::vector<HWND> stopsAgain = tabStops();
        EXPECT_EQ(std::count(stopsAgain.begin(), stopsAgain.end(), child), control->tabOrder() >= 0 ? 1 : 0);
    }
}

// Hidden while the window is active, or while another is and the window would give
// it the focus back on activation: keys must not reach a control nobody sees.
TEST_F(RowWindow, AHiddenControlHasNoFocus)
{
    ShowWindow(window, SW_SHOW);
    SetActiveWindow(window);
    SetFocus(of(form.pick));
    ASSERT_EQ(GetFocus(), of(form.pick));
    form.pick.setVisible(false);
    EXPECT_EQ(GetFocus(), of(form.note));

    const HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                       100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetActiveWindow(other);
    pump(platform);
    ASSERT_EQ(GetActiveWindow(), other);
    form.note.setVisible(false);
    SetActiveWindow(window);
    pump(platform);
    EXPECT_NE(GetFocus(), of(form.note));
    DestroyWindow(other);
}

TEST_F(RowWindow, ACaptionSetAfterTheWindowIsBuiltIsShownAndRead)
{
    form.pick.setCaption("wlan3");
    EXPECT_EQ(text(of(form.pick)), L"wlan3");
    EXPECT_EQ(readAloud(of(form.pick)).name, L"wlan3");
}

TEST_F(RowWindow, AProgressBarSitsAtItsBoundsAndFollowsTheModel)
{
    const HWND bar = of(form.progress);
    EXPECT_EQ(className(bar), PROGRESS_CLASSW);
    const RECT rect = clientRect(window, bar);
    const tk::Bounds bounds = form.progress.bounds();
    EXPECT_EQ(rect.left, bounds.left);
    EXPECT_EQ(rect.top, bounds.top);
    EXPECT_EQ(rect.right - rect.left, bounds.width);
    EXPECT_EQ(rect.bottom - rect.top, bounds.height);
    PBRANGE range{};
    SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
    form.progress.setPosition(47);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 47);
    form.progress.setEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(bar));
    form.progress.setEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(bar));
}

TEST_F(RowWindow, EveryControlIsScaledWithTheWindowsDpi)
{
    std::vector<std::pair<const tk::Control*, HWND>> children;
    for (const tk::Control* control : form.controls())
        children.emplace_back(control, of(*control));
    RECT suggested{0, 0, 800, 300};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    for (const auto& [control, child] : children) {
        SCOPED_TRACE(control->name());
        const RECT rect = clientRect(window, child);
        const tk::Bounds bounds = control->bounds();
        EXPECT_EQ(rect.left, 2 * bounds.left);
        EXPECT_EQ(rect.top, 2 * bounds.top);
        EXPECT_EQ(rect.right - rect.left, 2 * bounds.width);
        EXPECT_EQ(rect.bottom - rect.top, 2 * bounds.height);
    }
}

// Rows' labels are filled once the window is up; each names its row's bar still.
TEST_F(RowWindow, ScreenReadersReadAProgressBarByItsLabelWithItsValue)
{
    form.place.setText("wlan2");
    form.progress.setPosition(47);
    EXPECT_EQ(readAloud(of(form.progress)), (Heard{ROLE_SYSTEM_PROGRESSBAR, L"wlan2", L"47%"}));
    form.place.setText("wlan5");
    form.progress.setPosition(100);
    EXPECT_EQ(readAloud(of(form.progress)), (Heard{ROLE_SYSTEM_PROGRESSBAR, L"wlan5", L"100%"}));
}

// ---- Closing, as the form decides ----

struct CloseCase {
    const char* what;
    bool duringHandler;  // the request comes while a handler runs
    bool answer;         // the form's OnCloseQuery
    friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.what; }
};

class CloseQuery : public ButtonWindow, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQuery, TheFormIsAskedOnceNoHandlerRunsAndItsAnswerKeepsOrClosesTheWindow)
{
    int asked = 0;
    bool busyWhenAsked = false;
    form.OnCloseQuery = [&] {
        ++asked;
        busyWhenAsked = application.busy();
        return GetParam().answer;
    };
    if (GetParam().duringHandler) {
        int askedDuringHandler = -1;
        form.go.OnClick = [&] {
            SendMessageW(window, WM_CLOSE, 0, 0);
            pump(platform);
            askedDuringHandler = asked;
        };
        SendMessageW(controlAt(window, form.go.bounds()), BM_CLICK, 0, 0);
        EXPECT_EQ(askedDuringHandler, 0) << "asked while the handler ran";
    } else {
        SendMessageW(window, WM_CLOSE, 0, 0);
    }
    pump(platform);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(busyWhenAsked) << "the question is an event handler of its own";
    EXPECT_EQ(bool(IsWindow(window)), !GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Requests, CloseQuery,
                         ::testing::Values(CloseCase{"KeptBetweenHandlers", false, false},
                                           CloseCase{"ClosedBetweenHandlers", false, true},
                                           CloseCase{"KeptAfterAHandler", true, false},
                                           CloseCase{"ClosedAfterAHandler", true, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// ---- Work from other threads, and questions ----

// Runs the window thread's messages until done() holds; gives up after a minute
// rather than hang.
bool pumpUntil(tk::Platform& platform, const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        platform.processMessages();
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    return done();
}

struct Ran {
    int poster;
    int piece;
    bool operator==(const Ran&) const = default;
};

TEST_F(ButtonWindow, WorkPostedFromOtherThreadsRunsOnTheWindowsThreadInEachPostersOrder)
{
    constexpr int kPosters = 4, kPieces = 200;
    const DWORD windowThread = GetCurrentThreadId();
    std::atomic<int> runs = 0, elsewhere = 0;
    std::vector<Ran> ran;  // touched on the window's thread only
    std::vector<std::thread> posters;
    for (int poster = 0; poster < kPosters; ++poster) {
        posters.emplace_back([&, poster] {
            for (int piece = 0; piece < kPieces; ++piece) {
                platform.postToWindowThread([&, poster, piece] {
                    if (GetCurrentThreadId() == windowThread)
                        ran.push_back({poster, piece});
                    else
                        ++elsewhere;
                    ++runs;
                });
            }
        });
    }
    const bool allRan = pumpUntil(platform, [&] { return runs == kPosters * kPieces; });
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(allRan) << runs << " ran";
    EXPECT_EQ(elsewhere, 0);
    for (int poster = 0; poster < kPosters; ++poster) {
        std::vector<int> order;
        for (const Ran& r : ran) {
            if (r.poster == poster)
                order.push_back(r.piece);
        }
        EXPECT_EQ(order.size(), std::size_t(kPieces)) << "poster " << poster;
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "poster " << poster;
    }
}

TEST_F(ButtonWindow, PostingNeverWaitsForTheWindowsThread)
{
    // The window's thread takes no message until the poster is through.
    int ran = 0;
    auto posted = std::async(std::launch::async, [&] {
        for (int piece = 0; piece < 100; ++piece)
            platform.postToWindowThread([&] { ++ran; });
    });
    const bool returned = posted.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const int ranMeanwhile = returned ? ran : -1;
    pumpUntil(platform, [&] { return posted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(returned) << "the poster waited for the window's thread";
    EXPECT_EQ(ranMeanwhile, 0) << "work ran on the poster's thread";
    EXPECT_TRUE(pumpUntil(platform, [&] { return ran == 100; }));
}

TEST(PostedWork, WorkStillQueuedWhenThePlatformGoesIsDroppedUnrun)
{
    bool ran = false;
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = held;
    {
        tk::Win32Platform platform;
        std::thread([&platform, &ran, held = std::move(held)] {
            platform.postToWindowThread([&ran, held] { ran = true; });
        }).join();
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watched.expired()) << "the work was kept";
}

struct AnswerCase {
    const char* what;
    UINT message;  // sent to the box
    WPARAM command;
    bool expected;
    friend void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.what; }
};

class Question : public ButtonWindow, public ::testing::WithParamInterface<AnswerCase> {};

// Another thread posts work while the box is up: the box's own loop runs it in order,
// and the last piece answers the box.
TEST_P(Question, TheBoxsLoopRunsPostedWorkAndTheAnswerIsTrueOnlyForYes)
{
    const DWORD windowThread = GetCurrentThreadId();
    std::vector<int> ranWhileUp;
    std::thread user([&] {
        const HWND box = awaitWindow(L"Question");
        if (!box)
            return;
        for (int piece = 0; piece < 3; ++piece) {
            platform.postToWindowThread([&, box, piece] {
                if (GetCurrentThreadId() == windowThread && IsWindow(box))
                    ranWhileUp.push_back(piece);
            });
        }
        platform.postToWindowThread([box, answer = GetParam()] { SendMessageW(box, answer.message, answer.command, 0); });
    });
    const bool answer = platform.askYesNo("Go on?", "Question", tk::Answer::No);
    user.join();
    EXPECT_EQ(ranWhileUp, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(answer, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, Question,
                         ::testing::Values(AnswerCase{"Yes", WM_COMMAND, IDYES, true},
                                           AnswerCase{"No", WM_COMMAND, IDNO, false},
                                           AnswerCase{"Closed", WM_CLOSE, 0, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The id of the box's default push button, the one Enter presses; 0: none.
int defaultButtonOf(HWND box)
{
    int found = 0;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM id) -> BOOL {
            if (className(child) == L"Button" && (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                *reinterpret_cast<int*>(id) = GetDlgCtrlID(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Enter presses the box's default button: the answer the question names as safe.
TEST_F(ButtonWindow, TheSafeAnswerIsTheQuestionsDefaultButton)
{
    for (const tk::Answer safe : {tk::Answer::No, tk::Answer::Yes}) {
        SCOPED_TRACE(safe == tk::Answer::No ? "No" : "Yes");
        int defaultButton = 0;
        std::thread user([&] {
            const HWND box = awaitWindow(L"Question");
            if (!box)
                return;
            defaultButton = defaultButtonOf(box);
            PostMessageW(box, WM_COMMAND, IDNO, 0);
        });
        platform.askYesNo("Stop the running updates now?", "Question", safe);
        user.join();
        EXPECT_EQ(defaultButton, safe == tk::Answer::No ? IDNO : IDYES);
    }
}

TEST_F(ButtonWindow, PostedWorkRunsAsAnEventHandlerWhoseErrorComesUpInABoxAndTheLoopGoesOn)
{
    bool busyWhileRunning = false;
    bool ranAfter = false;
    std::vector<std::wstring> shown;
    std::thread user([&] { shown = dismissBox(L"test"); });
    std::thread([&] {
        application.post([&] {
            busyWhileRunning = application.busy();
            throw std::runtime_error("Socket Error # 10054\r\nConnection reset.");
        });
        application.post([&] { ranAfter = true; });
    }).join();
    EXPECT_TRUE(pumpUntil(platform, [&] { return ranAfter; }));
    user.join();
    EXPECT_TRUE(busyWhileRunning);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"<icon>", L"Socket Error # 10054\r\nConnection reset."}));
}

// ---- The status line ----

struct StatusColorCase {
    tk::TColor color;
    COLORREF expected;  // CLR_INVALID: the system's button face
    const char* name;
    friend void PrintTo(const StatusColorCase& c, std::ostream* out) { *out << c.name; }
};

class StatusColor : public LoaderWindow, public ::testing::WithParamInterface<StatusColorCase> {};

TEST_P(StatusColor, PaintsItsWholeAreaInItsColourAndItsTextOnOneCentredLineAtTheTop)
{
    const COLORREF expected = GetParam().expected == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : GetParam().expected;
    const HWND status = controlAt(window, form.lbPrompt.bounds());
    form.lbPrompt.setColor(GetParam().color == tk::clRed ? tk::clLime : tk::clRed);
    form.lbPrompt.setColor(GetParam().color);

    const Picture empty = paintOf(status);
    ASSERT_EQ(empty.width, 494);
    for (COLORREF pixel : empty.pixels)
        ASSERT_EQ(pixel, expected);

    form.lbPrompt.setText("Update Complete. Turn off power.");
    const Picture written = paintOf(status);
    int left = written.width, right = -1, top = written.height, bottom = -1;
    for (int y = 0; y < written.height; ++y) {
        for (int x = 0; x < written.width; ++x) {
            if (written.at(x, y) != expected) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0) << "no text painted";
    EXPECT_LE(std::abs((left + right) - (written.width - 1)), 4) << left << ".." << right;  // centred
    EXPECT_LE(top, 4);                                                                      // at the top
    EXPECT_LT(bottom - top, 20);                                                            // one line
    EXPECT_GT(right - left, 100);
}

INSTANTIATE_TEST_SUITE_P(Colors, StatusColor,
                         ::testing::Values(StatusColorCase{tk::clBtnFace, CLR_INVALID, "ButtonFace"},
                                           StatusColorCase{tk::clLime, RGB(0, 255, 0), "Lime"},
                                           StatusColorCase{tk::clRed, RGB(255, 0, 0), "Red"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a screen reader hears when told to speak: every live-region change of the
// status line, with what MSAA reads of the line at that moment.
std::vector<Heard>* heardAnnouncements = nullptr;

void CALLBACK announcementHeard(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (heardAnnouncements != nullptr && object == OBJID_CLIENT && child == CHILDID_SELF)
        heardAnnouncements->push_back(readAloud(window));
}

// The loader's window on a clock the test moves.
struct ClockedPlatform : tk::Win32Platform {
    std::chrono::steady_clock::time_point clock{};
    std::chrono::steady_clock::time_point now() const override { return clock; }
};

struct AnnouncingWindow : WindowTest {
    zenvar::TCOMPort link;  // never opened
    std::unique_ptr<TfUpdate> owned;
    ClockedPlatform platform;
    tk::Application application{platform, "zenvar-loader"};
    TfUpdate& form = *(owned = std::make_unique<TfUpdate>(application, link));
    HWND window = platform.windowFor(form);
    std::vector<Heard> heard;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr,
                                         announcementHeard, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);

    AnnouncingWindow() { heardAnnouncements = &heard; }
    ~AnnouncingWindow() override
    {
        UnhookWinEvent(hook);
        heardAnnouncements = nullptr;
    }
};

TEST_F(AnnouncingWindow, AScreenReaderHearsTheStatusBarSayWhatItShows)
{
    using namespace std::chrono_literals;
    ASSERT_NE(hook, nullptr);
    auto progress = [&](std::chrono::milliseconds later, const char* text) {
        platform.clock += later;
        form.lbPrompt.setProgressText(text);
        pump(platform);
    };
    form.lbPrompt.setText("Trying to connect");
    pump(platform);
    progress(990ms, "1%");  // painted; too soon to be said
    progress(10ms, "2%");   // a second after the last announcement, but too soon to be painted
    progress(30ms, "3%");   // painted, and said
    form.lbPrompt.setText("Update Complete. Turn off power.");
    pump(platform);

    const auto statusBar = [](const wchar_t* text) { return Heard{ROLE_SYSTEM_STATUSBAR, text, text}; };
    EXPECT_EQ(heard, (std::vector<Heard>{statusBar(L"Trying to connect"), statusBar(L"3%"),
                                         statusBar(L"Update Complete. Turn off power.")}));
}

// ---- The open dialog's filter ----

TEST(Win32Filter, DisplayAndPatternPairsBecomeADoubleNulList)
{
    using namespace std::string_literals;
    EXPECT_EQ(tk::toWin32Filter("ZenvarWiFi Firmware File[*.ZNVF]|*.ZNVF"),
              L"ZenvarWiFi Firmware File[*.ZNVF]\0*.ZNVF\0"s);
    EXPECT_EQ(tk::toWin32Filter("Images|*.ZNVF;*.BIN|All|*.*"), L"Images\0*.ZNVF;*.BIN\0All\0*.*\0"s);
}

}  // namespace
