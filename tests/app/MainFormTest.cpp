// The window itself: its controls and defaults, the path box and Browse, the busy
// rule, which address an operation goes to, one operation at a time, and closing.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;

const std::string kComplete = "Update Complete. Turn off power.";

struct MainForm : ::testing::Test {
    ScriptedWindow bench;
    HeadlessWindow& window = bench.window;
    TfUpdate& form = *window.form;

    // Records which of the four busy-rule controls change state, in order.
    void watchBusyControls()
    {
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

    // Nothing goes to the adapter before the user asks.
    EXPECT_TRUE(bench.link.events.empty());
}

TEST_F(MainForm, ControlsAreDeclaredInOrderWithTheirTabStopsAndAccelerators)
{
    // Every declared control in order, with its tab position (-1: labels are no tab
    // stops), and the buttons' and check box's captions with their accelerators.
    struct Expected {
        std::string name;
        int tabOrder;
    };
    const std::vector<Expected> expected{{"lbPrompt", -1},    {"Label1", -1},          {"Label2", -1},
                                         {"Label4", -1},      {"ePGMFileName", 0},     {"btSelectPGMFile", 1},
                                         {"btPGMLoad", 2},    {"btVersion", 3},        {"Label3", -1},
                                         {"eIPAddress", 4},   {"cbBroadcast", 5}};
    const std::vector<tk::Control*>& controls = form.controls();
    ASSERT_EQ(controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(controls[i]->name(), expected[i].name) << "control " << i;
        EXPECT_EQ(controls[i]->tabOrder(), expected[i].tabOrder) << expected[i].name;
    }

    struct Accelerated {
        const tk::Button& button;
        std::string caption;
        char accelerator;
    };
    for (const Accelerated& row : {Accelerated{form.btSelectPGMFile, "&Browse", 'B'},
                                   Accelerated{form.btPGMLoad, "&Update", 'U'},
                                   Accelerated{form.btVersion, "Firmware &Version", 'V'}}) {
        EXPECT_EQ(row.button.caption(), row.caption);
        EXPECT_EQ(row.button.accelerator(), row.accelerator) << row.caption;
    }
    // The check box has no accelerator letter.
    EXPECT_EQ(form.cbBroadcast.caption(), "Broadcast");

    EXPECT_EQ(form.PGMOpenDialog.filter(), "ZenvarWiFi Firmware File[*.ZNVF]|*.ZNVF");
    EXPECT_EQ(form.PGMOpenDialog.defaultExt(), "ZNVF");
}

TEST_F(MainForm, UpdateFollowsWhetherThePathBoxHoldsText)
{
    struct Step {
        std::string text;
        bool updateEnabled;
    };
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
    watchBusyControls();
    form.EnableControls();
    EXPECT_EQ(changes, (std::vector<std::string>{"btVersion", "btSelectPGMFile", "ePGMFileName"}));
    EXPECT_FALSE(form.btPGMLoad.enabled());
}

// While the inputs are disabled the focus is on the window itself, where keys reach
// no box; afterwards it goes back, unless the user has put it on a control meanwhile.
TEST_F(MainForm, TheFocusWaitsOnTheWindowWhileTheInputsAreDisabled)
{
    struct Case {
        const char* name;
        tk::Control* before;
        tk::Control* movedByTheUser;  // during the operation
        tk::Control* after;
    };
    auto& platform = window.platform;
    platform.showWindow(form);
    const Case cases[] = {
        {"a button", &form.btVersion, nullptr, &form.btVersion},
        {"the address box", &form.eIPAddress, nullptr, &form.eIPAddress},
        {"nowhere: the first enabled tab stop", nullptr, nullptr, &form.ePGMFileName},
        {"moved by the user", &form.btVersion, &form.cbBroadcast, &form.cbBroadcast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.focused = c.before;
        form.DisableControls();
        EXPECT_EQ(platform.focused, nullptr);
        if (c.movedByTheUser != nullptr)
            platform.focused = c.movedByTheUser;
        form.EnableControls();
        EXPECT_EQ(platform.focused, c.after);
    }
}

TEST_F(MainForm, ErrorEscapingAHandlerIsShownAndTheProgramCarriesOn)
{
    form.btVersion.OnClick = [] { throw std::runtime_error("Something broke."); };
    form.btVersion.click();
    ASSERT_EQ(window.platform.boxes.size(), 1u);
    EXPECT_EQ(window.platform.boxes[0].text, "Something broke.");
    EXPECT_EQ(window.platform.boxes[0].caption, "zenvar-loader");
    EXPECT_FALSE(window.application.busy());
}

TEST(MainFormLifecycle, CloseRequestDuringAnOperationWaitsForItsEnd)
{
    sim::SimOptions o;
    o.version = "123456";
    ScriptedWindow bench(o);
    HeadlessWindow& window = bench.window;
    TfUpdate& form = *window.form;

    bool closedDuringOperation = false;
    // The window system's close request arrives while detection lets messages through.
    window.platform.post([&] {
        if (window.application.requestClose(form))
            window.platform.closeMainWindow(form);
        closedDuringOperation = window.platform.mainWindowClosed;
    });
    form.btVersion.click();

    EXPECT_FALSE(closedDuringOperation);
    EXPECT_EQ(form.lbPrompt.text(), "12.34.56");  // the operation ran to its end
    EXPECT_TRUE(window.platform.mainWindowClosed);
}

TEST(MainFormLifecycle, CloseRequestWhileIdleClosesAtOnce)
{
    ScriptedWindow bench;
    EXPECT_TRUE(bench.window.application.requestClose(*bench.window.form));
}

TEST(MainFormLifecycle, AddressAndBroadcastStayUsableDuringAnOperation)
{
    sim::SimOptions o;
    o.bootloaderState = true;
    ScriptedWindow bench(o);
    TfUpdate& form = *bench.window.form;
    form.ePGMFileName.setText("image.ZNVF");
    form.eIPAddress.setText("127.0.0.1");

    // Typed while the first query runs; the next detection reads it.
    bench.window.platform.post([&] {
        EXPECT_TRUE(form.eIPAddress.enabled());
        EXPECT_TRUE(form.cbBroadcast.enabled());
        form.eIPAddress.setText("localhost");
    });
    form.btVersion.click();
    EXPECT_EQ(bench.link.host(), "127.0.0.1");
    form.btVersion.click();
    EXPECT_EQ(bench.link.host(), "localhost");
    EXPECT_EQ(form.lbPrompt.text(), "Version information is not available, but MC is ready for updating.");
}

// --- Where an operation sends, and one operation at a time. ---

class Operation : public ::testing::Test {
protected:
    // The window over an adapter in the given state, with a two-block image in the path box.
    explicit Operation(bool bootloader = false)
    {
        sim::SimOptions o;
        o.bootloaderState = bootloader;
        bench.link.adapter.setOptions(o);
        writeFile(folder.file("image.ZNVF"), makeImage(4095));
        form.ePGMFileName.setText(folder.file("image.ZNVF").string());
    }

    ScriptedWindow bench;
    TfUpdate& form = *bench.window.form;
    TempDir folder;
};

// Both buttons go where the address box and Broadcast say: to the text as typed, not
// trimmed, or to the broadcast address whatever the box holds.
TEST_F(Operation, GoesToTheAddressAsTypedOrToTheBroadcastAddress)
{
    struct Case {
        std::string typed;
        bool broadcast;
        std::string host;
    };
    const Case cases[] = {{" 127.0.0.1", false, " 127.0.0.1"}, {"127.0.0.1", true, "255.255.255.255"}};
    for (tk::Button TfUpdate::*button : {&TfUpdate::btVersion, &TfUpdate::btPGMLoad}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (button == &TfUpdate::btVersion ? "Version" : "Update") << ", \""
                                            << c.typed << "\"" << (c.broadcast ? " with Broadcast" : ""));
            form.eIPAddress.setText(c.typed);
            form.cbBroadcast.setChecked(c.broadcast);
            bench.link.events.clear();
            (form.*button).click();
            EXPECT_EQ(bench.link.events.at(0), "host " + c.host);
            EXPECT_EQ(bench.link.host(), c.host);
        }
    }
}

// The update disables its inputs only after detection, whose message pass lets a
// queued click through: a second click of a double click, or one on another button.
struct SecondRequestCase {
    const char* name;
    bool bootloader;
    tk::Button TfUpdate::*button;
};

void PrintTo(const SecondRequestCase& c, std::ostream* out)
{
    *out << c.name;
}

class SecondRequest : public Operation, public ::testing::WithParamInterface<SecondRequestCase> {
protected:
    SecondRequest() : Operation(GetParam().bootloader) {}
};

TEST_P(SecondRequest, DuringAnUpdateIsDropped)
{
    tk::HeadlessPlatform& platform = bench.window.platform;
    bool delivered = false;
    platform.post([&] {
        delivered = true;
        (form.*GetParam().button).click();
    });
    platform.dialogAnswers.push_back(folder.file("other.ZNVF").string());
    form.btPGMLoad.click();

    EXPECT_TRUE(delivered);
    Commands expected = GetParam().bootloader ? Commands{".", "I1."} : Commands{".", "I1.", "AT+MCUFIRMWARE?\r\n"};
    expected.insert(expected.end(), {"AT+MCUFIRMWARE=\r\n", "P1.", kDataCommand, kDataCommand, "X"});
    EXPECT_EQ(bench.link.sentCommands(), expected);
    EXPECT_EQ(platform.dialogsRun, 0);
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(form.lbPrompt.text(), kComplete);
    EXPECT_EQ(form.lbPrompt.color(), tk::clLime);
}

INSTANTIATE_TEST_SUITE_P(
    AtTheEndOfDetection, SecondRequest,
    ::testing::Values(SecondRequestCase{"UpdateDoubleClick_Firmware", false, &TfUpdate::btPGMLoad},
                      SecondRequestCase{"UpdateDoubleClick_Bootloader", true, &TfUpdate::btPGMLoad},
                      SecondRequestCase{"VersionClick_Firmware", false, &TfUpdate::btVersion},
                      SecondRequestCase{"BrowseClick_Firmware", false, &TfUpdate::btSelectPGMFile}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
