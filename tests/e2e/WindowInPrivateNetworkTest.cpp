// The real Qt window (offscreen) inside the PC side of a private network, with the
// simulated adapter at 192.168.4.1 on the other side. A scripted user types at the
// keyboard (e2e-window-user); the tests read what the window showed and what the
// adapter received.

#include "PrivateNetworkTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace {

using namespace e2e;

const std::string kUpdated = "Update Complete. Turn off power.";
const std::string kNoAdapter = "Can not connect to a Zenvar WiFi adapter.";
const std::string kUpdateFailed = "Firmware update failed. Cycle power to adapter and try again!";
const std::string kBootloaderVersion = "Version information is not available, but MC is ready for updating.";
// Pixels are compared as well as the program's colour names, so a colour that is set but not
// painted fails the test.
const std::string kRed = "#ff0000";
const std::string kLime = "#00ff00";

struct StatusLine {
    std::string text;
    std::string colour;  // the colour's name in the program
    std::string pixel;   // what it painted, #rrggbb
};

struct Box {
    std::string caption;
    std::string text;
    std::string icon;
    StatusLine status;  // as it stood while the box was up
};

// The scripted user's output, sorted by kind of record. The lines in painted have no pixel, since
// a status record carries only text and colour. final is optional, so a missing record can be told
// from a status line that ended empty. raw keeps the whole output for failure messages.
struct WindowReport {
    std::string face;
    std::vector<StatusLine> painted;
    std::vector<Box> boxes;
    std::optional<StatusLine> final;
    std::map<std::string, bool> enabled;
    std::vector<std::string> faults;
    int exitCode = -1;
    std::string raw;

    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes)
            texts.push_back(box.text);
        return texts;
    }
    std::vector<std::string> paintedTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& line : painted)
            texts.push_back(line.text);
        return texts;
    }
};

// Undoes the backslash escapes of one field: \t, \r and \n become the control characters, and any
// other escaped character stands for itself, so two backslashes give one. A lone backslash at the
// end of the field is kept as it is.
std::string unescape(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const char c = field[++i];
        text += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return text;
}

// Each record is one line of fields parted by tabs, the first naming its kind; a line counts only
// if both the kind and the number of fields fit. Fields are unescaped after the split, so an
// escaped tab inside a text does not part it. An empty field in the middle survives the split,
// which the tests expecting an empty status text rely on; an empty last field would be lost and
// the record passed over.
WindowReport parseReport(const std::string& output, int exitCode)
{
    WindowReport report;
    report.exitCode = exitCode;
    report.raw = output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');)
            f.push_back(unescape(part));
        if (f.empty())
            continue;
        // Other lines are the toolkit's own warnings.
        if (f[0] == "face" && f.size() == 2)
            report.face = f[1];
        else if (f[0] == "status" && f.size() == 3)
            report.painted.push_back({f[1], f[2], ""});
        else if (f[0] == "box" && f.size() == 7)
            report.boxes.push_back({f[1], f[2], f[3], {f[4], f[5], f[6]}});
        else if (f[0] == "final" && f.size() == 4)
            report.final = StatusLine{f[1], f[2], f[3]};
        else if (f[0] == "enabled" && f.size() == 3)
            report.enabled[f[1]] = f[2] == "1";
        else if (f[0] == "fault" && f.size() == 2)
            report.faults.push_back(f[1]);
    }
    return report;
}

// The progress text after `blocks` acknowledged blocks, worked out from the region.
std::string progressText(int blocks, const std::vector<std::uint8_t>& image)
{
    // The percentage is the acknowledged bytes, 512 a block, over the region's end less 3072. With
    // a region end of 23552, say, the divisor is 20480: one block gives 2.5 and shows as 2%, three
    // give 7.5 and show as 8%.
    const double share = double(blocks * 512 * 100) / double(regionEnd(image) - 3072);
    return std::to_string(int(std::nearbyint(share))) + "% of MCU 1";  // halves to even
}

class WindowInPrivateNetwork : public PrivateNetworkTest {
protected:
    // Runs the window with the scripted user inside the PC side and reads its report.
    WindowReport useWindow(const std::vector<std::string>& steps)
    {
        const auto output = folder.file("window.out");
        const int exitCode = runWindowUser(steps, output);
        WindowReport report = parseReport(readText(output), exitCode);
        // These are EXPECTs because a fatal assertion cannot be used in a function that returns a
        // value. A caller must therefore assert report.final itself before reading through it.
        EXPECT_EQ(report.exitCode, 0) << report.raw;
        EXPECT_TRUE(report.faults.empty()) << report.raw;
        EXPECT_TRUE(report.final.has_value()) << report.raw;
        return report;
    }

    // Idle again: every input enabled, Update only while the path box holds text.
    void expectIdle(const WindowReport& report, bool pathTyped)
    {
        for (const char* name : {"ePGMFileName", "btSelectPGMFile", "btPGMLoad", "btVersion", "eIPAddress",
                                 "cbBroadcast"}) {
            // Only btPGMLoad depends on the path; the other five inputs must be enabled in either
            // case. The count comes first in the check below, so an input missing from the report
            // fails the test instead of making at() throw.
            const bool expected = std::string(name) != "btPGMLoad" || pathTyped;
            EXPECT_TRUE(report.enabled.count(name) && report.enabled.at(name) == expected)
                << name << "\n" << report.raw;
        }
    }
};

// One run of the update: the adapter's options, what the user types, and whether detection should
// find the controller in its bootloader. PrintTo makes GoogleTest show the case by its name.
struct UpdateCase {
    const char* name;
    friend void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }
    std::vector<std::string> adapterOptions;
    std::vector<std::string> steps;
    bool bootloaderState;
};

const UpdateCase kUpdateCases[] = {
    {"FirmwareState", {}, kUpdateSteps, false},
    {"BootloaderState", {"--bootloader"}, kUpdateSteps, true},
    {"SimpleBusMode", {"--simple-bus"}, kUpdateSteps, false},
    {"BootloaderStateSimpleBusMode", {"--bootloader", "--simple-bus"}, kUpdateSteps, true},
    {"Broadcast", {}, kTickBroadcastSteps + std::vector<std::string>{"key=Alt+U", "wait"}, false},
};

class WindowUpdate : public WindowInPrivateNetwork, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(WindowUpdate, ProgramsTheSampleAndEndsGreen)
{
    const UpdateCase& update = GetParam();
    // A fatal failure inside startAdapter returns only from that method; the wrapper ends the test
    // here as well, before the window is used.
    ASSERT_NO_FATAL_FAILURE(startAdapter(update.adapterOptions));

    const WindowReport report = useWindow(update.steps);
    ASSERT_TRUE(report.final) << report.raw;

    EXPECT_TRUE(report.boxes.empty()) << report.raw;
    EXPECT_EQ(report.final->text, kUpdated);
    EXPECT_EQ(report.final->colour, "clLime");
    EXPECT_EQ(report.final->pixel, kLime);
    // The user watched the progress run up before the green line. The line is
    // repainted at a human pace, so which percentages show depends on the machine's
    // speed: at least the first, each one higher than the one before.
    const int blocks = expectedBlocks(image);
    const auto painted = report.paintedTexts();
    // One percentage and the green line are the least that must show; this also keeps the index
    // size() - 2 below in range.
    ASSERT_GE(painted.size(), 2u) << report.raw;
    EXPECT_EQ(painted.back(), kUpdated);
    std::vector<int> percents;
    for (const std::string& text : painted) {
        // stoi reads the leading digits and stops at the percent sign, so "42% of MCU 1" gives 42.
        if (text.ends_with("% of MCU 1"))
            percents.push_back(std::stoi(text));
    }
    ASSERT_FALSE(percents.empty()) << report.raw;
    // The text just before the green line must be the last percentage, so nothing else was painted
    // between the progress and the end.
    EXPECT_EQ(painted[painted.size() - 2], std::to_string(percents.back()) + "% of MCU 1") << report.raw;
    // less_equal makes a repeated value count as out of order: 5, 8 passes, while 5, 5 and 8, 5
    // fail.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end(), std::less_equal<int>())) << report.raw;
    EXPECT_LE(percents.back(), 100);
    expectIdle(report, true);

    // The adapter must have seen detection, then one whole transfer and nothing more; a block sent
    // twice or a second detection would make the lists differ.
    EXPECT_EQ(adapterCommands(), detectionCommands(update.bootloaderState) + transferCommands(blocks))
        << adapter->logText();
    EXPECT_EQ(adapter->receivedImage(), expectedTransfer(image));
}

// The case's name becomes the end of the test's name, so names must be unique within the table and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(AtTheAdaptersAddress, WindowUpdate, ::testing::ValuesIn(kUpdateCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
    const char* name;
    friend void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }
    std::vector<std::string> adapterOptions;
    std::vector<std::string> steps;
    bool bootloaderState;
    std::string shown;
};

// The version option's four digits are shown in two pairs with .FE after them: 2317 reads
// 23.17.FE. In the bootloader state no number is shown, but a sentence saying that the controller
// is ready.
const VersionCase kVersionCases[] = {
    {"FirmwareState", {}, {"key=Alt+V", "wait"}, false, "10.00.FE"},
    {"OtherVersion", {"--firmware-version", "2317"}, {"key=Alt+V", "wait"}, false, "23.17.FE"},
    {"BootloaderState", {"--bootloader"}, {"key=Alt+V", "wait"}, true, kBootloaderVersion},
    {"SimpleBusMode", {"--simple-bus"}, {"key=Alt+V", "wait"}, false, "10.00.FE"},
    {"Broadcast", {}, kTickBroadcastSteps + std::vector<std::string>{"key=Alt+V", "wait"}, false, "10.00.FE"},
};

class WindowVersion : public WindowInPrivateNetwork, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(WindowVersion, ShowsWhatTheControllerRunsOnTheNeutralLine)
{
    const VersionCase& version = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAdapter(version.adapterOptions));

    const WindowReport report = useWindow(version.steps);
    ASSERT_TRUE(report.final) << report.raw;

    EXPECT_TRUE(report.boxes.empty()) << report.raw;
    EXPECT_EQ(report.final->text, version.shown);
    EXPECT_EQ(report.final->colour, "clBtnFace");
    // The neutral line is compared with the face colour the same run reported, so the test does
    // not depend on a fixed shade.
    EXPECT_EQ(report.final->pixel, report.face);
    // Some cases only press Alt+V and leave the path box empty, and then Update must stay
    // disabled. Whether a path was typed is read from the steps themselves, so a new case needs no
    // flag for it.
    expectIdle(report, std::find(version.steps.begin(), version.steps.end(), "type=" + kImagePlaceholder) !=
                           version.steps.end());
    // Asking for the version must stop after detection: any transfer command in the adapter's log
    // fails the comparison.
    EXPECT_EQ(adapterCommands(), detectionCommands(version.bootloaderState)) << adapter->logText();
}

INSTANTIATE_TEST_SUITE_P(AtTheAdaptersAddress, WindowVersion, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowInPrivateNetwork, NoAdapterAnswersWithTheConnectBox)
{
    // The adapter is switched off here, whereas the next test leaves its system up with no program
    // listening. The two end in different boxes.
    ASSERT_NO_THROW(network->switchOffAdapter());
    const WindowReport report = useWindow(kUpdateSteps);
    ASSERT_TRUE(report.final) << report.raw;

    // Fatal, because boxes[0] is read next. Comparing the whole list also rules out a second box.
    ASSERT_EQ(report.boxTexts(), std::vector<std::string>{kNoAdapter}) << report.raw;
    EXPECT_EQ(report.boxes[0].caption, "Error");
    EXPECT_EQ(report.boxes[0].icon, "critical");
    // The connecting text was already cleared when the box came up, unlike after a socket error.
    EXPECT_EQ(report.boxes[0].status.text, "");
    EXPECT_EQ(report.boxes[0].status.pixel, report.face);
    EXPECT_EQ(report.final->text, "");
    EXPECT_EQ(report.final->pixel, report.face);
    expectIdle(report, true);
}

TEST_F(WindowInPrivateNetwork, AdapterUpWithNothingListeningShowsTheSocketError)
{
    // The adapter's system answers the probe with "port unreachable": the link raises,
    // and the error reaches the toolkit's default handler.
    const WindowReport report = useWindow(kUpdateSteps);
    ASSERT_TRUE(report.final) << report.raw;

    ASSERT_EQ(report.boxes.size(), 1u) << report.raw;
    const Box& box = report.boxes[0];
    EXPECT_EQ(box.caption, "zenvar-loader");
    EXPECT_EQ(box.icon, "critical");
    // Only the start and the end of the text are checked; the error number between them is left
    // open.
    EXPECT_TRUE(box.text.starts_with("Socket Error # ")) << box.text;
    EXPECT_TRUE(box.text.ends_with("\nConnection refused.")) << box.text;
    // Detection was left by the error before it could clear its text.
    EXPECT_EQ(box.status.text, "Trying to connect to a Zenvar WiFi adapter ...");
    // Closing the box does not clear the line either: the connecting text stays, though the inputs
    // are enabled again.
    EXPECT_EQ(report.final->text, "Trying to connect to a Zenvar WiFi adapter ...");
    expectIdle(report, true);
}

struct FaultCase {
    const char* name;
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
    std::vector<std::string> adapterOptions;
    // Counted from 1, as in the adapter's options, so failingBlock - 1 blocks were acknowledged
    // before the fault.
    int failingBlock;
    // The status line while the failure box is up; empty: the last progress text.
    std::string statusWhileBoxUp;
};

// Only the wrong checksum puts a text of its own on the status line; the other two faults leave
// the last percentage standing and turn it red.
const FaultCase kFaultCases[] = {
    {"WrongChecksum", {"--wrong-checksum-at-block", "3"}, 3, "Checksum error."},
    {"NoReply", {"--no-reply-at-block", "5"}, 5, ""},
    {"ReplyWithoutDot", {"--missing-dot-at-block", "2"}, 2, ""},
};

class WindowTransferFault : public WindowInPrivateNetwork, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WindowTransferFault, RedLineUnderTheFailureBoxThenCleared)
{
    const FaultCase& fault = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAdapter(fault.adapterOptions));

    const WindowReport report = useWindow(kUpdateSteps);
    ASSERT_TRUE(report.final) << report.raw;

    ASSERT_EQ(report.boxTexts(), std::vector<std::string>{kUpdateFailed}) << report.raw;
    const Box& box = report.boxes[0];
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, "critical");
    // With no reply at block 5, four blocks were acknowledged, so the line must still show
    // progressText(4, image).
    const std::string expected =
        fault.statusWhileBoxUp.empty() ? progressText(fault.failingBlock - 1, image) : fault.statusWhileBoxUp;
    EXPECT_EQ(box.status.text, expected);
    EXPECT_EQ(box.status.colour, "clRed");
    EXPECT_EQ(box.status.pixel, kRed);
    // The status stored with the box was red; once the box is closed the line must be empty and
    // neutral again.
    EXPECT_EQ(report.final->text, "");
    EXPECT_EQ(report.final->colour, "clBtnFace");
    EXPECT_EQ(report.final->pixel, report.face);
    expectIdle(report, true);

    // The transfer must break off at the failing block, with no retry and no further blocks.
    // Detection is the firmware state's, since no case here starts the adapter in its bootloader.
    EXPECT_EQ(adapterCommands(), detectionCommands(false) + abortedTransferCommands(fault.failingBlock))
        << adapter->logText();
}

INSTANTIATE_TEST_SUITE_P(AtTheAdaptersAddress, WindowTransferFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
