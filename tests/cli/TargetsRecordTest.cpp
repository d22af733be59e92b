// The records of several targets, in-process: each target keeps one of its own, and a failed
// target's end names it. The state folder is set through the environment, so this
// suite runs on Linux only.

#include "ExitStatus.h"
#include "TargetsFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string readRecord(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The records go to the test's own folder.
class TargetsRecords : public Targets {
protected:
    void SetUp() override { setenv("XDG_STATE_HOME", folder.file("state").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }
    std::filesystem::path records() const { return folder.file("state") / "zenvar-loader"; }
};

// Without --json the end tells for each failed target what a run against it alone
// tells: the message, which file and why, and the record. Each target keeps a record
// of its own, named with its interface and saying which one.
TEST_F(TargetsRecords, FailedTargetsTellWhichFileAndWhyAndNameTheirOwnRecords)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.silent = true; }));
    flash::CommandLine options = optionsFor(station::Operation::Update);
    options.run.imagePath = image(253);

    EXPECT_EQ(run(options), flash::kNoAdapter);

    // A run against wlan1 alone, for its words.
    ScriptedLink alone;
    std::ostringstream aloneOut, aloneMessages;
    flash::CommandLine single = options;
    single.run.interfaces = {"wlan1"};
    single.output.quiet = true;
    flash::runCommand(single.run, alone, {aloneOut, aloneMessages, single.output}, {},
                      {alone.pause(), {[] {}, [] { return false; }}});
    const auto aloneSaid = textLines(aloneMessages.str());
    ASSERT_EQ(aloneSaid.size(), 2u) << aloneMessages.str();
    EXPECT_NE(aloneSaid[1].find("IMAGE.ZNVF: it is for device type 253"), std::string::npos) << aloneSaid[1];

    const auto said = textLines(out.str());
    ASSERT_EQ(said.size(), 6u) << out.str();
    EXPECT_EQ(said[0], "wlan1: " + aloneSaid[0] + " (exit status 3)");
    EXPECT_EQ(said[1], "wlan1: " + aloneSaid[1]);
    EXPECT_NE(said[3].find("(exit status 4)"), std::string::npos) << said[3];
    EXPECT_EQ(said[5], "0 of 2 targets succeeded; failed: wlan1, wlan2.");

    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(records()))
        kept.push_back(entry.path());
    EXPECT_EQ(kept.size(), 2u);
    for (const auto& [name, lineNumber] : {std::pair<std::string, std::size_t>{"wlan1", 2}, {"wlan2", 4}}) {
        SCOPED_TRACE(name);
        const auto record = std::find_if(kept.begin(), kept.end(), [&](const std::filesystem::path& path) {
            return path.filename().string().ends_with("-update-" + name + ".txt");
        });
        ASSERT_NE(record, kept.end());
        EXPECT_EQ(said[lineNumber], name + ": The record of this operation, for support: " + record->string());
        std::ifstream in(*record);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find("\ntarget: 192.168.4.1 via " + name + "\n"), std::string::npos) << text;
    }
}

// Each target's record ends with what was shown of that target, and only that: its
// plain lines on the way and its lines at the end, or its JSON line with --json.
TEST_F(TargetsRecords, EachRecordEndsWithWhatWasShownOfItsTarget)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.silent = true; }));
    for (const bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "--json" : "text");
        std::filesystem::remove_all(records());
        out.str("");
        messages.str("");
        flash::CommandLine options = optionsFor(station::Operation::Version);
        options.output.json = asJson;
        EXPECT_EQ(run(options), flash::kNoAdapter);

        for (const std::string name : {"wlan1", "wlan2"}) {
            SCOPED_TRACE(name);
            std::string shownOnTheWay, shownAtTheEnd;
            for (const std::string& line : textLines(messages.str()))
                shownOnTheWay += line.starts_with(name + ": ") ? "\n  " + line : "";
            for (const std::string& line : textLines(out.str())) {
                const bool ofIt = asJson ? line.find("\"interface\": \"" + name + "\"") != std::string::npos
                                         : line.starts_with(name + ": ");
                shownAtTheEnd += ofIt ? "\n  " + line : "";
            }
            ASSERT_FALSE(shownAtTheEnd.empty()) << out.str();
            std::string text;
            for (const auto& entry : std::filesystem::directory_iterator(records())) {
                if (entry.path().filename().string().ends_with("-version-" + name + ".txt"))
                    text = readRecord(entry.path());
            }
            ASSERT_FALSE(text.empty());
            EXPECT_NE(text.find("\nmessage: " + shownOnTheWay.substr(3) + "\noutput: " + shownAtTheEnd.substr(3) + "\n"),
                      std::string::npos)
                << text;
        }
    }
}

// A run that raises outside its command (here its record's warning, which standard
// error refuses) ends that target alone, as a system error, before it sends anything.
TEST_F(TargetsRecords, ATargetWhoseRunRaisesEndsAloneAsASystemError)
{
    writeFile(folder.file("a-file"), {});
    setenv("XDG_STATE_HOME", folder.file("a-file").c_str(), 1);  // no record folder can be made there
    struct RefusingStandardError {
        struct : std::streambuf {} refusing;  // takes no character
        std::streambuf* saved = std::cerr.rdbuf(&refusing);
        RefusingStandardError() { std::cerr.exceptions(std::ios::badbit); }
        ~RefusingStandardError()
        {
            std::cerr.exceptions(std::ios::goodbit);
            std::cerr.rdbuf(saved);
            std::cerr.clear();
        }
    };
    addTarget("wlan1");
    addTarget("wlan2");
    flash::CommandLine options = optionsFor(station::Operation::Version);
    options.output.json = true;
    int status = 0;
    {
        RefusingStandardError refusing;
        status = run(options);
    }

    // The warning is said once, so the first target to start its record raises.
    EXPECT_EQ(status, flash::kSystemError);
    std::map<std::string, json> ended;
    for (const std::string& line : textLines(out.str())) {
        const json object = json::parse(line);
        ended[object.value("interface", "")] = object;
    }
    ASSERT_EQ(ended.size(), 3u) << out.str();
    ASSERT_EQ(ended[""]["failed"].size(), 1u) << out.str();
    const std::string raised = ended[""]["failed"][0];
    const std::string other = raised == "wlan1" ? "wlan2" : "wlan1";
    EXPECT_EQ(ended[raised]["outcome"], "system-error");
    EXPECT_EQ(ended[raised]["exitStatus"], 1);
    EXPECT_NE(ended[raised]["message"], "");
    EXPECT_EQ(ended[other]["outcome"], "version");
    EXPECT_TRUE(links[raised == "wlan1" ? 0 : 1]->written.empty());
}

}  // namespace
