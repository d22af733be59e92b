#pragma once

#include "ProgressFigures.h"
#include "update/SessionObserver.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace flash {

// Where one of several targets stands, as its row of the table shows it.
struct TargetRow {
    std::string interfaceName;
    std::string state = "waiting";  // connecting, transferring, then how it ended
    zenvar::TransferProgress progress;
    double bytesPerSecond = 0;
};

// The account of several targets, written by the targets' threads through
// their watchers and read by the thread that draws the table. Besides the rows it
// keeps the plain lines that a log gets in place of the table: one when a target
// starts to connect, one for every tenth of its image, one when it ends.
class TargetsBoard {
public:
    explicit TargetsBoard(const std::vector<std::string>& interfaceNames);

    // The observer of one target's session; it never asks to stop.
    zenvar::SessionObserver& watcher(std::size_t target) { return watchers_[target]; }
    // The target has ended with outcome (the word its JSON gives).
    void end(std::size_t target, const std::string& outcome);

    std::vector<TargetRow> rows() const;
    // A plain line, "wlan1: completed", and the target it tells of.
    struct Line {
        std::size_t target = 0;
        std::string text;
    };
    // The plain lines written since the last call, in order.
    std::vector<Line> takeLines();

private:
    class Watcher : public zenvar::SessionObserver {
    public:
        Watcher(TargetsBoard& board, std::size_t target) : board_(board), target_(target) {}
        void detectionStarted() override;
        void inputsLocked() override;
        void blockConfirmed(const zenvar::TransferProgress& progress) override;
        void checksumWrong() override;

    private:
        TargetsBoard& board_;
        std::size_t target_;
        TransferPace pace_;
        TenthLines tenths_;
    };

    void setState(std::size_t target, const std::string& state, const std::string& line);

    mutable std::mutex mutex_;
    std::vector<TargetRow> rows_;
    std::vector<Line> lines_;
    std::vector<Watcher> watchers_;
};

// One row of the live table: interface, state, percent, block n of m and rate,
// in columns that stay put from one redraw to the next.
std::string tableLine(const TargetRow& row, std::size_t interfaceWidth);

}  // namespace flash
