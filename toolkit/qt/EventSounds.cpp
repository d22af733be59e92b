#include "toolkit/qt/EventSounds.h"

#include <canberra.h>

namespace tk::qt {
namespace {

// Sounds that pile up behind a sound system that does not answer are stale.
constexpr std::size_t kMostWaiting = 8;

}  // namespace

EventSounds::EventSounds() : thread_([this](std::stop_token stop) { run(stop); }) {}

void EventSounds::play(EventSound sound)
{
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() >= kMostWaiting)
            return;
        waiting_.push_back(sound);
    }
    wake_.notify_one();
}

const char* EventSounds::eventId(EventSound sound)
{
    switch (sound) {
    case EventSound::Done: return "complete";
    case EventSound::Failed: return "dialog-error";
    }
    return "bell";
}

void EventSounds::run(std::stop_token stop)
{
    // Made on first use only: a program that never sounds never opens the sound system.
    ca_context* context = nullptr;
    for (;;) {
        EventSound sound;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !waiting_.empty(); }) || stop.stop_requested())
                break;
            sound = waiting_.front();
            waiting_.pop_front();
        }
        if (context == nullptr && ca_context_create(&context) != CA_SUCCESS)
            context = nullptr;
        // Failures (no device, no theme, no such sound) leave the window silent.
        if (context != nullptr)
            ca_context_play(context, 0, CA_PROP_EVENT_ID, eventId(sound), nullptr);
    }
    if (context != nullptr)
        ca_context_destroy(context);
}

}  // namespace tk::qt
