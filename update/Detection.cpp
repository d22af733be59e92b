// Adapter detection: does the adapter echo, and is the controller in its boot
// loader or running its firmware?

#include "update/AdapterSession.h"
#include "update/Commands.h"
#include "update/DeviceType.h"
#include "update/Messages.h"
#include "update/OnScopeExit.h"
#include "update/VersionText.h"

namespace zenvar {

using namespace std::chrono_literals;

// Runs up to three exchanges on one opened link: echo probe, boot loader query, then firmware
// query only if the second gave no match. Later calls rely on the SimpleBusMode,
// MCInBootloaderStatus and identification_ it leaves behind.
bool AdapterSession::ConnectAdapter(const std::string& Host)
{
    bool result = false;
    adapterFound_ = false;
    observer_.detectionStarted();
    link_.SetHost(Host);

    if (link_.Open()) {
        // Scoped to this block, so the link is closed before detectionEnded is called.
        OnScopeExit closeLink([this] { link_.Close(); });
        SimpleBusMode = false;
        link_.PurgeIn();

        std::int32_t received = ExchangeCommand(kEchoProbe);
        // The length is tested first because Response can still hold bytes of an earlier reply
        // when nothing arrives.
        SimpleBusMode = received >= std::int32_t(CmdStr.size()) && Response[0] == '.';

        pause_(100ms);
        // Drops late bytes of the probe's reply, which would otherwise count towards the next
        // answer's length.
        link_.PurgeIn();

        received = ExchangeCommand(kBootloaderQuery);
        std::int32_t payload = StripEcho(std::int32_t(CmdStr.size()), received);
        // With echo, "I1." and the answer make 5 bytes, and 5 - 3 leaves 2. An empty read gives -3
        // and matches nothing.
        if (payload == kBootloaderPayloadLength && Response[1] == '.') {
            MCInBootloaderStatus = true;
            result = true;
        }

        if (!result) {
            link_.PurgeIn();
            received = ExchangeCommand(kFirmwareQuery);
            payload = StripEcho(std::int32_t(CmdStr.size()), received);
            if (payload == kFirmwarePayloadLength) {
                MCInBootloaderStatus = false;
                result = true;
            }
        }
        // The next exchange reads into Response, so version and type are taken from
        // identification_.
        if (result)
            identification_ = Response;
    }
    adapterFound_ = result;

    observer_.detectionEnded();
    return result;
}

std::string AdapterSession::ControllerVersion() const
{
    return MCInBootloaderStatus ? kReadyForUpdating : versionText(identification_.data());
}

// Raises ConversionError when the firmware's two characters are not hexadecimal.
int AdapterSession::DetectedDeviceType() const
{
    // The boot loader names its type in the first byte of its answer; the firmware
    // as two hexadecimal digits at payload positions 5 and 6.
    return MCInBootloaderStatus ? static_cast<unsigned char>(identification_[0])
                                : deviceTypeFromHex(identification_[5], identification_[6]);
}

SessionReport AdapterSession::Report() const
{
    SessionReport report;
    report.adapterFound = adapterFound_;
    if (adapterFound_) {
        report.bootloader = MCInBootloaderStatus;
        report.simpleBusMode = SimpleBusMode;
        report.version = ControllerVersion();
        // An unreadable type becomes text here, so the rest of the report still reaches the
        // caller.
        try {
            report.deviceType = DetectedDeviceType();
        } catch (const ConversionError& error) {
            report.deviceTypeProblem = error.what();
        }
    }
    report.transferBegan = transferBegan_;
    report.blocksConfirmed = lastProgress_.blocksSent;
    report.blocks = lastProgress_.blocks;
    report.imageProblem = imageProblem_;
    report.imageBytes = imageBytes_;
    return report;
}

}  // namespace zenvar
