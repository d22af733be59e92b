/*
 * Drives the main window without a screen and checks its starting state, path box, file dialog,
 * busy rule, error display and close requests. The fixture gives each of its tests a new window,
 * and its observers append control names to one list, so the moment they are installed decides
 * what that list holds. The lifecycle tests that need an operation in progress run a simulated
 * adapter and post a callback, which is delivered while the version button's detection lets
 * messages through.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct MainForm : ::testing::Test {
    HeadlessWindow window;
    TfUpdate& form = *window.form;

    // Records which of the four busy-rule controls change state, in order.
    void watchBusyControls()
    {
        // The spelled-out list type gives the pointers one common base, whatever the class of
        // control. Changes made before this call are not recorded, so callers set up the starting
        // state first.
        for (tk::Control* control : std::initializer_list<tk::Control*>{&form.btPGMLoad, &form.btVersion,
                                                                        &form.btSelectPGMFile, &form.ePGMFileName})
            control->setObserver([this, control] { changes.push_back(control->name()); });
    }

    std::vector<std::string> changes;
};

TEST_F(MainForm, StartsIdleWithItsDefaults)
{
    EXPECT_EQ(form.caption(), "ZenvarWiFi Firmware Loader");
    EXPECT_EQ(form.clientWidth(), 510);
    EXPECT_EQ(form.clientHeight(), 261);

    EXPECT_EQ(form.ePGMFileName.text(), "");
    EXPECT_FALSE(form.btPGMLoad.enabled());
    EXPECT_TRUE(form.btVersion.enabled());
    EXPECT_TRUE(form.btSelectPGMFile.enabled());
    EXPECT_TRUE(form.ePGMFileName.enabled());
    EXPECT_EQ(form.eIPAddress.text(), "192.168.4.1");
    EXPECT_FALSE(form.cbBroadcast.checked());
    EXPECT_EQ(form.lbPrompt.text(), "");
    EXPECT_EQ(form.lbPrompt.color(), tk::clBtnFace);

    EXPECT_TRUE(std::all_of(form.DataBuffer.begin(), form.DataBuffer.end(), [](auto b) { return b == 0; }));
    // all_of is true for an empty range, so this size check keeps the zero check above from
    // passing on an empty buffer: 256 * 1024 is 262,144 entries.
    EXPECT_EQ(form.DataBuffer.size(), 256u * 1024u);
    EXPECT_EQ(form.CmdStr, "");
    EXPECT_TRUE(std::all_of(form.Response.begin(), form.Response.end(), [](char c) { return c == 0; }));
    EXPECT_FALSE(form.MCInBootloaderStatus);
    EXPECT_FALSE(form.SimpleBusMode);
    EXPECT_EQ(form.MCUCount, 0);

    // The link exists before the window, closed, with its defaults.
    EXPECT_FALSE(AdapterPort.Enabled);
    EXPECT_EQ(AdapterPort.Host, "192.168.4.1");
    EXPECT_EQ(AdapterPort.Port, 11880);
}

TEST_F(MainForm, ControlsAreDeclaredInOrderWithTheirTabStopsAndAccelerators)
{
    std::vector<std::string> names;
    for (const tk::Control* control : form.controls())
        names.push_back(control->name());
    EXPECT_EQ(names, (std::vector<std::string>{"lbPrompt", "Label1", "Label2", "Label4", "ePGMFileName",
                                               "btSelectPGMFile", "btPGMLoad", "btVersion", "Label3", "eIPAddress",
                                               "cbBroadcast"}));
    // Tab stops number just the six controls that take input, in the order of the list above.
    // Labels are skipped: Label3 stands between btVersion and eIPAddress, yet their stops are 3
    // and 4.
    EXPECT_EQ(form.ePGMFileName.tabOrder(), 0);
    EXPECT_EQ(form.btSelectPGMFile.tabOrder(), 1);
    EXPECT_EQ(form.btPGMLoad.tabOrder(), 2);
    EXPECT_EQ(form.btVersion.tabOrder(), 3);
    EXPECT_EQ(form.eIPAddress.tabOrder(), 4);
    EXPECT_EQ(form.cbBroadcast.tabOrder(), 5);
    EXPECT_EQ(form.btSelectPGMFile.accelerator(), 'B');
    EXPECT_EQ(form.btPGMLoad.accelerator(), 'U');
    EXPECT_EQ(form.btVersion.accelerator(), 'V');
    EXPECT_EQ(form.PGMOpenDialog.filter(), "ZenvarWiFi Firmware File[*.ZNVF]|*.ZNVF");
    EXPECT_EQ(form.PGMOpenDialog.defaultExt(), "ZNVF");
}

TEST_F(MainForm, UpdateFollowsWhetherThePathBoxHoldsText)
{
    struct Step {
        std::string text;
        bool updateEnabled;
    };
    // One form goes through all the steps. The empty texts return Update to disabled, so the next
    // true proves a change, and three spaces count as text because nothing is trimmed. The last
    // step shows that 100,000 characters keep the button enabled.
    for (const Step& step : {Step{"C", true}, Step{"", false}, Step{"   ", true}, Step{"", false},
                             Step{"C:\\fw\\motor.ZNVF", true}, Step{std::string(100000, 'x'), true}}) {
        form.ePGMFileName.setText(step.text);
        EXPECT_EQ(form.btPGMLoad.enabled(), step.updateEnabled) << "text of " << step.text.size() << " chars";
    }
}

TEST_F(MainForm, DisabledButtonsRaiseNoClick)
{
    int clicks = 0;
    form.btPGMLoad.OnClick = [&] { ++clicks; };
    // A new form has an empty path, so this click must be dropped, not held back: were it
    // delivered later, the final count would be 2.
    form.btPGMLoad.click();
    EXPECT_EQ(clicks, 0);
    form.ePGMFileName.setText("image.ZNVF");
    form.btPGMLoad.click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(MainForm, BrowseConfirmAndCancel)
{
    auto& answers = window.platform.dialogAnswers;

    // Cancel before any file was ever confirmed empties the box, typed text included.
    form.ePGMFileName.setText("typed.ZNVF");
    // Each press of the browse button uses one queued answer, with nullopt for Cancel, so the
    // answer must be pushed before the click.
    answers.push_back(std::nullopt);
    form.btSelectPGMFile.click();
    EXPECT_EQ(form.ePGMFileName.text(), "");
    EXPECT_FALSE(form.btPGMLoad.enabled());

    // Confirm puts the full path in the box.
    answers.push_back("/firmware/motor.ZNVF");
    form.btSelectPGMFile.click();
    EXPECT_EQ(form.ePGMFileName.text(), "/firmware/motor.ZNVF");
    EXPECT_TRUE(form.btPGMLoad.enabled());

    // A cancel after typing over brings the confirmed file back.
    form.ePGMFileName.setText("other");
    answers.push_back(std::nullopt);
    form.btSelectPGMFile.click();
    EXPECT_EQ(form.ePGMFileName.text(), "/firmware/motor.ZNVF");
    EXPECT_EQ(form.PGMOpenDialog.fileName(), "/firmware/motor.ZNVF");

    // Confirming the file already shown changes nothing, so no change event runs:
    // a handler run would have enabled Update again.
    form.btPGMLoad.setEnabled(false);
    answers.push_back("/firmware/motor.ZNVF");
    form.btSelectPGMFile.click();
    EXPECT_FALSE(form.btPGMLoad.enabled());
    EXPECT_EQ(window.platform.dialogsRun, 4);
}

TEST_F(MainForm, BusyRuleDisablesAndEnablesInItsOrder)
{
    // Without a path Update would already be disabled, DisableControls would not change it, and
    // its name would be missing from the first list.
    form.ePGMFileName.setText("image.ZNVF");
    watchBusyControls();

    form.DisableControls();
    EXPECT_EQ(changes, (std::vector<std::string>{"btPGMLoad", "btVersion", "btSelectPGMFile", "ePGMFileName"}));
    EXPECT_TRUE(form.eIPAddress.enabled());
    EXPECT_TRUE(form.cbBroadcast.enabled());

    changes.clear();
    form.EnableControls();
    EXPECT_EQ(changes, (std::vector<std::string>{"btPGMLoad", "btVersion", "btSelectPGMFile", "ePGMFileName"}));
}

TEST_F(MainForm, EnableControlsLeavesUpdateDisabledWithoutAPath)
{
    form.DisableControls();
    // Installed after DisableControls so that the list holds the enabling pass alone. Update is
    // absent from it because it stays disabled and has no change to report.
    watchBusyControls();
    form.EnableControls();
    EXPECT_EQ(changes, (std::vector<std::string>{"btVersion", "btSelectPGMFile", "ePGMFileName"}));
    EXPECT_FALSE(form.btPGMLoad.enabled());
}

TEST_F(MainForm, ErrorEscapingAHandlerIsShownAndTheProgramCarriesOn)
{
    form.btVersion.OnClick = [] { throw std::runtime_error("Something broke."); };
    form.btVersion.click();
    ASSERT_EQ(window.platform.boxes.size(), 1u);
    EXPECT_EQ(window.platform.boxes[0].text, "Something broke.");
    EXPECT_EQ(window.platform.boxes[0].caption, "zenvar-loader");
    // The handler left by an exception, so the busy state must be undone on that way out too.
    EXPECT_FALSE(window.application.busy());
}

TEST(MainFormLifecycle, CloseRequestDuringAnOperationWaitsForItsEnd)
{
    sim::SimOptions o;
    o.version = "123456";
    AdapterBench bench(o);
    TfUpdate& form = *bench.form;

    bool closedDuringOperation = false;
    // The window system's close request arrives while detection lets messages through.
    bench.platform.post([&] {
        // requestClose answers whether the window may close now, and the caller does the closing.
        // While detection runs it must answer false, which skips closeMainWindow here.
        if (bench.application.requestClose(form))
            bench.platform.closeMainWindow(form);
        closedDuringOperation = bench.platform.mainWindowClosed;
    });
    form.btVersion.click();

    EXPECT_FALSE(closedDuringOperation);
    EXPECT_EQ(form.lbPrompt.text(), "12.34.56");  // the operation ran to its end
    // No second request is made, so the refused one must be carried out when the operation ends.
    // This also proves that the callback ran, which the false starting value of
    // closedDuringOperation cannot show.
    EXPECT_TRUE(bench.platform.mainWindowClosed);
}

TEST(MainFormLifecycle, CloseRequestWhileIdleClosesAtOnce)
{
    HeadlessWindow window;
    EXPECT_TRUE(window.application.requestClose(*window.form));
}

TEST(MainFormLifecycle, AddressAndBroadcastStayUsableDuringAnOperation)
{
    sim::SimOptions o;
    o.bootloaderState = true;
    AdapterBench bench(o);
    TfUpdate& form = *bench.form;
    form.ePGMFileName.setText("image.ZNVF");

    // Typed while the first query runs; the next detection reads it.
    bench.platform.post([&] {
        EXPECT_TRUE(form.eIPAddress.enabled());
        EXPECT_TRUE(form.cbBroadcast.enabled());
        form.eIPAddress.setText("localhost");
    });
    form.btVersion.click();
    // The box already reads localhost, but the link keeps the address detection took from the box
    // when it began.
    EXPECT_EQ(AdapterPort.Host, "127.0.0.1");
    form.btVersion.click();
    EXPECT_EQ(AdapterPort.Host, "localhost");
    EXPECT_EQ(form.lbPrompt.text(), "Version information is not available, but MC is ready for updating.");
}

}  // namespace
