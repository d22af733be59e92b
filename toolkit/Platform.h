#pragma once

#include "toolkit/EventSound.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tk {

class Form;
class OpenDialog;

// The answer a question takes when the user only presses Enter: the one that does no
// harm, whichever it is for that question.
enum class Answer { Yes, No };

// What a toolkit binding supplies: the Qt window on Linux, the Win32 window on
// Windows, or the headless stand-in that tests drive.
class Platform {
public:
    virtual ~Platform() = default;

    // Shows the main window and runs the message loop until it has closed.
    virtual void runMessageLoop(Form& mainForm) = 0;
    // Dispatches every queued input and paint message, then returns.
    virtual void processMessages() = 0;
    // Runs the dialog modally; the full path of the confirmed file, or nothing on cancel.
    virtual std::optional<std::string> runOpenDialog(const OpenDialog& dialog) = 0;
    // A modal box with an error icon and one OK button; returns once dismissed.
    virtual void showErrorBox(const std::string& text, const std::string& caption) = 0;
    // A modal box with a question icon, Yes and No, byDefault taking Enter; true for
    // Yes. Closing it is No.
    virtual bool askYesNo(const std::string& text, const std::string& caption, Answer byDefault) = 0;
    // Called from any thread: runs work on the window's thread, after what is queued
    // there already, in the order posted. Work still queued when the message loop has
    // ended is dropped unrun.
    virtual void postToWindowThread(std::function<void()> work) = 0;
    // Closes the main window for good (a close request that had to wait).
    virtual void closeMainWindow(Form& mainForm) = 0;
    // Starts the system's event sound and returns at once; a system without sound
    // plays nothing, and says nothing about it.
    virtual void playSound(EventSound sound) = 0;
    // The time that paces repaints and announcements: the system's, or a test's.
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};

}  // namespace tk
