#pragma once

#include "update/SessionObserver.h"

#include <chrono>
#include <string>

namespace flash {

// What the displays of a transfer figure from its progress.

// The plain lines of a transfer for a log, one for every tenth of the region sent.
class TenthLines {
public:
    // "11% of MCU 1 (block 13 of 122)" when progress has reached a tenth not told
    // yet, else empty. A region of no blocks counts as whole rather than as a
    // division by zero.
    std::string lineFor(const zenvar::TransferProgress& progress);

private:
    int lastTenth_ = 0;
};

// How fast a transfer goes, from the moment it began.
class TransferPace {
public:
    void begin() { start_ = Clock::now(); }

    struct Pace {
        double bytesPerSecond = 0;
        double secondsLeft = 0;  // at that pace
    };
    Pace at(const zenvar::TransferProgress& progress) const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
};

}  // namespace flash
