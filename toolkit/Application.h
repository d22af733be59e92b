#pragma once

#include "toolkit/Platform.h"
#include "toolkit/EventSound.h"

#include <chrono>
#include <exception>
#include <functional>
#include <string>

namespace tk {

class Form;

// The application object: owns the message loop, runs event handlers under the
// default error handler, and holds back a close request until no handler runs.
class Application {
public:
    // title: the caption of the default handler's box, the executable's name
    // without its extension.
    Application(Platform& platform, std::string title);

    Platform& platform() { return platform_; }
    const std::string& title() const { return title_; }

    // Runs the message loop with mainForm as the main window until it closes.
    void Run(Form& mainForm);
    void ProcessMessages();
    void ShowErrorBox(const std::string& text);
    // A question with Yes and No under the application's title; true for Yes.
    // byDefault is the safe answer, which Enter gives.
    bool Ask(const std::string& text, Answer byDefault);
    // Called from any thread: runs work on the window's thread, as an event handler.
    void post(std::function<void()> work);
    std::chrono::steady_clock::time_point now() const;
    // The desktop's sound for work done or failed; never waits for it to be heard.
    void playSound(EventSound sound);

    // Runs one event handler. An error that escapes it is shown by the default
    // handler; the program carries on idle. Never lets an exception out.
    void dispatch(const std::function<void()>& handler);

    // True while an event handler runs.
    bool busy() const { return handlerDepth_ > 0; }

    // The window system asks to close the main window. Returns true when it may
    // close now; during an operation the close waits until the handler returned.
    // The form's OnCloseQuery has its say either way.
    bool requestClose(Form& form);
    // Closes the main window for good, without asking.
    void close(Form& form);
    // The session ends, or the program is told to end: the form's OnSessionEnd runs
    // as an event handler, and the program may end once this returns.
    void sessionEnds(Form& form);

private:
    void showException(const std::string& message);

    Platform& platform_;
    std::string title_;
    int handlerDepth_ = 0;
    Form* pendingClose_ = nullptr;
};

}  // namespace tk
