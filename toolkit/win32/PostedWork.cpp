/*
 * Hands work from one thread to another through a queue and a hidden window. post() stores the
 * work under the mutex and then posts a message; the window's procedure answers each such message
 * by running one entry from the front of the queue.
 */
#include "toolkit/win32/PostedWork.h"

#include <stdexcept>

namespace tk::win32 {
namespace {

constexpr UINT kWorkPosted = WM_APP + 10;
constexpr wchar_t kClassName[] = L"ZenvarPostedWork";

void registerClassOnce()
{
    // Initialised on the first call, even when several threads arrive together; after a failed
    // registration every later call throws too.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered)
        throw std::runtime_error("Cannot register the window class for posted work.");
}

}  // namespace

PostedWork::PostedWork()
{
    registerClassOnce();
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    if (window_ == nullptr)
        throw std::runtime_error("Cannot create the window for posted work.");
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The class starts out with DefWindowProcW, and this procedure is put in only once the user
    // data holds the object it looks up.
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PostedWork::procedure));
}

PostedWork::~PostedWork()
{
    // Work still in the queue is dropped without being run.
    DestroyWindow(window_);
}

void PostedWork::post(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    PostMessageW(window_, kWorkPosted, 0, 0);
}

void PostedWork::runNext()
{
    // A message per piece of work, each running the oldest: work that opens a modal
    // box leaves what comes next to the box's loop, still in order.
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return;
        work = std::move(queue_.front());
        queue_.pop_front();
    }
    // Runs outside the lock, so the work may itself call post(). An exception it lets out ends the
    // program, because procedure is noexcept.
    work();
}

LRESULT CALLBACK PostedWork::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == kWorkPosted) {
        auto* self = reinterpret_cast<PostedWork*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr)
            self->runNext();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tk::win32
