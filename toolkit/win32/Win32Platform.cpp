#include "toolkit/win32/Win32Platform.h"

#include "toolkit/Form.h"
#include "toolkit/OpenDialog.h"
#include "toolkit/win32/FormWindow.h"
#include "toolkit/win32/WideText.h"

#include <commdlg.h>
#include <objbase.h>

#include <filesystem>
#include <vector>

namespace tk {

Win32Platform::Win32Platform()
    : comInitialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
{
}

Win32Platform::~Win32Platform()
{
    windows_.clear();
    if (comInitialized_)
        CoUninitialize();
}

HWND Win32Platform::windowFor(Form& form)
{
    auto& window = windows_[&form];
    if (!window)
        window = std::make_unique<win32::FormWindow>(form);
    // Boxes and dialogs belong to the window built last until a message loop names its own.
    if (!mainWindow_)
        mainWindow_ = window->handle();
    return window->handle();
}

void Win32Platform::runMessageLoop(Form& mainForm)
{
    const HWND window = windowFor(mainForm);
    mainWindow_ = window;
    const bool maximized = mainForm.sizing() && mainForm.sizing()->startMaximized;
    ShowWindow(window, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(window);
    // The main window posts the quit message when it is destroyed.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        deliver(message);
}

void Win32Platform::processMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Meant for the loop in runMessageLoop; leave it there.
            PostQuitMessage(int(message.wParam));
            return;
        }
        deliver(message);
    }
}

void Win32Platform::deliver(MSG& message)
{
    if (mainWindow_ && IsWindow(mainWindow_) && IsDialogMessageW(mainWindow_, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

std::optional<std::string> Win32Platform::runOpenDialog(const OpenDialog& dialog)
{
    const std::wstring filter = toWin32Filter(dialog.filter());
    const std::wstring defaultExt = win32::toWide(dialog.defaultExt());
    // Starts on the name last confirmed; room for the longest path Windows allows.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring last = win32::toWide(dialog.fileName());
    last.copy(file.data(), file.size() - 1);

    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialogParent();
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = file.data();
    request.nMaxFile = DWORD(file.size());
    request.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    request.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                    OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&request))
        return std::nullopt;
    return win32::toUtf8(file.data());
}

void Win32Platform::showErrorBox(const std::string& text, const std::string& caption)
{
    // The box shows the CR LF of socket errors as a line break.
    MessageBoxW(dialogParent(), win32::toWide(text).c_str(), win32::toWide(caption).c_str(), MB_ICONERROR | MB_OK);
}

bool Win32Platform::askYesNo(const std::string& text, const std::string& caption, Answer byDefault)
{
    // The first button, Yes, is the default unless the second is named.
    const UINT defaultButton = byDefault == Answer::Yes ? MB_DEFBUTTON1 : MB_DEFBUTTON2;
    return MessageBoxW(dialogParent(), win32::toWide(text).c_str(), win32::toWide(caption).c_str(),
                       MB_ICONQUESTION | MB_YESNO | defaultButton) == IDYES;
}

void Win32Platform::postToWindowThread(std::function<void()> work)
{
    posted_.post(std::move(work));
}

void Win32Platform::closeMainWindow(Form& mainForm)
{
    auto found = windows_.find(&mainForm);
    if (found != windows_.end())
        found->second->closeApproved();
}

void Win32Platform::playSound(EventSound sound)
{
    // The sounds of the system's scheme, played without waiting: "Asterisk" and
    // "Critical Stop", which the user may set in the sound settings.
    MessageBeep(sound == EventSound::Done ? MB_ICONASTERISK : MB_ICONHAND);
}

std::string Win32Platform::programName()
{
    std::vector<wchar_t> path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    return win32::toUtf8(std::filesystem::path(std::wstring(path.data(), length)).stem().wstring());
}

HWND Win32Platform::dialogParent() const
{
    if (mainWindow_ && IsWindowVisible(mainWindow_))
        return mainWindow_;
    return nullptr;
}

std::wstring toWin32Filter(const std::string& filter)
{
    std::wstring list = win32::toWide(filter);
    for (wchar_t& c : list) {
        if (c == L'|')
            c = L'\0';
    }
    // The part after the last "|" needs its NUL, and the list one more; c_str()
    // adds the final one.
    list.push_back(L'\0');
    return list;
}

}  // namespace tk
