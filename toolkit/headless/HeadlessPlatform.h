#pragma once

#include "toolkit/Platform.h"

#include "toolkit/Controls.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tk {

// A toolkit binding without a screen, for tests: dialogs answer from a script,
// error boxes are recorded instead of shown, user input posted ahead of time waits
// in a queue until the program processes its pending messages, as does work posted
// from other threads, the clock moves only
// when the test moves it, a window shown records what it would paint and say, and
// sounds are recorded instead of played.
class HeadlessPlatform : public Platform {
public:
    struct ShownBox {
        std::string text;
        std::string caption;
    };

    // Answers for the next open dialogs, in order: a path confirms, nothing cancels.
    // A dialog run with no answer left counts as cancelled.
    std::deque<std::optional<std::string>> dialogAnswers;
    int dialogsRun = 0;

    std::vector<ShownBox> boxes;
    // Called while a box is "up", before it is dismissed.
    std::function<void(const ShownBox&)> onErrorBox;

    // Answers for the next question boxes, in order: true is Yes. A question with no
    // answer left is closed, which is No. Each question asked is kept in questions,
    // with the answer that Enter would have given.
    struct Question : ShownBox {
        Answer byDefault = Answer::No;
    };
    std::deque<bool> questionAnswers;
    std::vector<Question> questions;
    // Called while a question is up, before it is answered: what a real box's own
    // message loop lets happen meanwhile.
    std::function<void(const ShownBox&)> onQuestion;

    // Queues a message (user input, a close request) for the next processMessages.
    void post(std::function<void()> message) { queue_.push_back(std::move(message)); }
    // Work posted from other threads waits here until processMessages runs it.
    std::size_t postedWaiting() const;
    int processMessagesCalls = 0;
    // Called on every processMessages before the queue is drained.
    std::function<void()> onProcessMessages;

    bool mainWindowClosed = false;

    // The test's clock: it starts at zero and stands still until moved.
    std::chrono::steady_clock::time_point clock{};
    std::chrono::steady_clock::time_point now() const override { return clock; }

    // What a window shows: each repaint of a label with the text and colour it then
    // had, and each text told to assistive technology.
    struct Paint {
        std::string label;
        std::string text;
        TColor color;
    };
    std::vector<Paint> paints;
    std::vector<std::string> announcements;
    // The control with the keyboard focus; nullptr: the window itself.
    Control* focused = nullptr;
    // Every event sound asked for, in order.
    std::vector<EventSound> sounds;

    // Draws form from now on, recording its labels' repaints and announcements, and
    // keeping its focus in focused.
    void showWindow(Form& form);

    void runMessageLoop(Form& mainForm) override;
    void processMessages() override;
    std::optional<std::string> runOpenDialog(const OpenDialog& dialog) override;
    void showErrorBox(const std::string& text, const std::string& caption) override;
    bool askYesNo(const std::string& text, const std::string& caption, Answer byDefault) override;
    void postToWindowThread(std::function<void()> work) override;
    void closeMainWindow(Form& mainForm) override;
    void playSound(EventSound sound) override { sounds.push_back(sound); }

private:
    std::deque<std::function<void()>> queue_;
    mutable std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace tk
