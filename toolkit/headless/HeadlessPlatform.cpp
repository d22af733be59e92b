#include "toolkit/headless/HeadlessPlatform.h"

namespace tk {

void HeadlessPlatform::runMessageLoop(Form&)
{
    while (!mainWindowClosed && !queue_.empty())
        processMessages();
}

void HeadlessPlatform::processMessages()
{
    ++processMessagesCalls;
    if (onProcessMessages)
        onProcessMessages();
    while (!queue_.empty()) {
        auto message = std::move(queue_.front());
        queue_.pop_front();
        message();
    }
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

void HeadlessPlatform::closeMainWindow(Form&)
{
    mainWindowClosed = true;
}

}  // namespace tk
