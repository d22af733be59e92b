#pragma once

#include "toolkit/Platform.h"
#include "toolkit/win32/PostedWork.h"

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tk {

namespace win32 {
class FormWindow;
}

// The toolkit layer drawn with the Windows API: one top-level window per form, the
// system's controls inside it, the dialog manager for keys (IsDialogMessageW), and
// the system's open dialog and message box.
class Win32Platform : public Platform {
public:
    Win32Platform();
    ~Win32Platform() override;

    // The window of form, built hidden with its controls on first use. The platform
    // owns it; the form must outlive it.
    HWND windowFor(Form& form);

    void runMessageLoop(Form& mainForm) override;
    void processMessages() override;
    std::optional<std::string> runOpenDialog(const OpenDialog& dialog) override;
    void showErrorBox(const std::string& text, const std::string& caption) override;
    bool askYesNo(const std::string& text, const std::string& caption, Answer byDefault) override;
    void postToWindowThread(std::function<void()> work) override;
    void closeMainWindow(Form& mainForm) override;
    void playSound(EventSound sound) override;

    // The running executable's file name without its extension.
    static std::string programName();

private:
    // Keys go to the dialog manager first (Tab, accelerators), everything else on.
    void deliver(MSG& message);
    HWND dialogParent() const;

    // Screen readers get the status line's accessible object through COM.
    bool comInitialized_ = false;
    std::map<const Form*, std::unique_ptr<win32::FormWindow>> windows_;
    HWND mainWindow_ = nullptr;
    win32::PostedWork posted_;
};

// "Display|pattern[;pattern]|Display|pattern..." as the open dialog's filter: every
// part ended by a NUL, the whole list by one more.
std::wstring toWin32Filter(const std::string& filter);

}  // namespace tk
