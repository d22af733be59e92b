// The "Firmware Version" button: what the window shows while the adapter is asked, of
// its answer, of no answer and of an error on the link.

#include "support/TestSupport.h"

#include "net/SocketError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;

// Spelled out here as a literal, so a change to the wording on the window's line fails these tests
// until it is repeated here.
const std::string kTrying = "Trying to connect to a Zenvar WiFi adapter ...";
// Put on the line before the click, with the lime colour, so a query that left the old outcome
// standing would be noticed.
const std::string kComplete = "Update Complete. Turn off power.";

// The version is set in both states but can be seen only when the firmware runs: its six digits
// are shown in pairs, "123456" as "12.34.56".
sim::SimOptions adapterIn(bool bootloader)
{
    sim::SimOptions o;
    o.bootloaderState = bootloader;
    o.version = "123456";
    return o;
}

// Leaves out btPGMLoad, which comes back only when a path is entered; the tests check that button
// on its own.
bool inputsEnabled(const TfUpdate& form)
{
    return form.btVersion.enabled() && form.btSelectPGMFile.enabled() && form.ePGMFileName.enabled();
}

TEST(VersionQuery, ShowsTheAnswerOnANeutralLineWithoutABox)
{
    struct Case {
        bool bootloader;
        std::string line;
        Commands sent;
    };
    // A running firmware takes a third command to fetch its version, whereas an adapter in its
    // boot loader is recognised by the second, and nothing more may be sent to it.
    const Case cases[] = {
        {false, "12.34.56", {".", "I1.", "AT+MCUFIRMWARE?\r\n"}},
        {true, "Version information is not available, but MC is ready for updating.", {".", "I1."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bootloader ? "boot loader" : "firmware");
        // Built anew for each case, so the written commands and the boxes start out empty.
        ScriptedWindow bench(adapterIn(c.bootloader));
        TfUpdate& form = *bench.window.form;
        // As an earlier update left it.
        form.lbPrompt.setText(kComplete);
        form.lbPrompt.setColor(tk::clLime);

        form.btVersion.click();

        EXPECT_EQ(form.lbPrompt.text(), c.line);
        EXPECT_EQ(form.lbPrompt.color(), tk::clBtnFace);
        EXPECT_TRUE(bench.window.platform.boxes.empty());
        // Compares the whole list, so an extra, missing or reordered command fails as well.
        EXPECT_EQ(bench.link.written, c.sent);
        EXPECT_FALSE(bench.link.isOpen());
        EXPECT_TRUE(inputsEnabled(form));
    }
}

TEST(VersionQuery, NoAnswerShowsOneBoxOverAnEmptyNeutralLineAndThenEnablesTheInputs)
{
    sim::SimOptions o;
    o.silent = true;
    ScriptedWindow bench(o);
    TfUpdate& form = *bench.window.form;
    tk::HeadlessPlatform& platform = bench.window.platform;
    form.lbPrompt.setText(kComplete);
    form.lbPrompt.setColor(tk::clLime);

    // This and the next three variables start with values the checks below refuse, so the test
    // also fails if the callback never runs.
    bool busyDuringBox = false;
    std::string lineDuringBox = "<no box>";
    tk::TColor colourDuringBox = tk::clLime;
    int passesBeforeBox = -1;
    // The state has to be sampled inside the callback: by the time click returns, the inputs are
    // enabled again.
    platform.onErrorBox = [&](const auto&) {
        busyDuringBox = !form.btVersion.enabled();
        lineDuringBox = form.lbPrompt.text();
        colourDuringBox = form.lbPrompt.color();
        passesBeforeBox = platform.processMessagesCalls;
    };
    form.btVersion.click();

    // Fatal on purpose, since boxes[0] is read next.
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Can not connect to a Zenvar WiFi adapter.");
    EXPECT_EQ(platform.boxes[0].caption, "Error");
    EXPECT_TRUE(busyDuringBox);
    EXPECT_EQ(lineDuringBox, "");
    EXPECT_EQ(colourDuringBox, tk::clBtnFace);
    // Pending messages are let through exactly once, before the box.
    EXPECT_EQ(passesBeforeBox, 1);
    // Still one after the click has returned, so no further pass followed the box.
    EXPECT_EQ(platform.processMessagesCalls, 1);

    EXPECT_EQ(form.lbPrompt.text(), "");
    EXPECT_EQ(form.lbPrompt.color(), tk::clBtnFace);
    EXPECT_TRUE(inputsEnabled(form));
    EXPECT_FALSE(form.btPGMLoad.enabled());  // no path
    EXPECT_FALSE(bench.link.isOpen());
}

// Seen from inside the link's Write, while each query goes out.
TEST(VersionQuery, WhileTheAdapterIsAskedTheLineSaysSoAndOnlyTheAddressInputsStayUsable)
{
    // Both paths must look the same during the query; they differ only afterwards, when Update is
    // enabled again for "image.ZNVF" but not for "".
    for (const std::string path : {"", "image.ZNVF"}) {
        SCOPED_TRACE("path \"" + path + "\"");
        ScriptedWindow bench(adapterIn(true));
        TfUpdate& form = *bench.window.form;
        form.ePGMFileName.setText(path);

        struct Seen {
            std::string line;
            std::vector<bool> enabled;  // Update, Version, Browse, path, address, Broadcast
        };
        std::vector<Seen> seen;
        bench.link.afterWrite = [&](const std::string&) {
            seen.push_back({form.lbPrompt.text(),
                            {form.btPGMLoad.enabled(), form.btVersion.enabled(), form.btSelectPGMFile.enabled(),
                             form.ePGMFileName.enabled(), form.eIPAddress.enabled(), form.cbBroadcast.enabled()}});
        };
        form.btVersion.click();

        // The boot-loader state ends detection after two writes. Without this check an empty list
        // would let the loop below pass with nothing compared.
        ASSERT_EQ(seen.size(), 2u);  // the probe and the boot-loader query
        for (const Seen& s : seen) {
            EXPECT_EQ(s.line, kTrying);
            // In the order given at Seen::enabled: the four inputs that would start or alter an
            // update are off, the address and Broadcast stay on.
            EXPECT_EQ(s.enabled, (std::vector<bool>{false, false, false, false, true, true}));
        }
        EXPECT_EQ(form.btPGMLoad.enabled(), !path.empty());
        EXPECT_TRUE(inputsEnabled(form));
    }
}

TEST(VersionQuery, ErrorOnTheLinkReachesTheDefaultHandlerAfterTheCleanUp)
{
    ScriptedWindow bench;
    // The first read belongs to the probe, so the error strikes with detection already under way.
    bench.link.raiseOnRead = 2;  // the boot-loader query's
    TfUpdate& form = *bench.window.form;
    form.ePGMFileName.setText("image.ZNVF");

    // Both flags start as true, the value refused below, so a box that never came up cannot pass
    // for a finished clean-up.
    bool inputsDisabledDuringBox = true;
    bool linkOpenDuringBox = true;
    bench.window.platform.onErrorBox = [&](const auto&) {
        inputsDisabledDuringBox = !form.btVersion.enabled();
        linkOpenDuringBox = bench.link.isOpen();
    };
    form.btVersion.click();

    ASSERT_EQ(bench.window.platform.boxes.size(), 1u);
    EXPECT_EQ(bench.window.platform.boxes[0].text,
              "Socket Error # " + std::to_string(net::kConnectionRefused) + "\r\nConnection refused.");
    // The program's title as caption tells the default handler's box from the window's own, which
    // says "Error".
    EXPECT_EQ(bench.window.platform.boxes[0].caption, "zenvar-loader");
    // The reverse of the box for no answer, which comes up while the inputs are still disabled.
    EXPECT_FALSE(inputsDisabledDuringBox);
    EXPECT_FALSE(linkOpenDuringBox);
    EXPECT_EQ(form.lbPrompt.text(), kTrying);  // detection never ended
    EXPECT_TRUE(form.btPGMLoad.enabled());
    EXPECT_TRUE(inputsEnabled(form));
}

}  // namespace
