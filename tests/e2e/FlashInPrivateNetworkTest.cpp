// zenvar-flash, the built program, inside the PC side of a private network with the
// simulated adapter at 192.168.4.1. For each of the main ways an update can end, the
// command line and the window must leave the adapter the same commands and the same
// image, and the command line must end with its documented exit status. Its trace
// must match what the adapter received, and Ctrl+C must stop it cleanly.

#include "PrivateNetworkTest.h"
#include "record/RecordFolder.h"
#include "record/Sha256.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <thread>

namespace {

using namespace e2e;

// Picks the image file that both programs are given. imageOf turns it into bytes, with Sample
// leaving the fixture's image as it is.
enum class ImageKind { Sample, OneByteShort, ForAnotherDevice };

// One row of the table below. The adapter options go to the command line's run and to the window's
// run alike, so both meet the same simulated fault; the exit status and message are checked on the
// command line alone.
struct FlashCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name with a failure,
    // instead of a dump of the struct's bytes.
    friend void PrintTo(const FlashCase& c, std::ostream* out) { *out << c.name; }
    std::vector<std::string> adapterOptions;
    ImageKind image;
    int exitStatus;
    // Not read when exitStatus is 0: the test then looks for the completion text instead.
    std::string message;  // what it says when it fails
};

// The statuses group the outcomes: 3 for a refused file, 4 for no answer, 5 for an unsupported
// device, 6 for a transfer that failed. Where two rows share a status, as the two refused files
// do, the message tells them apart. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
const FlashCase kFlashCases[] = {
    {"Completes", {}, ImageKind::Sample, 0, ""},
    {"CompletesFromTheBootLoaderInSimpleBusMode", {"--bootloader", "--simple-bus"}, ImageKind::Sample, 0, ""},
    {"NoAdapterAnswers", {"--silent"}, ImageKind::Sample, 4, "Can not connect to a Zenvar WiFi adapter."},
    {"UnsupportedDevice",
     {"--device-type", "48"},
     ImageKind::Sample,
     5,
     "The device is not supported by this version of firmware loader."},
    {"FileOfTheWrongSize", {}, ImageKind::OneByteShort, 3, "Not a valid motor controller firmware file."},
    {"FileForAnotherDevice", {}, ImageKind::ForAnotherDevice, 3, "The firmware file is not for this adapter."},
    {"NoSelectReply",
     {"--no-select-reply"},
     ImageKind::Sample,
     6,
     "Firmware update failed. Cycle power to adapter and try again!"},
    {"WrongChecksum", {"--wrong-checksum-at-block", "3"}, ImageKind::Sample, 6, "Checksum error."},
    {"NoReplyToABlock",
     {"--no-reply-at-block", "5"},
     ImageKind::Sample,
     6,
     "Firmware update failed. Cycle power to adapter and try again!"},
};

// Works on a copy, so the fixture's image stays whole for the expectations computed from it. The
// input must hold at least 3069 bytes for the write at 3068. That byte lies just below offset
// 3072, where the transferred region begins, and changing it keeps the file's size, so the refusal
// comes from the content and not from the length.
std::vector<std::uint8_t> imageOf(ImageKind kind, std::vector<std::uint8_t> image)
{
    if (kind == ImageKind::OneByteShort)
        image.pop_back();
    else if (kind == ImageKind::ForAnotherDevice)
        image[3068] = 0x30;
    return image;
}

// The datagrams a trace shows as sent, data commands as "<data block k>" the way
// the adapter's log names them, and the data commands whole.
struct TracedSends {
    std::vector<std::string> commands;
    std::vector<std::string> dataCommands;
};

// Reads a trace line by line and keeps the lines whose second field is ">". This also lets it read
// a whole record file: a header line such as "image size: 65536 bytes" has "size:" there and is
// skipped, and a blank line leaves direction empty and is skipped too. Malformed sends are
// reported with EXPECT, so parsing goes on to the end.
TracedSends sentInTrace(const std::string& trace)
{
    TracedSends sends;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // "<seconds> > <peer> <length> <bytes>"
        std::istringstream fields(line);
        std::string stamp, direction, peer;
        std::size_t length = 0;
        fields >> stamp >> direction >> peer >> length;
        if (direction != ">")
            continue;
        std::string escaped;
        // Drops the one space after the length. The rest is then taken with getline and not >>,
        // because a datagram may itself begin with a space or contain some.
        fields.get();
        std::getline(fields, escaped);
        // The length field counts the raw datagram, so the escapes must be undone before
        // comparing: the four characters of one \xNN are a single byte.
        const std::string bytes = unescapedBytes(escaped);
        EXPECT_EQ(bytes.size(), length) << line;
        EXPECT_EQ(peer, "192.168.4.1:11880") << line;
        // Length alone marks a data command: 512 image bytes at two characters each make 1024.
        if (length == 1024) {
            // Stored before the label is built, so that the size already counts this block and
            // numbering starts at 1, as in the adapter's log.
            sends.dataCommands.push_back(bytes);
            sends.commands.push_back("<data block " + std::to_string(sends.dataCommands.size()) + ">");
        } else {
            sends.commands.push_back(bytes);
        }
    }
    return sends;
}

// A data command's 512 bytes: two characters a byte, each nibble plus 0x30.
std::vector<std::uint8_t> decoded(const std::string& command)
{
    std::vector<std::uint8_t> block;
    // Takes the characters in pairs, high nibble first: "1:" is 0x31 and 0x3A, giving 1 and 10,
    // hence 0x1A. The bound i + 1 leaves out an unpaired last character instead of reading past
    // the end.
    for (std::size_t i = 0; i + 1 < command.size(); i += 2)
        block.push_back(std::uint8_t((command[i] - 0x30) << 4 | (command[i + 1] - 0x30)));
    return block;
}

// Runs the command line and the window one after the other, each against an adapter process
// started for that run and stopped before the helper returns. Both adapters use the same address
// and port, so the two runs must not overlap.
class FlashInPrivateNetwork : public PrivateNetworkTest {
protected:
    // What one run left behind at the adapter.
    struct AtTheAdapter {
        std::vector<std::string> commands;
        std::vector<std::uint8_t> image;
    };

    // Runs zenvar-flash inside the PC side against a freshly started adapter.
    RunResult flash(const std::vector<std::string>& adapterOptions, const std::vector<std::string>& arguments,
                    AtTheAdapter& left)
    {
        // A folder of its own for each run: the adapter adds to a log it finds.
        std::filesystem::remove_all(folder.file("flash"));
        std::filesystem::create_directories(folder.file("flash"));
        AdapterProcess adapter(*network, adapterOptions, folder.file("flash"));
        // At the deadline run kills the program and reports exit code -1, so a hang shows up as a
        // wrong exit status and does not block the suite.
        const RunResult result = run(network->inPcSide(std::vector<std::string>{ZENVAR_FLASH_PATH} + arguments), 60s);
        // Must come before the results are read: the adapter writes its image while it shuts down.
        adapter.stop();
        left = {adapter.commands(), adapter.receivedImage()};
        return result;
    }

    // Presses Update in the window inside the PC side against a freshly started adapter.
    AtTheAdapter window(const std::vector<std::string>& adapterOptions, const std::vector<std::string>& steps)
    {
        std::filesystem::remove_all(folder.file("window"));
        std::filesystem::create_directories(folder.file("window"));
        AdapterProcess adapter(*network, adapterOptions, folder.file("window"));
        const auto output = folder.file("window.out");
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. It also lets the adapter be stopped and its log returned after a failed
        // window run.
        EXPECT_EQ(runWindowUser(steps, output), 0) << readText(output);
        adapter.stop();
        return {adapter.commands(), adapter.receivedImage()};
    }
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's own.
class FlashUpdate : public FlashInPrivateNetwork, public ::testing::WithParamInterface<FlashCase> {};

// Keeps no list of expected datagrams per row: the window's run is the reference for the command
// line's, including for transfers that break off midway. The trace is then checked against the
// adapter's log of the same command line run.
TEST_P(FlashUpdate, LeavesTheAdapterWhatTheWindowLeavesAndEndsWithItsStatus)
{
    const FlashCase& c = GetParam();
    writeBytes(imagePath(), imageOf(c.image, image));
    const auto trace = folder.file("flash.trace");

    AtTheAdapter byFlash;
    const RunResult result = flash(c.adapterOptions,
                                   {"--host", kAdapterAddress, "--quiet", "--trace", trace.string(), "update",
                                    imagePath().string()},
                                   byFlash);
    EXPECT_EQ(result.exitCode, c.exitStatus) << result.output;
    const std::string message = c.exitStatus == 0 ? "Update Complete. Turn off power." : c.message;
    // The output holds stdout and stderr together, so the message counts on whichever stream it
    // appears.
    EXPECT_NE(result.output.find(message), std::string::npos) << result.output;

    const AtTheAdapter byWindow = window(c.adapterOptions, kUpdateSteps);
    // The log shows a data command just as "<data block k>", so this compares order and number;
    // the contents are compared through the image on the next line.
    EXPECT_EQ(byFlash.commands, byWindow.commands);
    EXPECT_EQ(byFlash.image, byWindow.image);

    // The trace holds every datagram the adapter received, in order, byte for byte.
    const TracedSends sends = sentInTrace(readText(trace));
    EXPECT_EQ(sends.commands, byFlash.commands);
    // The received image starts with the first block, so index k covers bytes k * 512 up to (k +
    // 1) * 512: the third block, k = 2, is bytes 1024 to 1535. Rows that end before the transfer
    // have no data commands and skip the loop.
    for (std::size_t k = 0; k < sends.dataCommands.size(); ++k) {
        const auto block = decoded(sends.dataCommands[k]);
        // Fatal, since std::equal below would otherwise read beyond a shorter image.
        ASSERT_LE((k + 1) * 512, byFlash.image.size());
        EXPECT_TRUE(std::equal(block.begin(), block.end(), byFlash.image.begin() + std::ptrdiff_t(k * 512)))
            << "block " << k + 1;
    }
}

// Uses the row's name in place of an index, so a failing test ends in, for example,
// "/WrongChecksum".
INSTANTIATE_TEST_SUITE_P(AtTheAdaptersAddress, FlashUpdate, ::testing::ValuesIn(kFlashCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashInPrivateNetwork, BroadcastReachesTheAdapterAsTheWindowsBroadcastDoes)
{
    AtTheAdapter byFlash;
    const RunResult result = flash({}, {"--broadcast", "--quiet", "update", imagePath().string()}, byFlash);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const AtTheAdapter byWindow =
        window({}, kTickBroadcastSteps + std::vector<std::string>{"key=Alt+U", "wait"});
    EXPECT_EQ(byFlash.commands, byWindow.commands);
    // Two equal logs could both be incomplete, so the list is also held against that of a full
    // update to an adapter that is not in its boot loader.
    EXPECT_EQ(byFlash.commands, detectionCommands(false) + transferCommands(expectedBlocks(image)));
    EXPECT_EQ(byFlash.image, expectedTransfer(image));
}

TEST_F(FlashInPrivateNetwork, VersionPrintsWhatTheStatusLineShows)
{
    AtTheAdapter left;
    RunResult result = flash({"--firmware-version", "2317"}, {"--host", kAdapterAddress, "--quiet", "version"}, left);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Compares the entire output, stderr included, so one extra line would fail here.
    EXPECT_EQ(result.output, "23.17.FE\n");
    result = flash({"--bootloader"}, {"--host", kAdapterAddress, "-q", "version"}, left);
    EXPECT_EQ(result.output, "Version information is not available, but MC is ready for updating.\n");
    // flash overwrote left on its second call, so these are the datagrams of the run against the
    // boot loader.
    EXPECT_EQ(left.commands, detectionCommands(true));
}

// The three situations must stay in this order: switching the adapter off and flushing the PC's
// address are not undone within the test, and the first run needs both intact.
TEST_F(FlashInPrivateNetwork, DetectTellsWhatAnsweredOrWhatWasTried)
{
    AtTheAdapter left;
    RunResult result = flash({"--simple-bus"}, {"--host", kAdapterAddress, "detect"}, left);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (const char* shown : {"Adapter found: 192.168.4.1:11880 answered.", "version 10.00.FE",
                              "254 (supported)", "simple bus mode: yes", "answered with 26 bytes in"})
        EXPECT_NE(result.output.find(shown), std::string::npos) << shown << "\n" << result.output;

    network->switchOffAdapter();
    // Calls run directly, because flash would start an adapter process first. No --host is given,
    // so the address in the expected text is the program's default.
    result = run(network->inPcSide({ZENVAR_FLASH_PATH, "detect"}), 30s);
    EXPECT_EQ(result.exitCode, 4) << result.output;
    for (const char* shown : {"Can not connect to a Zenvar WiFi adapter.", "Tried 192.168.4.1, UDP port 11880.",
                              "no answer within 1000 ms", "not joined to the adapter's WiFi network", "firewall",
                              "--broadcast"})
        EXPECT_NE(result.output.find(shown), std::string::npos) << shown << "\n" << result.output;
    // The PC side without its address: no interface is on the adapter's subnet.
    runOrThrow({"ip", "-n", network->pcSide(), "address", "flush", "dev", "pc"});
    result = run(network->inPcSide({ZENVAR_FLASH_PATH, "detect"}), 30s);
    EXPECT_NE(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("No interface of this computer is up with an address in the subnet of 192.168.4.1: "
                                 "join the adapter's WiFi network first."),
              std::string::npos)
        << result.output;
}

TEST_F(FlashInPrivateNetwork, JsonSaysHowItEnded)
{
    AtTheAdapter left;
    const RunResult result =
        flash({"--bootloader"}, {"--host", kAdapterAddress, "--json", "-q", "update", imagePath().string()}, left);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Computed from the image, not from the program's output. Finding the same number under both
    // "blocksSent" and "blocks" shows that the transfer was complete.
    const std::string blocks = std::to_string(expectedBlocks(image));
    // The strings include the space after the colon, so they depend on the JSON's layout as well
    // as its values. The duration differs from run to run, so its key alone is looked for.
    for (const std::string& shown : std::vector<std::string>{
             "\"operation\": \"update\"", "\"outcome\": \"completed\"", "\"exitStatus\": 0",
          "\"message\": \"Update Complete. Turn off power.\"", "\"state\": \"bootloader\"", "\"deviceType\": 254",
          "\"blocksSent\": " + blocks, "\"blocks\": " + blocks, "\"durationMs\": "})
        EXPECT_NE(result.output.find(shown), std::string::npos) << shown << "\n" << result.output;
}

// Ctrl+C, as the terminal sends it: SIGINT to the program; or another signal.
class FlashInterrupted : public FlashInPrivateNetwork {
protected:
    // Starts the adapter and the program, sends the signal once the adapter has logged command,
    // and waits for the end. Results go into exitStatus and output because the fatal assertions
    // need a void function. Such an assertion returns from this function alone, so callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    void interruptWhen(const std::vector<std::string>& adapterOptions, const std::string& command,
                       int signal = SIGINT)
    {
        ASSERT_NO_FATAL_FAILURE(startAdapter(adapterOptions));
        // A Child and not run, which would block until the program ended. "ip netns exec" replaces
        // itself with the command it is given, so pid() is that of zenvar-flash and the signal
        // reaches it directly.
        Child program(network->inPcSide({ZENVAR_FLASH_PATH, "--host", kAdapterAddress, "update",
                                         imagePath().string()}),
                      {folder.file("flash.out"), {}});
        // Ties the signal to the progress of the update instead of a fixed sleep, which would hit
        // a different point on a slower machine.
        ASSERT_TRUE(adapter->waitForCommand(command, 30s)) << adapter->logText();
        ::kill(program.pid(), signal);
        const std::optional<int> status = program.wait(30s);
        ASSERT_TRUE(status) << "still running after Ctrl+C";
        // The program must catch the signal and exit by itself. WEXITSTATUS has a meaning only
        // after a normal exit, so this check has to come first.
        ASSERT_TRUE(WIFEXITED(*status)) << readText(folder.file("flash.out"));
        exitStatus = WEXITSTATUS(*status);
        output = readText(folder.file("flash.out"));
    }

    // No exited process can report -1, so a value left unset cannot pass for a real status.
    int exitStatus = -1;
    std::string output;
};

TEST_F(FlashInterrupted, DuringTheTransferAbortsAfterTheBlockOnItsWay)
{
    // Slow replies keep the transfer going long enough to be interrupted midway.
    ASSERT_NO_FATAL_FAILURE(interruptWhen({"--delay", "40"}, "<data block 5>"));
    // 128 plus the signal's number, as shells report it: SIGINT is 2.
    EXPECT_EQ(exitStatus, 130) << output;
    EXPECT_NE(output.find("Update interrupted."), std::string::npos) << output;
    EXPECT_NE(output.find("cycle power"), std::string::npos) << output;

    const std::vector<std::string> commands = adapterCommands();
    // Fatal, because back() on an empty list is undefined.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.back(), "Q") << adapter->logText();
    // The blocks went out in order up to the abort, and nothing came after it.
    const int blocks = int(commands.size()) - int(detectionCommands(false).size()) - 3;
    // At least five, not exactly five: further blocks may go out between the adapter logging the
    // fifth and the program acting on the signal. That is why the count is taken from the log and
    // the expected list built from it.
    EXPECT_GE(blocks, 5);
    EXPECT_EQ(commands, detectionCommands(false) + abortedTransferCommands(blocks));
}

// What a service manager and a terminal that closes send stop the transfer as
// Ctrl+C does, and the run ends with the signal's status; its record is finished.
class FlashStopSignal : public FlashInterrupted, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(FlashStopSignal, DuringTheTransferAbortsAfterTheBlockOnItsWay)
{
    // The second value is 128 plus the signal's number: 15 gives 143 for SIGTERM, 1 gives 129 for
    // SIGHUP.
    const auto [signal, status] = GetParam();
    ASSERT_NO_FATAL_FAILURE(interruptWhen({"--delay", "40"}, "<data block 5>", signal));
    EXPECT_EQ(exitStatus, status) << output;
    EXPECT_NE(output.find("Update interrupted."), std::string::npos) << output;
    const std::vector<std::string> commands = adapterCommands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.back(), "Q") << adapter->logText();
    const auto records = record::listRecords(recordFolder());
    ASSERT_EQ(records.size(), 1u);
    const std::string text = readText(records[0].path);
    // The status line must be the very last of the file, which shows that the record was closed
    // and not cut off.
    EXPECT_TRUE(text.ends_with("exit status: " + std::to_string(status) + "\n")) << text;
}

// The lambda names whatever is not SIGTERM "Sighup", so a third signal needs a name of its own
// here: GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(SigtermAndSighup, FlashStopSignal,
                         ::testing::Values(std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}),
                         [](const auto& info) { return info.param.first == SIGTERM ? "Sigterm" : "Sighup"; });

// A run killed outright keeps its record up to the moment: every datagram the
// adapter received, but perhaps the last, which may have left before its line.
TEST_F(FlashInterrupted, AKilledRunLeavesItsRecordUpToThen)
{
    // Spelled out instead of calling interruptWhen, which demands a normal exit; a process ended
    // by SIGKILL has none.
    ASSERT_NO_FATAL_FAILURE(startAdapter({"--delay", "40"}));
    Child program(network->inPcSide({ZENVAR_FLASH_PATH, "--host", kAdapterAddress, "update", imagePath().string()}),
                  {folder.file("flash.out"), {}});
    ASSERT_TRUE(adapter->waitForCommand("<data block 5>", 30s)) << adapter->logText();
    ::kill(program.pid(), SIGKILL);
    ASSERT_TRUE(program.wait(30s));
    const std::vector<std::string> commands = adapterCommands();

    const auto records = record::listRecords(recordFolder());
    ASSERT_EQ(records.size(), 1u);
    // SIGKILL cannot be caught, so the program has no chance to add its closing lines.
    EXPECT_EQ(records[0].outcome, "unfinished");
    const std::vector<std::string> recorded = sentInTrace(readText(records[0].path)).commands;
    // With the next check this allows the record to equal the adapter's list or lack its last
    // entry: for 12 received, 11 or 12 recorded. It is fatal because std::equal walks commands for
    // as long as recorded lasts.
    ASSERT_LE(recorded.size(), commands.size());
    EXPECT_GE(recorded.size() + 1, commands.size());
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), commands.begin()));
    // When block 5 is logged, the adapter has at least the detection, two further transfer
    // commands and five blocks, so detection plus 7. One of them may lack its line, which leaves
    // plus 6.
    EXPECT_GE(recorded.size(), detectionCommands(false).size() + 6);
}

TEST_F(FlashInterrupted, BeforeTheTransferJustStops)
{
    // A silent adapter keeps detection waiting for its answers.
    ASSERT_NO_FATAL_FAILURE(interruptWhen({"--silent"}, "I1."));
    EXPECT_EQ(exitStatus, 130) << output;
    const std::vector<std::string> commands = adapterCommands();
    // An upper bound and not an exact list, since how far detection gets before the signal lands
    // depends on timing.
    EXPECT_LE(commands.size(), 3u) << adapter->logText();
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "AT+MCUFIRMWARE=\r\n"), commands.end());
}

// Every run leaves a record: the image, the datagrams as the adapter received them,
// and the outcome as the user saw it.
TEST_F(FlashInPrivateNetwork, AFailedUpdateLeavesOneRecordThatTheOutputNames)
{
    AtTheAdapter left;
    const RunResult result =
        flash({"--wrong-checksum-at-block", "3"}, {"--host", kAdapterAddress, "-q", "update", imagePath().string()}, left);
    EXPECT_EQ(result.exitCode, 6) << result.output;

    const auto records = record::listRecords(recordFolder());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_THAT(result.output, ::testing::HasSubstr("The record of this operation, for support: " +
                                                    records[0].path.string() + "\n"));
    const std::string text = readText(records[0].path);
    // The leading newline ties the match to the start of a line, and the single string requires
    // these header lines to follow one another in this order.
    EXPECT_THAT(text, ::testing::HasSubstr("\ntarget: 192.168.4.1\nimage: " + imagePath().string() +
                                           "\nimage size: 65536 bytes\nimage sha256: " + record::sha256Hex(image) + "\n"));
    EXPECT_EQ(sentInTrace(text).commands, left.commands);
    // Every line the user was shown.
    EXPECT_THAT(text, ::testing::HasSubstr("\noutcome: transfer-failed\nmessage: Checksum error.\n"
                                           "  Firmware update failed. Cycle power to adapter and try again!\n"
                                           "  The record of this operation, for support: " +
                                           records[0].path.string() + "\nexit status: 6\n"));
}

TEST_F(FlashInPrivateNetwork, TheWindowLeavesARecordOfWhatItShowed)
{
    const AtTheAdapter left = window({"--wrong-checksum-at-block", "3"}, kUpdateSteps);
    const auto records = record::listRecords(recordFolder());
    ASSERT_EQ(records.size(), 1u);
    const std::string text = readText(records[0].path);
    EXPECT_THAT(text, ::testing::HasSubstr("\nprogram: zenvar-loader "));
    EXPECT_THAT(text, ::testing::HasSubstr("\nimage sha256: " + record::sha256Hex(image) + "\n"));
    EXPECT_EQ(sentInTrace(text).commands, left.commands);
    // The window's record has "status line" and "box" where the command line's has "message", each
    // after what its user saw.
    EXPECT_THAT(text, ::testing::HasSubstr("\noutcome: transfer-failed\nstatus line: Checksum error.\n"
                                           "box: Firmware update failed. Cycle power to adapter and try again!\n"));
}

// A record that cannot be written changes nothing about the operation but one warning.
TEST_F(FlashInPrivateNetwork, AnUnwritableRecordFolderChangesNothingButAWarning)
{
    // A regular file used as XDG_STATE_HOME, so no folder can be created beneath it.
    writeBytes(folder.file("a-file"), {1});
    const std::filesystem::path readOnly = folder.file("read-only");
    // The subfolder exists beforehand, so this case fails at writing into it and not at creating
    // it. It is also what the last check looks into.
    std::filesystem::create_directories(readOnly / "zenvar-loader");
    // One string, because "sh -c" takes the command that way. Nothing is quoted, so the paths must
    // hold no spaces or shell characters.
    const std::string flashCommand = std::string(ZENVAR_FLASH_PATH) + " --host " + kAdapterAddress + " -q update " +
                                     imagePath().string();
    struct Case {
        const char* name;
        std::vector<std::string> command;
    };
    // The second case mounts the folder read-only over itself, which stops even root, whom
    // permission bits would not. "unshare -m" confines the mount to that process, so the test can
    // still clean the folder up afterwards.
    const Case cases[] = {
        {"a file where the folder should be",
         {"env", "XDG_STATE_HOME=" + folder.file("a-file").string(), ZENVAR_FLASH_PATH, "--host", kAdapterAddress, "-q",
          "update", imagePath().string()}},
        {"a read-only folder",
         {"unshare", "-m", "sh", "-c",
          "mount --bind -o ro " + readOnly.string() + " " + readOnly.string() + " && XDG_STATE_HOME=" +
              readOnly.string() + " exec " + flashCommand}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds can share this folder, although the adapter adds to an existing log, because
        // neither the log nor the image is read here.
        AdapterProcess adapter(*network, {}, folder.path());
        const RunResult result = run(network->inPcSide(c.command), 60s);
        adapter.stop();
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output.find("zenvar-flash: warning: cannot keep a record of this operation: "), 0u)
            << result.output;
        // With the checks around it this fixes the whole output: the warning on the first line,
        // the completion text on the second, and nothing between or after them.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 2) << result.output;
        EXPECT_THAT(result.output, ::testing::EndsWith("Update Complete. Turn off power.\n"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(readOnly / "zenvar-loader"));
}

}  // namespace
