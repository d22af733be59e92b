// Programming the controller block by block.

#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "update/BlockCodec.h"
#include "update/Commands.h"
#include "update/ImageRegion.h"

#include <chrono>
#include <thread>

namespace {

constexpr std::uint32_t kReplyTimeout = 1000;
constexpr std::uint32_t kSelectReplyTimeout = 10000;

void sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string selectControllerCommand(int controller)
{
    return std::string{'P', char('0' + controller), '.'};
}

// Sets the link's time-out for the select reply and puts the usual one back on
// every way out, a raised error included.
class SelectReplyTimeout {
public:
    SelectReplyTimeout() { AdapterPort.Timeout = kSelectReplyTimeout; }
    ~SelectReplyTimeout() { AdapterPort.Timeout = kReplyTimeout; }
    SelectReplyTimeout(const SelectReplyTimeout&) = delete;
    SelectReplyTimeout& operator=(const SelectReplyTimeout&) = delete;
};

}  // namespace

bool TfUpdate::ProgramFirmware()
{
    const std::int32_t end = regionEnd(DataBuffer.data(), ImageEnd);
    bool result = false;

    // Stops the transfer after a bad or missing block reply.
    auto abortTransfer = [this] {
        CmdStr = kAbortCommand;
        SendCommand(CmdStr);
    };

    auto transfer = [&]() -> bool {
        for (int controller = 1; controller <= MCUCount; ++controller) {
            // A link that did not open would take no command; fail cleanly instead.
            if (!AdapterPort.Open())
                return false;

            ExchangeCommand(kUpdateModeCommand);  // its reply, or the lack of one, does not matter

            std::int32_t received;
            {
                SelectReplyTimeout longWait;
                received = ExchangeCommand(selectControllerCommand(controller));
            }
            if (received == 0)
                return false;

            sleepMs(500);
            AdapterPort.PurgeIn();

            std::int32_t blockOffset = ProgramStart;
            do {
                CmdStr.clear();
                AdapterPort.PurgeIn();

                std::string command(kBlockCharacters, '\0');
                const std::uint32_t checksum = encodeBlock(DataBuffer.data() + blockOffset, command.data());
                blockOffset += kBlockBytes;

                received = ExchangeCommand(command);
                const std::int32_t payload = StripEcho(std::int32_t(CmdStr.size()), received);
                if (payload != kChecksumReplyLength || Response[kChecksumReplyLength - 1] != '.') {
                    abortTransfer();
                    return false;
                }
                if (decodeChecksumReply(Response.data()) != checksum) {
                    lbPrompt.setText("Checksum error.");
                    abortTransfer();
                    return false;
                }

                const int percent = progressPercent(blockOffset - ProgramStart, end - ProgramStart);
                lbPrompt.setText(progressText(percent, controller));
                application().ProcessMessages();
            } while (blockOffset < end);

            ExchangeCommand(kEndCommand);  // its reply, or the lack of one, does not matter
        }
        return true;
    };

    try {
        result = transfer();
    } catch (...) {
        sleepMs(100);
        AdapterPort.Close();
        throw;
    }
    sleepMs(100);
    AdapterPort.Close();
    return result;
}
