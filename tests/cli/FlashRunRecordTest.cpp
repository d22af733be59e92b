// zenvar-flash's record of a run, in-process over the scripted link: what the record
// holds and how the run names it.

#include "FlashRun.h"
#include "RunRecord.h"
#include "net/DatagramText.h"
#include "record/PathText.h"
#include "record/RecordFolder.h"
#include "support/ScriptedLink.h"
#include "support/TestSupport.h"
#include "update/Messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using station::Operation;

// A run as the command line asks for it: the request and how to show it.
struct Options {
    flash::RunRequest run;
    flash::OutputChoice output;
};

struct RunResult {
    int status = -1;
    std::string messages;            // standard error
    nlohmann::ordered_json result;   // standard output with --json, parsed
};

RunResult run(Options options, ScriptedLink& link, record::OperationRecord* kept, bool onTerminal = false)
{
    RunResult result;
    std::ostringstream out, messages;
    flash::RunControls controls{link.pause(), {[] {}, [] { return false; }}};
    options.output.terminal = onTerminal;
    result.status = flash::runCommand(options.run, link, {out, messages, options.output}, {nullptr, kept}, controls);
    result.messages = messages.str();
    if (options.output.json)
        result.result = nlohmann::ordered_json::parse(out.str());
    return result;
}

}  // namespace

namespace {

// The record folder of a test: each test's own (tests/support/TemporaryState.h).
class RecordedRun : public ::testing::Test {
protected:
    std::filesystem::path records() const { return record::defaultRecordFolder(); }
    std::string image() const
    {
        const auto path = folder.file("IMAGE.ZNVF");
        writeFile(path, makeImage(4095));
        return path.string();
    }

    TempDir folder;
};

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed update leaves one record with the image, every datagram both ways and the
// outcome as the user saw it (every line of it, "Checksum error." too), and the run
// names it; --no-record leaves none.
TEST_F(RecordedRun, AFailedUpdateKeepsEveryDatagramAndNamesItsRecord)
{
    for (const bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "--json" : "text");
        std::filesystem::remove_all(records());
        Options options;
        options.run.operation = Operation::Update;
        options.run.host = "127.0.0.1";
        options.output.json = asJson;
        options.output.quiet = true;
        options.run.imagePath = image();
        sim::SimOptions adapter;
        adapter.wrongChecksumAtBlock = 2;
        ScriptedLink link(adapter);
        const auto kept = flash::startRecord(options.run, "", nullptr);
        ASSERT_TRUE(kept && kept->good());

        const RunResult result = run(options, link, kept.get());

        const auto listed = record::listRecords(records());
        ASSERT_EQ(listed.size(), 1u);
        const std::string path = record::pathText(listed[0].path);
        EXPECT_EQ(listed[0].outcome, "transfer-failed");
        EXPECT_EQ(result.status, 6);
        EXPECT_THAT(result.messages, ::testing::EndsWith("The record of this operation, for support: " + path + "\n"));
        if (asJson) {
            EXPECT_EQ(result.result["record"], path);
        }

        const std::string text = fileText(listed[0].path);
        EXPECT_THAT(text, ::testing::HasSubstr("\noperation: update\ntarget: 127.0.0.1\nimage: " + options.run.imagePath + "\n"));
        EXPECT_THAT(text, ::testing::ContainsRegex("\nimage sha256: [0-9a-f]{64}\n"));
        // Every datagram the adapter received, in order, and every reply it gave.
        std::vector<std::string> sent, received;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string stamp, direction, peer, length;
            fields >> stamp >> direction >> peer >> length;
            std::string bytes;
            std::getline(fields, bytes);
            if (direction == ">")
                sent.push_back(bytes.empty() ? "" : bytes.substr(1));
            if (direction == "<")
                received.push_back(bytes.empty() ? "" : bytes.substr(1));
        }
        std::vector<std::string> written;
        for (const std::string& datagram : link.written)
            written.push_back(net::datagramText(datagram));
        EXPECT_EQ(sent, written);
        EXPECT_FALSE(received.empty());
        EXPECT_THAT(text, ::testing::HasSubstr("\noutcome: transfer-failed\nmessage: " +
                                               std::string(zenvar::kChecksumError) + "\n  " + zenvar::kUpdateFailed +
                                               "\n  The record of this operation, for support: " + path + "\n"));
        EXPECT_THAT(text, ::testing::EndsWith("exit status: 6\n"));
    }

    Options options;
    options.run.operation = Operation::Version;
    options.run.record = false;
    EXPECT_EQ(flash::startRecord(options.run, "", nullptr), nullptr);
}

// On a terminal the progress is one line drawn over and over: the record holds it as
// the user saw it last, after the other lines shown.
TEST_F(RecordedRun, TheRecordHoldsTheProgressLineAsLastDrawn)
{
    Options options;
    options.run.operation = Operation::Update;
    options.run.host = "127.0.0.1";
    options.run.imagePath = image();
    ScriptedLink link;
    auto kept = flash::startRecord(options.run, "", nullptr);
    const RunResult result = run(options, link, kept.get(), true);
    kept.reset();
    ASSERT_EQ(result.status, 0) << result.messages;

    const std::string lastDrawn = result.messages.substr(result.messages.rfind('\r') + 1);
    ASSERT_THAT(lastDrawn, ::testing::StartsWith("100% of MCU 1 "));
    const auto listed = record::listRecords(records());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_THAT(fileText(listed[0].path),
                ::testing::HasSubstr("\nmessage: " + std::string(zenvar::kTryingToConnect) + "\n  " + lastDrawn +
                                     "output: " + zenvar::kUpdateComplete + "\nexit status: 0\n"));
}

}  // namespace
