/*
 * Plays the window system for tests by running queued callbacks on the calling thread and
 * recording what would be shown. Messages sit in queue_, which has no lock, while work from other
 * threads goes to posted_ under postedMutex_; processMessages() drains the first before it takes
 * the second. Dialogs and questions take their answers from scripts the test fills.
 */
#include "toolkit/headless/HeadlessPlatform.h"

#include "toolkit/Form.h"
#include "toolkit/StatusLine.h"

namespace tk {

void HeadlessPlatform::runMessageLoop(Form&)
{
    // Returns once both queues are empty instead of waiting for input. The closed flag is checked
    // between passes only, so a message that closes the window does not stop the rest of its pass.
    while (!mainWindowClosed && (!queue_.empty() || postedWaiting() > 0))
        processMessages();
}

void HeadlessPlatform::processMessages()
{
    ++processMessagesCalls;
    if (onProcessMessages)
        onProcessMessages();
    while (!queue_.empty()) {
        // Taken off the queue before it runs, so a message may post others, which this loop still
        // reaches, or call processMessages() itself.
        auto message = std::move(queue_.front());
        queue_.pop_front();
        message();
    }
    // Only what was posted before this pass: work that posts more waits for the next.
    std::deque<std::function<void()>> posted;
    {
        // Swapped out so that the work runs without the lock, which postToWindowThread() takes
        // again when work posts more.
        std::lock_guard lock(postedMutex_);
        posted.swap(posted_);
    }
    for (auto& work : posted)
        work();
}

std::size_t HeadlessPlatform::postedWaiting() const
{
    std::lock_guard lock(postedMutex_);
    return posted_.size();
}

void HeadlessPlatform::postToWindowThread(std::function<void()> work)
{
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(work));
}

bool HeadlessPlatform::askYesNo(const std::string& text, const std::string& caption, Answer byDefault)
{
    questions.push_back({{text, caption}, byDefault});
    // Copies: the hook may ask again, which grows questions, or clear itself.
    if (const auto hook = onQuestion)
        hook(ShownBox{text, caption});
    // Looked at after the hook, which may therefore still supply the answer.
    if (questionAnswers.empty())
        return false;
    const bool yes = questionAnswers.front();
    questionAnswers.pop_front();
    return yes;
}

std::optional<std::string> HeadlessPlatform::runOpenDialog(const OpenDialog&)
{
    ++dialogsRun;
    if (dialogAnswers.empty())
        return std::nullopt;
    auto answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
}

void HeadlessPlatform::showErrorBox(const std::string& text, const std::string& caption)
{
    boxes.push_back({text, caption});
    if (onErrorBox)
        onErrorBox(boxes.back());
}

void HeadlessPlatform::showWindow(Form& form)
{
    form.bindFocus({[this] { return focused; }, [this](Control* control) { focused = control; }});
    for (Control* control : form.controls()) {
        auto* label = dynamic_cast<Label*>(control);
        if (!label)
            continue;
        // Each record copies the label's state at that moment, so later changes leave earlier
        // paints as they were.
        label->setObserver([this, label] { paints.push_back({label->name(), label->text(), label->color()}); });
        if (auto* statusLine = dynamic_cast<StatusLine*>(label))
            statusLine->setAnnouncer([this](const std::string& text) { announcements.push_back(text); });
    }
}

void HeadlessPlatform::closeMainWindow(Form&)
{
    mainWindowClosed = true;
}

}  // namespace tk
