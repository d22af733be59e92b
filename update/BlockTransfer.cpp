// Programming the controller block by block, each block confirmed by its checksum.

#include "update/AdapterSession.h"
#include "update/BlockCodec.h"
#include "update/Commands.h"
#include "update/ImageRegion.h"
#include "update/OnScopeExit.h"
#include "update/Progress.h"

#include <algorithm>

namespace zenvar {
namespace {

using namespace std::chrono_literals;

// The controller answers its selection only once it is ready to take the image:
// the wait for that reply is up to this many reads of the usual reply's time-out
// (10 s), so that a request to stop is heard between two of them.
constexpr int kSelectReplyReads = 10;

}  // namespace

bool AdapterSession::ProgramFirmware(const DeviceParameters& Parameters)
{
    transferStopped_ = false;
    // A stop heard before the first command, or midway with the abort command sent.
    auto stopped = [this] {
        transferStopped_ = true;
        return false;
    };
    if (observer_.stopRequested())
        return stopped();
    const std::int32_t end = regionEnd(DataBuffer.data(), Parameters.ImageEnd);
    // The loop sends the first block even of an empty region, so there is always one.
    const int blocks = std::max<int>(1, (end - Parameters.ProgramStart) / kBlockBytes);
    // The link is closed a moment after the last command on every way out.
    OnScopeExit closeLink([this] {
        pause_(100ms);
        link_.Close();
    });

    // Tells the controller to give up the transfer: after a bad or missing block
    // reply, or when the front end asks to stop.
    auto abortTransfer = [this] {
        CmdStr = kAbortCommand;
        SendCommand(CmdStr);
    };

    for (int controller = 1; controller <= Parameters.MCUCount; ++controller) {
        // A link that did not open would take no command; fail cleanly instead.
        if (!link_.Open())
            return false;

        transferBegan_ = true;
        ExchangeCommand(kUpdateModeCommand);  // its reply, or the lack of one, does not matter

        CmdStr = selectControllerCommand(controller);
        SendCommand(CmdStr);
        for (int reads = 1; link_.Read(Response.data(), std::int32_t(Response.size())) == 0; ++reads) {
            if (reads == kSelectReplyReads)
                return false;
            if (observer_.stopRequested()) {
                abortTransfer();
                return stopped();
            }
        }

        pause_(500ms);
        link_.PurgeIn();

        std::int32_t blockOffset = Parameters.ProgramStart;
        int blocksSent = 0;
        do {
            if (observer_.stopRequested()) {
                abortTransfer();
                return stopped();
            }
            CmdStr.clear();
            link_.PurgeIn();

            std::string command(kBlockCharacters, '\0');
            const std::uint32_t checksum = encodeBlock(DataBuffer.data() + blockOffset, command.data());
            blockOffset += kBlockBytes;

            const std::int32_t received = ExchangeCommand(command);
            const std::int32_t payload = StripEcho(std::int32_t(CmdStr.size()), received);
            if (payload != kChecksumReplyLength || Response[kChecksumReplyLength - 1] != '.') {
                abortTransfer();
                return false;
            }
            if (decodeChecksumReply(Response.data()) != checksum) {
                observer_.checksumWrong();
                abortTransfer();
                return false;
            }

            const int percent = progressPercent(blockOffset - Parameters.ProgramStart, end - Parameters.ProgramStart);
            lastProgress_ = {controller, ++blocksSent, blocks, percent};
            observer_.blockConfirmed(lastProgress_);
        } while (blockOffset < end);

        ExchangeCommand(kEndCommand);  // its reply, or the lack of one, does not matter
    }
    return true;
}

}  // namespace zenvar
