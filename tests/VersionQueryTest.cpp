/*
 * Presses the version button against a simulated adapter and checks the status line, the commands
 * received, the error box and which controls are enabled. Detection sends its queries in a fixed
 * order and stops once the controller's state is known. A firmware reply supplies the version,
 * whose formatting the last test checks straight from raw bytes.
 */
#include "support/TestSupport.h"

#include "update/DeviceType.h"

#include <gtest/gtest.h>

namespace {

sim::SimOptions firmwareState(std::string version, bool simpleBus = false)
{
    sim::SimOptions o;
    o.version = std::move(version);
    o.simpleBusMode = simpleBus;
    return o;
}

TEST(VersionQuery, ShowsPayloadBytesOneToSixWithFullStops)
{
    for (bool simpleBus : {false, true}) {
        SCOPED_TRACE(simpleBus ? "simple bus" : "plain");
        AdapterBench bench(firmwareState("123456", simpleBus));
        TfUpdate& form = *bench.form;
        form.btVersion.click();

        EXPECT_EQ(form.lbPrompt.text(), "12.34.56");
        EXPECT_EQ(form.lbPrompt.color(), tk::clBtnFace);
        EXPECT_TRUE(bench.platform.boxes.empty());
        // Both bus modes must send the same three commands. The firmware query goes out because
        // the first two did not find the boot loader; in boot loader state the list ends at "I1.".
        EXPECT_EQ(bench.adapter.commands(), (std::vector<std::string>{".", "I1.", "AT+MCUFIRMWARE?\r\n"}));
        EXPECT_FALSE(AdapterPort.Enabled);
    }
}

TEST(VersionQuery, BootloaderStateSaysTheControllerIsReady)
{
    sim::SimOptions o;
    o.bootloaderState = true;
    AdapterBench bench(o);
    bench.form->btVersion.click();
    EXPECT_EQ(bench.form->lbPrompt.text(), "Version information is not available, but MC is ready for updating.");
    EXPECT_EQ(bench.adapter.commands(), (std::vector<std::string>{".", "I1."}));
}

TEST(VersionQuery, NoAnswerLeavesAnEmptyNeutralLineAndEnabledControls)
{
    sim::SimOptions o;
    o.silent = true;
    AdapterBench bench(o);
    TfUpdate& form = *bench.form;
    // Leftovers of an earlier update, so that the empty, neutral line at the end proves a reset
    // and not just an untouched form.
    form.lbPrompt.setText("Update Complete. Turn off power.");
    form.lbPrompt.setColor(tk::clLime);

    // Both variables start at the opposite of what is expected, so the test fails if the box never
    // appears.
    bool busyDuringBox = false;
    tk::TColor colourDuringBox = tk::clLime;
    bench.platform.onErrorBox = [&](const auto&) {
        busyDuringBox = !form.btVersion.enabled();
        colourDuringBox = form.lbPrompt.color();
    };
    form.btVersion.click();

    EXPECT_EQ(bench.boxTexts(), std::vector<std::string>{"Can not connect to a Zenvar WiFi adapter."});
    EXPECT_TRUE(busyDuringBox);
    EXPECT_EQ(colourDuringBox, tk::clBtnFace);
    EXPECT_EQ(form.lbPrompt.text(), "");
    EXPECT_EQ(form.lbPrompt.color(), tk::clBtnFace);
    EXPECT_TRUE(form.btVersion.enabled());
    EXPECT_TRUE(form.btSelectPGMFile.enabled());
    EXPECT_TRUE(form.ePGMFileName.enabled());
    EXPECT_FALSE(form.btPGMLoad.enabled());  // no path
    EXPECT_FALSE(AdapterPort.Enabled);
}

TEST(VersionQuery, BusyRuleHoldsWhileDetectionRunsAndUpdateFollowsThePath)
{
    for (const std::string path : {"", "image.ZNVF"}) {
        SCOPED_TRACE("path \"" + path + "\"");
        sim::SimOptions o;
        o.bootloaderState = true;
        AdapterBench bench(o);
        TfUpdate& form = *bench.form;
        form.ePGMFileName.setText(path);

        std::vector<bool> enabledWhileAsked;
        bench.adapter.setObserver([&](const sim::ReceivedDatagram&, int) {
            // Each datagram overwrites the list, so the last query's state is compared. With no
            // datagram it stays empty and the comparison fails.
            enabledWhileAsked = {form.btPGMLoad.enabled(), form.btVersion.enabled(), form.btSelectPGMFile.enabled(),
                                 form.ePGMFileName.enabled(), form.eIPAddress.enabled(), form.cbBroadcast.enabled()};
        });
        form.btVersion.click();
        // The observer refers to locals that are destroyed before bench, so it is detached while
        // they still exist.
        bench.adapter.setObserver(nullptr);

        EXPECT_EQ(enabledWhileAsked, (std::vector<bool>{false, false, false, false, true, true}));
        EXPECT_EQ(form.btPGMLoad.enabled(), !path.empty());
        EXPECT_TRUE(form.btVersion.enabled());
    }
}

TEST(VersionText, EveryByteIsOneCharacter)
{
    struct Case {
        std::string payload;  // nine bytes, 0..8
        std::string shown;    // UTF-8
    };
    // Byte 0 is skipped and a zero byte shows as a space: V, 0, 2345, 0 gives " 2.34.5 ". The
    // explicit length 9 keeps that zero from ending the string, and the split literals stop the
    // escapes from swallowing the digits after them. Bytes E9 and 80 become one character each,
    // two bytes long in UTF-8.
    const Case cases[] = {
        {"V123456\r\n", "12.34.56"},
        {"V1000FE\r\n", "10.00.FE"},
        {std::string("V\0" "2345\0\r\n", 9), " 2.34.5 "},
        {"V\xE9\x80" "3456\r\n", "\xC3\xA9\xC2\x80.34.56"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionText(c.payload.data()), c.shown);
}

}  // namespace
