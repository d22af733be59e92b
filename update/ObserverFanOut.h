#pragma once

#include "update/SessionObserver.h"

#include <initializer_list>
#include <vector>

namespace zenvar {

// Lets several observers hear one session: each call goes to the first, then to the
// others in their order; whether to stop is the first one's to say.
class ObserverFanOut : public SessionObserver {
public:
    // Null among others is heard as none.
    explicit ObserverFanOut(SessionObserver& first, std::initializer_list<SessionObserver*> others = {})
        : first_(first), others_(others)
    {
    }

    void detectionStarted() override { each([](SessionObserver& o) { o.detectionStarted(); }); }
    void detectionEnded() override { each([](SessionObserver& o) { o.detectionEnded(); }); }
    void inputsLocked() override { each([](SessionObserver& o) { o.inputsLocked(); }); }
    void blockConfirmed(const TransferProgress& p) override { each([&](SessionObserver& o) { o.blockConfirmed(p); }); }
    void checksumWrong() override { each([](SessionObserver& o) { o.checksumWrong(); }); }
    bool stopRequested() override { return first_.stopRequested(); }

private:
    template <typename Call>
    void each(Call call)
    {
        call(first_);
        for (SessionObserver* other : others_) {
            if (other != nullptr)
                call(*other);
        }
    }

    SessionObserver& first_;
    const std::vector<SessionObserver*> others_;
};

}  // namespace zenvar
