#pragma once

#include "toolkit/EventSound.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tk::qt {

// The desktop's event sounds through libcanberra, by the freedesktop sound theme's
// names, started on a thread of their own: opening the sound system, or a device
// another program holds, may take its time, and the window must not wait for it. A
// system without sound plays nothing and says nothing about it.
class EventSounds {
public:
    EventSounds();
    EventSounds(const EventSounds&) = delete;
    EventSounds& operator=(const EventSounds&) = delete;
    // Lets the sound being started finish; drops the ones still waiting.
    ~EventSounds() = default;

    void play(EventSound sound);

    // The theme's name of sound: "complete", "dialog-error".
    static const char* eventId(EventSound sound);

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<EventSound> waiting_;
    std::jthread thread_;  // last: it starts once the rest is there, and stops and is joined first
};

}  // namespace tk::qt
