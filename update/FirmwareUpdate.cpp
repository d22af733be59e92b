// The update behind the "Update" button: image file checks, then the transfer.

#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "update/DeviceType.h"
#include "update/ImageFile.h"

namespace {

constexpr int kSupportedDeviceType = 254;

// The parameter set of the one supported device.
void selectDeviceParameters(std::uint8_t& mcuCount)
{
    mcuCount = 1;
    ImageEnd = 65536;
    ImageSize = 65536;
    ProgramStart = 3072;
    DeviceTypeOffset = 3068;
    TransferMode = 6;
}

}  // namespace

void TfUpdate::btPGMLoadClick(tk::Control*)
{
    lbPrompt.setText("");
    lbPrompt.setColor(tk::clBtnFace);

    const std::string path = ePGMFileName.text();
    ImageFile file;
    if (!file.open(path)) {
        application().ShowErrorBox("File open error.");
        return;
    }

    bool controlsDisabled = false;
    auto cleanUp = [&] {
        if (controlsDisabled)
            EnableControls();
        file.close();
        AdapterPort.Close();
    };

    auto update = [&] {
        if (!ConnectAdapter())
            return;

        const int deviceType = MCInBootloaderStatus ? static_cast<unsigned char>(Response[0])
                                                    : deviceTypeFromHex(Response[5], Response[6]);
        if (deviceType != kSupportedDeviceType) {
            application().ShowErrorBox("The device is not supported by this version of firmware loader.");
            return;
        }
        selectDeviceParameters(MCUCount);

        DisableControls();
        controlsDisabled = true;

        if (file.size() != ImageSize) {
            application().ShowErrorBox("Not a valid motor controller firmware file.");
            return;
        }
        file.readFromStart(DataBuffer.data(), ImageSize);
        if (DataBuffer[DeviceTypeOffset] != deviceType) {
            application().ShowErrorBox("The firmware file is not for this adapter.");
            return;
        }

        if (ProgramFirmware()) {
            lbPrompt.setText("Update Complete. Turn off power.");
            lbPrompt.setColor(tk::clLime);
        } else {
            if (!lbPrompt.text().empty())
                lbPrompt.setColor(tk::clRed);
            application().ShowErrorBox("Firmware update failed. Cycle power to adapter and try again!");
            lbPrompt.setColor(tk::clBtnFace);
            lbPrompt.setText("");
        }
    };

    try {
        update();
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}
