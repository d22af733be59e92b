#pragma once

#include "update/SessionObserver.h"

namespace flash {

// Lets a second observer hear what a run's own observer hears: the targets' table
// beside a target's progress report. Whether to stop is the first one's to say.
class ObserverTee : public zenvar::SessionObserver {
public:
    ObserverTee(zenvar::SessionObserver& first, zenvar::SessionObserver* second) : first_(first), second_(second) {}

    void detectionStarted() override { each([](auto& o) { o.detectionStarted(); }); }
    void detectionEnded() override { each([](auto& o) { o.detectionEnded(); }); }
    void inputsLocked() override { each([](auto& o) { o.inputsLocked(); }); }
    void blockConfirmed(const zenvar::TransferProgress& p) override { each([&](auto& o) { o.blockConfirmed(p); }); }
    void checksumWrong() override { each([](auto& o) { o.checksumWrong(); }); }
    bool stopRequested() override { return first_.stopRequested(); }

private:
    template <typename Call>
    void each(Call call)
    {
        call(first_);
        if (second_)
            call(*second_);
    }

    zenvar::SessionObserver& first_;
    zenvar::SessionObserver* second_;
};

}  // namespace flash
