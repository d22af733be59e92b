#include "TargetsBoard.h"

#include "update/Messages.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace flash {

TargetsBoard::TargetsBoard(const std::vector<std::string>& interfaceNames)
{
    watchers_.reserve(interfaceNames.size());
    for (std::size_t target = 0; target < interfaceNames.size(); ++target) {
        rows_.emplace_back().interfaceName = interfaceNames[target];
        watchers_.emplace_back(*this, target);
    }
}

void TargetsBoard::setState(std::size_t target, const std::string& state, const std::string& line)
{
    std::lock_guard lock(mutex_);
    rows_[target].state = state;
    if (!line.empty())
        lines_.push_back({target, rows_[target].interfaceName + ": " + line});
}

void TargetsBoard::end(std::size_t target, const std::string& outcome)
{
    setState(target, outcome, outcome);
}

std::vector<TargetRow> TargetsBoard::rows() const
{
    std::lock_guard lock(mutex_);
    return rows_;
}

std::vector<TargetsBoard::Line> TargetsBoard::takeLines()
{
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

void TargetsBoard::Watcher::detectionStarted()
{
    board_.setState(target_, "connecting", zenvar::kTryingToConnect);
}

void TargetsBoard::Watcher::inputsLocked()
{
    pace_.begin();
    board_.setState(target_, "transferring", "");
}

void TargetsBoard::Watcher::blockConfirmed(const zenvar::TransferProgress& progress)
{
    const std::string line = tenths_.lineFor(progress);
    std::lock_guard lock(board_.mutex_);
    TargetRow& row = board_.rows_[target_];
    row.progress = progress;
    row.bytesPerSecond = pace_.at(progress).bytesPerSecond;
    if (!line.empty())
        board_.lines_.push_back({target_, row.interfaceName + ": " + line});
}

void TargetsBoard::Watcher::checksumWrong()
{
    board_.setState(target_, "checksum error", zenvar::kChecksumError);
}

std::string tableLine(const TargetRow& row, std::size_t interfaceWidth)
{
    std::string name = row.interfaceName;
    name.resize(std::max(interfaceWidth, name.size()), ' ');
    char text[160];
    if (row.progress.blocks > 0) {
        std::snprintf(text, sizeof text, "%s  %-22s %3d%% of MCU %d   block %d of %d   %.1f KiB/s", name.c_str(),
                      row.state.c_str(), row.progress.percent, row.progress.controller, row.progress.blocksSent,
                      row.progress.blocks, row.bytesPerSecond / 1024);
    } else {
        std::snprintf(text, sizeof text, "%s  %s", name.c_str(), row.state.c_str());
    }
    return text;
}

}  // namespace flash
