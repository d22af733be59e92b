// The tracing link and the record together: the lines an operation leaves, and when.

#include "RecordTestSupport.h"
#include "net/SocketError.h"
#include "record/RecordingObserver.h"
#include "record/TracingLink.h"
#include "support/ScriptedLink.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The record's timed lines, "<seconds> <text>", in the order of the file.
struct TimedLine {
    double seconds;
    std::string text;
};

std::vector<TimedLine> timedLines(const std::string& record)
{
    std::vector<TimedLine> lines;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] < '0' || line[0] > '9')
            continue;
        const auto space = line.find(' ');
        lines.push_back({std::stod(line.substr(0, space)), line.substr(space + 1)});
    }
    return lines;
}

// An update that fails with a wrong checksum, through a tracing link into a record
// that started a while before the link: the record's events and datagrams are timed
// from the record's one start, so that the times never go down the file. The window
// opens the record of each click on a link made long before.
TEST(RecordTimes, EveryLineCountsFromTheRecordsStart)
{
    TempDir dir;
    const auto image = dir.file("IMAGE.ZNVF");
    writeFile(image, makeImage(4095));
    for (const bool linkMadeBefore : {false, true}) {
        SCOPED_TRACE(linkMadeBefore ? "the window's link, made before the record" : "a link for the record");
        sim::SimOptions adapter;
        adapter.wrongChecksumAtBlock = 2;
        ScriptedSession frontEnd(adapter);
        record::TracingLink windowLink(frontEnd.link, nullptr);

        std::filesystem::path path;
        {
            record::OperationRecord kept(dir.path(), recordHeader("update"), {});
            path = kept.path();
            // Whatever comes first (the image's digest, the user's click) takes time.
            std::this_thread::sleep_for(50ms);
            record::TracingLink ownLink(frontEnd.link, nullptr, &kept);
            if (linkMadeBefore)
                windowLink.startOperation(&kept);
            record::TracingLink& traced = linkMadeBefore ? windowLink : ownLink;
            record::RecordingObserver recorded(frontEnd, kept);
            zenvar::AdapterSession session(traced, recorded, frontEnd.link.pause());
            EXPECT_EQ(session.Update(image.string(), "127.0.0.1"), zenvar::UpdateOutcome::TransferFailed);
            if (linkMadeBefore)
                windowLink.startOperation(nullptr);
        }

        const std::vector<TimedLine> lines = timedLines(readText(path));
        ASSERT_GT(lines.size(), 10u);
        bool checksumNoted = false;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            EXPECT_GE(lines[at].seconds, 0.05) << lines[at].text;
            if (at > 0) {
                EXPECT_GE(lines[at].seconds, lines[at - 1].seconds) << lines[at - 1].text << "\nthen " << lines[at].text;
            }
            checksumNoted = checksumNoted || lines[at].text == "# the adapter reported a wrong checksum";
        }
        EXPECT_TRUE(checksumNoted);
    }
}

// An update stopped in mid-transfer, heard through the record: the front end hears
// every moment and decides the stop; the record notes each moment that explains the
// datagrams, and the stop once, however often the session asks again.
TEST(RecordingObserver, TheFrontEndHearsEverythingAndTheRecordNotesEachMomentOnce)
{
    TempDir dir;
    const auto image = dir.file("IMAGE.ZNVF");
    writeFile(image, makeImage(4095));
    ScriptedSession frontEnd;
    int asks = 0;
    frontEnd.stopWhen = [&asks] { return ++asks >= 3; };
    std::filesystem::path path;
    {
        record::OperationRecord kept(dir.path(), recordHeader("update"), {});
        path = kept.path();
        record::TracingLink traced(frontEnd.link, nullptr, &kept);
        record::RecordingObserver recorded(frontEnd, kept);
        zenvar::AdapterSession session(traced, recorded, frontEnd.link.pause());
        EXPECT_EQ(session.Update(image.string(), "127.0.0.1"), zenvar::UpdateOutcome::Interrupted);
        EXPECT_TRUE(recorded.stopRequested()) << "asked once more after the stop";
    }

    const std::vector<std::string>& heard = frontEnd.link.events;
    for (const char* moment : {"detection starts", "detection ends", "inputs locked", "block 50% of MCU 1"})
        EXPECT_EQ(std::count(heard.begin(), heard.end(), moment), 1) << moment << ::testing::PrintToString(heard);
    std::vector<std::string> notes;
    for (const TimedLine& line : timedLines(readText(path))) {
        if (line.text.starts_with("# "))
            notes.push_back(line.text);
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"# detection starts", "# detection ends",
                                               "# device accepted: the image is checked and sent",
                                               "# the user asked to stop"}));
}

// A send the system refuses (a firewall's rule, a network gone) is traced like a
// failed read, in the trace and in the record, and kept with its command for detect.
TEST(TracingLink, ASendThatFailsIsTraced)
{
    TempDir dir;
    ScriptedLink link;
    link.raiseOnWrite = 2;
    std::ostringstream trace;
    std::filesystem::path path;
    std::vector<record::TracingLink::Exchange> exchanges;
    {
        record::OperationRecord kept(dir.path(), recordHeader("update"), {});
        path = kept.path();
        record::TracingLink traced(link, &trace, &kept);
        traced.SetHost("127.0.0.1");
        ASSERT_TRUE(traced.Open());
        EXPECT_NO_THROW(traced.Write("I1.", 3));
        EXPECT_THROW(traced.Write("I2.", 3), net::SocketError);
        exchanges = traced.exchanges();
    }

    const std::string error = record::oneLine(net::SocketError::fromCode(net::kNetworkUnreachable).what());
    const std::string refusal = "! 127.0.0.1:11880 " + error;
    std::vector<std::string> traced;
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);)
        traced.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(traced, (std::vector<std::string>{"> 127.0.0.1:11880 3 I1.", refusal}));
    const std::string text = readText(path);
    EXPECT_NE(text.find(" > 127.0.0.1:11880 3 I1.\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" " + refusal + "\n"), std::string::npos) << text;
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[1].command, "I2.");
    EXPECT_EQ(exchanges[1].error, error);
}

}  // namespace
