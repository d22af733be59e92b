#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace tk::win32 {

// Work that other threads hand to the window's thread: kept in a queue, with a
// message posted to a message-only window of that thread for each piece. Its message
// loop runs them, a modal box's loop too, in the order posted.
class PostedWork {
public:
    PostedWork();  // on the window's thread
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;
    ~PostedWork();

    // From any thread.
    void post(std::function<void()> work);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void runNext();

    HWND window_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace tk::win32
