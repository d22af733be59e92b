#include "toolkit/win32/FormWindow.h"

#include "toolkit/Application.h"
#include "toolkit/StatusLine.h"
#include "toolkit/Tile.h"
#include "toolkit/win32/GdiText.h"
#include "toolkit/win32/LabelWindow.h"
#include "toolkit/win32/ProgressBarWindow.h"
#include "toolkit/win32/TileWindow.h"
#include "toolkit/win32/WideText.h"

#include <commctrl.h>

#include <algorithm>

namespace tk::win32 {
namespace {

constexpr wchar_t kClassName[] = L"ZenvarForm";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// Posted by closeApproved: the window goes once the handler that approved it has returned.
constexpr UINT kCloseApproved = WM_APP + 1;
// Control ids start above IDOK and IDCANCEL, which the dialog manager sends for
// Enter and Escape.
constexpr int kFirstControlId = 100;

int scaled(int value, UINT dpi)
{
    return MulDiv(value, int(dpi), USER_DEFAULT_SCREEN_DPI);
}

void registerClass(WNDPROC procedure)
{
    static const bool registered = [procedure] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        // The program's icon is its first icon resource; the system's when it has none.
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

std::wstring windowText(HWND window)
{
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

HWND createControl(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style, DWORD extendedStyle,
                   int id)
{
    return CreateWindowExW(extendedStyle, windowClass, toWide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                           0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

}  // namespace

FormWindow::FormWindow(Form& form) : form_(form)
{
    registerClass(&FormWindow::procedure);
    window_ = CreateWindowExW(0, kClassName, toWide(form.caption()).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window_)
        return;
    buildControls();
    bindFocus();

    // No layout manager: the controls keep their places when the window is resized,
    // unless the form lays them out anew (WM_SIZE).
    const UINT dpi = GetDpiForWindow(window_);
    const RECT frame = frameOf(form.clientWidth(), form.clientHeight(), dpi);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    layout(dpi);
    built_ = true;
}

FormWindow::~FormWindow()
{
    // A model that outlives its window keeps working; its changes have nowhere to go.
    for (const Child& child : children_) {
        child.control->setObserver({});
        child.control->setPlacementObserver({});
    }
    form_.bindFocus({});
    if (window_)
        DestroyWindow(window_);
    releaseFonts();
}

void FormWindow::closeApproved()
{
    if (window_)
        PostMessageW(window_, kCloseApproved, 0, 0);
}

void FormWindow::buildControls()
{
    // The dialog manager tabs through WS_TABSTOP controls in their z-order, which is
    // the order of creation: tab stops first, by tab order, then the rest. A label
    // that names a control goes just before it, where screen readers look for the
    // static text that names a control.
    std::vector<Control*> ordered = form_.controls();
    std::stable_sort(ordered.begin(), ordered.end(), [](const Control* a, const Control* b) {
        const bool aStops = a->tabOrder() >= 0, bStops = b->tabOrder() >= 0;
        if (aStops != bStops)
            return aStops;
        return aStops && a->tabOrder() < b->tabOrder();
    });
    std::vector<Control*> created;
    auto create = [&](Control& control) {
        if (std::find(created.begin(), created.end(), &control) != created.end())
            return;
        created.push_back(&control);
        Child child = buildControl(control, kFirstControlId + int(children_.size()));
        if (!child.window)
            return;
        control.setPlacementObserver(
            [this, &control, window = child.window] { place(control, window, GetDpiForWindow(window_)); });
        children_.push_back(std::move(child));
    };
    for (Control* control : ordered) {
        for (Control* other : form_.controls()) {
            const auto* label = dynamic_cast<const Label*>(other);
            if (label && label->focusControl() == control)
                create(*other);
        }
        create(*control);
    }
    // The first tab stop has the focus when the window first becomes active.
    for (const Child& child : children_) {
        if (child.control->tabOrder() >= 0) {
            focusWhenInactive_ = child.window;
            break;
        }
    }
}

void FormWindow::bindFocus()
{
    // While the window is not active, the focus it gets back on activation stands in
    // for the focus.
    auto focused = [this]() -> Control* {
        const HWND focus = GetActiveWindow() == window_ ? GetFocus() : focusWhenInactive_;
        for (const Child& child : children_) {
            if (child.window == focus)
                return child.control;
        }
        return nullptr;
    };
    auto moveTo = [this](Control* control) {
        HWND target = window_;
        for (const Child& child : children_) {
            if (child.control == control)
                target = child.window;
        }
        if (GetActiveWindow() == window_)
            SetFocus(target);
        else
            focusWhenInactive_ = target;
    };
    form_.bindFocus({focused, moveTo});
}

FormWindow::Child FormWindow::buildControl(Control& control, int id)
{
    Application& application = form_.application();
    if (auto* label = dynamic_cast<Label*>(&control)) {
        const HWND window = createLabelWindow(window_, *label, id);
        auto refresh = [this, window, label] {
            SetWindowTextW(window, toWide(label->text()).c_str());
            EnableWindow(window, label->enabled());
            setShown(window, label->visible());
            InvalidateRect(window, nullptr, TRUE);
        };
        refresh();
        label->setObserver(refresh);
        if (auto* statusLine = dynamic_cast<StatusLine*>(label))
            statusLine->setAnnouncer([window](const std::string&) { announce(window); });
        return {label, window, {}};
    }
    if (auto* edit = dynamic_cast<Edit*>(&control)) {
        const HWND window = createControl(window_, L"EDIT", edit->text(), WS_TABSTOP | ES_AUTOHSCROLL,
                                          WS_EX_CLIENTEDGE, id);
        SendMessageW(window, EM_SETLIMITTEXT, 0, 0);  // 0: as long as the system allows
        auto refresh = [this, window, edit] {
            setEditText(window, edit->text());
            setEnabled(window, edit->enabled());
            setShown(window, edit->visible());
        };
        refresh();
        edit->setObserver(refresh);
        // EN_CHANGE follows every change: typed, or set from outside by assistive
        // technology (the accessible object's value, WM_SETTEXT). All of them go to
        // the model but the model's own sets, so that those do not echo back.
        auto onCommand = [this, window, edit, &application](WORD code) {
            if (code != EN_CHANGE || settingEditText_)
                return;
            application.dispatch([&] { edit->setText(toUtf8(windowText(window))); });
        };
        return {edit, window, onCommand};
    }
    if (auto* button = dynamic_cast<Button*>(&control)) {
        // The "&" in the caption gives the Alt+letter accelerator through the dialog manager.
        const HWND window = createControl(window_, L"BUTTON", button->caption(), WS_TABSTOP | BS_PUSHBUTTON, 0, id);
        auto refresh = [this, window, button] {
            setEnabled(window, button->enabled());
            setShown(window, button->visible());
        };
        refresh();
        button->setObserver(refresh);
        // Button::click runs the handler through the application and ignores a disabled button.
        auto onCommand = [button](WORD code) {
            if (code == BN_CLICKED)
                button->click();
        };
        return {button, window, onCommand};
    }
    if (auto* checkBox = dynamic_cast<CheckBox*>(&control)) {
        const HWND window =
            createControl(window_, L"BUTTON", checkBox->caption(), WS_TABSTOP | BS_AUTOCHECKBOX, 0, id);
        auto refresh = [this, window, checkBox] {
            const bool shown = SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
            if (shown != checkBox->checked())
                SendMessageW(window, BM_SETCHECK, checkBox->checked() ? BST_CHECKED : BST_UNCHECKED, 0);
            const std::wstring caption = toWide(checkBox->caption());
            if (windowText(window) != caption)
                SetWindowTextW(window, caption.c_str());
            setEnabled(window, checkBox->enabled());
            setShown(window, checkBox->visible());
        };
        refresh();
        checkBox->setObserver(refresh);
        auto onCommand = [window, checkBox, &application](WORD code) {
            if (code != BN_CLICKED)
                return;
            const bool checked = SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
            application.dispatch([&] { checkBox->setChecked(checked); });
        };
        return {checkBox, window, onCommand};
    }
    if (auto* tile = dynamic_cast<Tile*>(&control)) {
        const HWND window = createTileWindow(window_, *tile, id);
        auto refresh = [this, window, tile] {
            tileChanged(window);
            EnableWindow(window, tile->enabled());
            setShown(window, tile->visible());
        };
        refresh();
        tile->setObserver(refresh);
        return {tile, window, {}};
    }
    if (auto* progressBar = dynamic_cast<ProgressBar*>(&control)) {
        const HWND window = createProgressBarWindow(window_, labelOf(*progressBar), id);
        auto refresh = [this, window, progressBar] {
            SendMessageW(window, PBM_SETPOS, WPARAM(progressBar->position()), 0);
            EnableWindow(window, progressBar->enabled());
            setShown(window, progressBar->visible());
        };
        refresh();
        progressBar->setObserver(refresh);
        return {progressBar, window, {}};
    }
    return {&control, nullptr, {}};
}

HWND FormWindow::labelOf(const Control& control) const
{
    for (const Child& child : children_) {
        const auto* label = dynamic_cast<const Label*>(child.control);
        if (label && label->focusControl() == &control)
            return child.window;
    }
    return nullptr;
}

void FormWindow::layout(UINT dpi)
{
    releaseFonts();
    for (const Child& child : children_)
        place(*child.control, child.window, dpi);
}

void FormWindow::place(const Control& control, HWND window, UINT dpi)
{
    const Bounds bounds = control.bounds();
    SetWindowPos(window, nullptr, scaled(bounds.left, dpi), scaled(bounds.top, dpi), scaled(bounds.width, dpi),
                 scaled(bounds.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    const HFONT font = fontFor(control.font().value_or(form_.font()), dpi);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

RECT FormWindow::frameOf(int clientWidth, int clientHeight, UINT dpi)
{
    RECT frame{0, 0, scaled(clientWidth, dpi), scaled(clientHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
    return frame;
}

HFONT FormWindow::fontFor(const FontDescription& font, UINT dpi)
{
    const int height = scaled(font.pixelHeight, dpi);
    HFONT& made = fonts_[{toWide(font.family), height}];
    if (!made)
        made = makeFont(toWide(font.family), height);
    return made;
}

void FormWindow::releaseFonts()
{
    for (const auto& [key, font] : fonts_)
        DeleteObject(font);
    fonts_.clear();
}

void FormWindow::setEnabled(HWND control, bool enabled)
{
    if (bool(IsWindowEnabled(control)) == enabled)
        return;
    if (!enabled)
        handFocusOn(control);
    EnableWindow(control, enabled);
}

void FormWindow::setShown(HWND control, bool visible)
{
    if (bool(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) == visible)
        return;
    if (!visible)
        handFocusOn(control);
    ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

void FormWindow::handFocusOn(HWND control)
{
    if (GetFocus() != control)
        return;
    const HWND next = GetNextDlgTabItem(window_, control, FALSE);
    SetFocus(next && next != control ? next : window_);
}

void FormWindow::setEditText(HWND edit, const std::string& text)
{
    const std::wstring wanted = toWide(text);
    // Setting equal text would move the caret to the start under the user's hands.
    if (windowText(edit) == wanted)
        return;
    settingEditText_ = true;
    SetWindowTextW(edit, wanted.c_str());
    settingEditText_ = false;
}

LRESULT CALLBACK FormWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // Every way into the model goes through Application::dispatch, which lets no
    // exception out; noexcept makes sure none crosses the system's message loop.
    return self->handle(message, wParam, lParam);
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND window = window_;
    switch (message) {
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        if (id == IDOK) {
            // Enter, from the dialog manager: the focused button takes it, as Space.
            const HWND focus = GetFocus();
            for (const Child& child : children_) {
                if (child.window == focus && dynamic_cast<Button*>(child.control) && child.onCommand)
                    child.onCommand(BN_CLICKED);
            }
            return 0;
        }
        if (id >= kFirstControlId && id < kFirstControlId + children_.size()) {
            const Child& child = children_[id - kFirstControlId];
            if (child.onCommand)
                child.onCommand(HIWORD(wParam));
        }
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        // The check box's face, like the window's.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_ACTIVATE:
        // A plain window forgets its focused control when it loses activation.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && (focus == window_ || IsChild(window_, focus)))
                focusWhenInactive_ = focus;
        } else if (focusWhenInactive_ && IsWindowEnabled(focusWhenInactive_) &&
                   (GetWindowLongW(focusWhenInactive_, GWL_STYLE) & WS_VISIBLE)) {
            SetFocus(focusWhenInactive_);
            return 0;
        }
        break;
    case WM_SIZE:
        // Minimised, the window has no client area to lay out.
        if (built_ && wParam != SIZE_MINIMIZED) {
            const int dpi = int(GetDpiForWindow(window_));
            form_.resized(MulDiv(LOWORD(lParam), USER_DEFAULT_SCREEN_DPI, dpi),
                          MulDiv(HIWORD(lParam), USER_DEFAULT_SCREEN_DPI, dpi), wParam == SIZE_MAXIMIZED);
        }
        break;
    case WM_GETMINMAXINFO:
        if (const auto& sizing = form_.sizing()) {
            const RECT frame = frameOf(sizing->minimumWidth, sizing->minimumHeight, GetDpiForWindow(window_));
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        layout(HIWORD(wParam));
        return 0;
    }
    case WM_CLOSE:
        if (form_.application().requestClose(form_))
            DestroyWindow(window_);
        return 0;
    case WM_QUERYENDSESSION:
        // The session may end: what must not be cut off finishes once it does.
        return TRUE;
    case WM_ENDSESSION:
        // The process ends once this returns, its window left as it is.
        if (wParam)
            form_.application().sessionEnds(form_);
        return 0;
    case kCloseApproved:
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        // The one main window: its end is the end of the message loop.
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tk::win32
