#include "toolkit/Application.h"

#include "toolkit/Form.h"
#include "toolkit/Platform.h"

namespace tk {

Application::Application(Platform& platform, std::string title) : platform_(platform), title_(std::move(title)) {}

void Application::Run(Form& mainForm)
{
    platform_.runMessageLoop(mainForm);
}

void Application::ProcessMessages()
{
    platform_.processMessages();
}

void Application::ShowErrorBox(const std::string& text)
{
    platform_.showErrorBox(text, "Error");
}

bool Application::Ask(const std::string& text, Answer byDefault)
{
    return platform_.askYesNo(text, title_, byDefault);
}

void Application::post(std::function<void()> work)
{
    platform_.postToWindowThread([this, work = std::move(work)] { dispatch(work); });
}

std::chrono::steady_clock::time_point Application::now() const
{
    return platform_.now();
}

void Application::playSound(EventSound sound)
{
    platform_.playSound(sound);
}

void Application::dispatch(const std::function<void()>& handler)
{
    ++handlerDepth_;
    try {
        handler();
    } catch (const std::exception& error) {
        showException(error.what());
    } catch (...) {
        showException("Unknown error.");
    }
    // Reached after a failure too, as both catches end the error here; a count left too high would
    // hold back closes for good.
    --handlerDepth_;

    if (handlerDepth_ == 0 && pendingClose_ != nullptr) {
        Form* form = pendingClose_;
        // Cleared first, because requestClose dispatches OnCloseQuery and so comes through this
        // block again.
        pendingClose_ = nullptr;
        if (requestClose(*form))
            platform_.closeMainWindow(*form);
    }
}

void Application::showException(const std::string& message)
{
    try {
        platform_.showErrorBox(message, title_);
    } catch (...) {
        // Nothing sensible is left to tell the user if even the box fails.
    }
}

bool Application::requestClose(Form& form)
{
    if (busy()) {
        pendingClose_ = &form;
        return false;
    }
    if (!form.OnCloseQuery)
        return true;
    // Stays false if OnCloseQuery throws, so a failed question keeps the window open.
    bool mayClose = false;
    dispatch([&] { mayClose = form.OnCloseQuery(); });
    return mayClose;
}

void Application::close(Form& form)
{
    platform_.closeMainWindow(form);
}

void Application::sessionEnds(Form& form)
{
    if (form.OnSessionEnd)
        dispatch(form.OnSessionEnd);
}

}  // namespace tk
