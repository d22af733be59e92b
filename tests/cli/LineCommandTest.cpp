// zenvar-flash line in-process: an image that cannot be opened, or a production
// log that cannot be appended to or is no production log, stops the line before it
// starts, with the path and the reason; over a bench place in virtual time, Ctrl+C
// once lets the running update finish and ends with 0, a second one (or a signal
// that counts as one) stops it after the block on its way and ends with its status.

#include "ExitStatus.h"
#include "LineCommand.h"
#include "net/InterfaceLock.h"
#include "net/NetworkInterface.h"
#include "support/BenchPlaces.h"
#include "support/TestSupport.h"
#include "update/ImageFile.h"
#include "update/Commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <atomic>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

TEST(LineCommand, ALogThatCannotBeOpenedStopsTheLineBeforeItStarts)
{
    TempDir folder;
    flash::CommandLine options;
    options.command = flash::Command::Line;
    options.run.operation = station::Operation::Update;
    options.run.host = "127.0.0.1";
    options.run.imagePath = folder.file("FW.ZNVF").string();
    writeFile(options.run.imagePath, makeImage(60'000));
    // A file where its folder would be, which no folder can be made in place of.
    writeFile(folder.file("a-file"), {'x'});
    options.line.logPath = folder.file("a-file").string() + "/line.csv";
    std::ostringstream out, messages;
    EXPECT_EQ(flash::runLine(options.run, options.line, {out, messages, options.output}), flash::kSystemError);
    EXPECT_NE(messages.str().find("cannot append to the production log " + options.line.logPath + ": "), std::string::npos)
        << messages.str();
    EXPECT_EQ(out.str(), "");
}

TEST(LineCommand, WhatIsNoProductionLogStopsTheLineBeforeItStartsNamingWhatWasFound)
{
    TempDir folder;
    writeFile(folder.file("other.csv"), {'s', 'e', 'r', 'i', 'a', 'l', '\r', '\n'});
    const std::vector<std::pair<std::string, std::string>> cases{
        {folder.path().string(), "not a regular file"},
        {folder.file("other.csv").string(), "its first line is \"serial\", not the production log's header"},
    };
    for (const auto& [log, reason] : cases) {
        SCOPED_TRACE(log);
        flash::CommandLine options;
        options.command = flash::Command::Line;
        options.run.operation = station::Operation::Update;
        options.run.host = "127.0.0.1";
        options.run.imagePath = folder.file("FW.ZNVF").string();
        writeFile(options.run.imagePath, makeImage(60'000));
        options.line.logPath = log;
        std::ostringstream out, messages;
        EXPECT_EQ(flash::runLine(options.run, options.line, {out, messages, options.output}), flash::kSystemError);
        EXPECT_EQ(messages.str(), "zenvar-flash: cannot append to the production log " + log + ": " + reason + "\n");
        EXPECT_EQ(out.str(), "");
    }
}

// As a single update refuses it, in the same words, and before the log is made.
TEST(LineCommand, AnImageThatCannotBeOpenedStopsTheLineBeforeItStarts)
{
    TempDir folder;
    struct Case {
        const char* what;
        std::string image;
    };
    for (const Case& c : {Case{"missing", folder.file("NO.ZNVF").string()}, Case{"a folder", folder.path().string()}}) {
        SCOPED_TRACE(c.what);
        // "No such file or directory", in the system's words, as the single update tells it.
        zenvar::ImageFile file;
        ASSERT_FALSE(file.open(c.image));
        flash::CommandLine options;
        options.command = flash::Command::Line;
        options.run.operation = station::Operation::Update;
        options.run.host = "127.0.0.1";
        options.run.imagePath = c.image;
        options.line.logPath = folder.file("line.csv").string();
        // Were the image not looked at, the line would end at once: its batch is empty.
        options.line.units = 0;
        std::ostringstream out, messages;
        EXPECT_EQ(flash::runLine(options.run, options.line, {out, messages, options.output}), flash::kFileRefused);
        EXPECT_EQ(messages.str(), "File open error.\n" + c.image + ": " + file.openFailure() + ".\n");
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(std::filesystem::exists(options.line.logPath));
    }
}

// A place whose interface another program holds, or that the system does not have:
// refused before any unit is touched, in the program's words.
TEST(LineCommand, AnInterfaceThatCannotBeAPlaceStopsTheLineBeforeItStarts)
{
    TempDir folder;
    const std::string unknown = net::InterfaceError("pc2", net::InterfaceError::Reason::Unknown, {}).what();
    struct Case {
        std::string inUse, gone, said;
    };
    for (const Case& each : {Case{"pc2", "", "pc2 is in use by zenvar-flash line (process 4242)"}, Case{"", "pc2", unknown}}) {
        SCOPED_TRACE(each.said);
        BenchSource bench;
        bench.inUse = each.inUse;
        bench.gone = each.gone;
        flash::RunRequest run;
        run.operation = station::Operation::Update;
        run.interfaces = {"pc1", "pc2"};
        run.imagePath = folder.file("FW.ZNVF").string();
        writeFile(run.imagePath, makeImage(60'000));
        std::ostringstream out, messages;
        EXPECT_EQ(flash::runLine(run, {}, {out, messages, {}}, bench, {[] {}}), flash::kSystemError);
        EXPECT_EQ(messages.str(), "zenvar-flash: " + each.said + "\n");
        EXPECT_EQ(out.str(), "");
        EXPECT_TRUE(bench.opened.empty());
    }
}

// The operator at the keyboard, for the line: presses so far, as the line asks for
// them. press() comes from the place's thread in the middle of an update, and
// returns once the line has acted on it, so that the update goes on only then.
class Operator {
public:
    int presses()
    {
        const int now = pressed_;
        ++asked_;
        return now;
    }

    void press(int count)
    {
        asked_ = 0;
        pressed_ = count;
        // The line asks again only after it has finished or aborted on the first ask.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (asked_ < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }

private:
    std::atomic<int> pressed_ = 0;
    std::atomic<int> asked_ = 0;
};

class LineStops : public ::testing::Test {
protected:
    LineStops() { writeFile(image_, makeImage(60'000)); }

    // The line on one place whose unit stands there all the while; after the adapter
    // has taken its third data block, the operator presses `presses` times.
    int runPressing(int presses, std::function<int()> status = [] { return 130; })
    {
        BenchSource bench;
        bench.visits["pc1"] = {{1s, 100'000s, "02:00:00:00:01:01", {}}};
        bench.made = [&](const std::string&, BenchPlace& place) {
            place.link.afterWrite = [&](const std::string& datagram) {
                if (datagram.size() == 1024 && place.link.adapter.blocksReceived() == 3)
                    keyboard.press(presses);
            };
        };
        flash::CommandLine options;
        options.command = flash::Command::Line;
        options.run.operation = station::Operation::Update;
        options.run.interfaces = {"pc1"};
        options.run.imagePath = image_.string();
        options.run.record = false;
        options.output.json = true;
        const int exitStatus = flash::runLine(options.run, options.line, {out, messages, options.output}, bench,
                                              {[] {}, [this] { return keyboard.presses(); }, status});
        sent = bench.places.at(0)->link.sentCommands();
        return exitStatus;
    }

    std::vector<json> outputLines() const
    {
        std::vector<json> lines;
        for (const std::string& line : textLines(out.str()))
            lines.push_back(json::parse(line));
        return lines;
    }

    TempDir folder_;
    const std::filesystem::path image_ = folder_.file("FW.ZNVF");
    Operator keyboard;
    std::ostringstream out, messages;
    std::vector<std::string> sent;
};

TEST_F(LineStops, CtrlCOnceLetsTheRunningUpdateFinishAndEndsWithZero)
{
    EXPECT_EQ(runPressing(1), flash::kSuccess) << messages.str();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), zenvar::kEndCommand);
    const std::vector<json> lines = outputLines();
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines[0]["outcome"], "completed");
    EXPECT_EQ(lines[1]["exitStatus"], 0);
    EXPECT_NE(messages.str().find("Stopping: no new unit is started; the running updates finish."), std::string::npos)
        << messages.str();
}

TEST_F(LineStops, CtrlCTwiceStopsTheRunningUpdateAfterTheBlockOnItsWayAndEndsWith130)
{
    EXPECT_EQ(runPressing(2), flash::kInterrupted) << messages.str();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()),
              (std::vector<std::string>{kDataCommand, zenvar::kAbortCommand}));
    const std::vector<json> lines = outputLines();
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines[0]["outcome"], "interrupted");
    EXPECT_EQ(lines[0]["exitStatus"], 130);
    EXPECT_EQ(lines[1]["exitStatus"], 130);
    EXPECT_NE(messages.str().find("Stopping the running updates after the block on its way."), std::string::npos)
        << messages.str();
}

// SIGTERM: the second press at once, and the program ends with the signal's status;
// the unit itself was interrupted.
TEST_F(LineStops, AStopSignalStopsItAsTheSecondCtrlCAndEndsWithItsStatus)
{
    EXPECT_EQ(runPressing(2, [] { return 143; }), 143) << messages.str();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), zenvar::kAbortCommand);
    const std::vector<json> lines = outputLines();
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines[0]["exitStatus"], 130);
    EXPECT_EQ(lines[1]["exitStatus"], 143);
}

}  // namespace
