#include "ProgressFigures.h"

#include "update/BlockCodec.h"

#include <cstdio>

namespace flash {

std::string TenthLines::lineFor(const zenvar::TransferProgress& progress)
{
    const int tenth = progress.blocks > 0 ? progress.blocksSent * 10 / progress.blocks : 10;
    if (tenth <= lastTenth_)
        return "";
    lastTenth_ = tenth;
    char line[96];
    std::snprintf(line, sizeof line, "%d%% of MCU %d (block %d of %d)", progress.percent, progress.controller,
                  progress.blocksSent, progress.blocks);
    return line;
}

TransferPace::Pace TransferPace::at(const zenvar::TransferProgress& progress) const
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    Pace pace;
    pace.bytesPerSecond = seconds > 0 ? progress.blocksSent * zenvar::kBlockBytes / seconds : 0;
    pace.secondsLeft = progress.blocksSent > 0 ? seconds * (progress.blocks - progress.blocksSent) / progress.blocksSent : 0;
    return pace;
}

}  // namespace flash
