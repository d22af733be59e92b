// Command framing and adapter detection.

#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "update/Commands.h"

#include <chrono>
#include <thread>

void TfUpdate::SendCommand(const std::string& Command)
{
    AdapterPort.Write(Command.data(), std::int32_t(Command.size()));
}

std::int32_t TfUpdate::StripEcho(std::int32_t EchoLength, std::int32_t ReceivedLength)
{
    if (!SimpleBusMode)
        return ReceivedLength;
    // A reply can be longer than Response (a data block's echo alone is 1,024
    // bytes). Bytes past Response were kept by the link, so the payload behind a
    // long echo is taken from there; nothing is ever written past Response.
    const auto datagram = AdapterPort.LastDatagram();
    const std::int32_t capacity = std::int32_t(Response.size());
    for (std::int32_t i = EchoLength; i < ReceivedLength; ++i) {
        const std::int32_t target = i - EchoLength;
        if (target >= capacity)
            break;
        if (i < capacity)
            Response[target] = Response[i];
        else if (std::size_t(i) < datagram.size())
            Response[target] = char(datagram[i]);
        else
            break;
    }
    return ReceivedLength - EchoLength;
}

std::int32_t TfUpdate::ExchangeCommand(const std::string& Command)
{
    CmdStr = Command;
    SendCommand(CmdStr);
    return std::int32_t(AdapterPort.Read(Response.data(), std::int32_t(Response.size())));
}

bool TfUpdate::ConnectAdapter()
{
    bool result = false;
    TransferMode = 0;
    lbPrompt.setText("Trying to connect to a Zenvar WiFi adapter ...");
    AdapterPort.Host = cbBroadcast.checked() ? kBroadcastHost : eIPAddress.text();

    if (AdapterPort.Open()) {
        try {
            SimpleBusMode = false;
            AdapterPort.PurgeIn();

            std::int32_t received = ExchangeCommand(kEchoProbe);
            SimpleBusMode = received >= std::int32_t(CmdStr.size()) && Response[0] == '.';

            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            AdapterPort.PurgeIn();

            received = ExchangeCommand(kBootloaderQuery);
            std::int32_t payload = StripEcho(std::int32_t(CmdStr.size()), received);
            if (payload == kBootloaderPayloadLength && Response[1] == '.') {
                MCInBootloaderStatus = true;
                result = true;
            }

            if (!result) {
                AdapterPort.PurgeIn();
                received = ExchangeCommand(kFirmwareQuery);
                payload = StripEcho(std::int32_t(CmdStr.size()), received);
                if (payload == kFirmwarePayloadLength) {
                    MCInBootloaderStatus = false;
                    result = true;
                }
            }
        } catch (...) {
            AdapterPort.Close();
            throw;
        }
        AdapterPort.Close();
    }

    lbPrompt.setText("");
    application().ProcessMessages();
    if (!result)
        application().ShowErrorBox("Can not connect to a Zenvar WiFi adapter.");
    return result;
}
