// What zenvar-station does with its arguments before any window exists.

#include "ProductVersion.h"
#include "stationwindow/StationCommandLine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// An empty status means that the program goes on to open its window; a value is the exit status
// with which it ends at once.
struct Answer {
    std::optional<int> status;
    std::string out;
    std::string err;
};

Answer answer(const std::vector<std::string>& arguments, zenvar::HelpLayout layout = zenvar::HelpLayout::Terminal)
{
    std::ostringstream out, err;
    const auto status = stationwindow::answerCommandLine(arguments, out, err, layout);
    return {status, out.str(), err.str()};
}

TEST(StationCommandLine, NoArgumentsOpensTheWindow)
{
    const Answer none = answer({});
    // Tests that there is no status at all. A status of 0 would fail here, since an optional
    // holding 0 is still set.
    EXPECT_FALSE(none.status);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");
}

TEST(StationCommandLine, HelpTellsWhatTheProgramIsAndWhereItsLogGoes)
{
    for (const char* option : {"--help", "-h"}) {
        const Answer help = answer({option});
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(help.out.starts_with("Usage: zenvar-station\n  or:  zenvar-station --help | --version\n"))
            << help.out;
        // Only the presence of these texts is checked, so the help may be reworded around them. A
        // text broken across two lines would not be found.
        for (const char* told : {"production line", "powered on at a place", "hardware (MAC) address", "logged",
                                 "line-YYYY-MM-DD.csv", "record folder", "$XDG_STATE_HOME/zenvar-loader",
                                 "~/.local/state/zenvar-loader", "%LOCALAPPDATA%\\zenvar-loader", "--version"})
            EXPECT_NE(help.out.find(told), std::string::npos) << told << " in\n" << help.out;
        // A terminal of 80 columns must show each line without wrapping it.
        for (const std::string& line : textLines(help.out))
            EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST(StationCommandLine, HelpInABoxKeepsEachParagraphOnALineOfItsOwn)
{
    const std::vector<std::string> lines = textLines(answer({"--help"}, zenvar::HelpLayout::Box).out);
    // The beginnings of the lines in order, with "" for an empty line. An option and its
    // description stand on separate lines here.
    const std::vector<std::string> expectedStarts = {
        "Usage: zenvar-station", "or: zenvar-station --help | --version", "", "Opens the window", "",
        "The log, one row per unit", "", "Options:", "-h, --help", "show this help", "", "--version",
        "show the program's version"};
    // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(lines.size(), expectedStarts.size()) << ::testing::PrintToString(lines);
    // Every string starts with "", so an expected empty line needs the second comparison to be
    // checked at all.
    for (std::size_t line = 0; line < lines.size(); ++line)
        EXPECT_TRUE(lines[line].starts_with(expectedStarts[line]) && (expectedStarts[line] != "" || lines[line] == ""))
            << lines[line];
    // The end of the log's paragraph is on the line where it began, so the text was not wrapped.
    EXPECT_TRUE(lines[5].ends_with("and takes another.")) << lines[5];
}

TEST(StationCommandLine, VersionIsTheProductVersion)
{
    const Answer version = answer({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zenvar-station ") + kProductVersion + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(StationCommandLine, AnythingElseIsRefusedByName)
{
    // named is the argument the message must quote. Where several are given it is the first that
    // cannot stand: "--interface" ahead of its value, but "extra" after a valid "--help", which is
    // accepted only by itself.
    const struct {
        std::vector<std::string> arguments;
        std::string named;
    } cases[] = {
        {{"FIRMWARE.ZNVF"}, "FIRMWARE.ZNVF"},
        // The loader's option is not the station's: each place picks its interface in the window.
        {{"--interface", "bench1"}, "--interface"},
        {{"--interface=bench1"}, "--interface=bench1"},
        {{"--help", "extra"}, "extra"},
        {{"--version", "--help"}, "--help"},
        {{"-hh"}, "-hh"},
        {{"--version=2"}, "--version=2"},
        {{"/help"}, "/help"},
        {{"--"}, "--"},
        {{"Prüfstand 1"}, "Prüfstand 1"},
    };
    for (const auto& c : cases) {
        const Answer refused = answer(c.arguments);
        EXPECT_EQ(refused.status, 2) << c.named;
        EXPECT_EQ(refused.out, "");
        // The argument is quoted unchanged, including its spaces and letters outside ASCII.
        EXPECT_EQ(refused.err, "zenvar-station: unexpected argument '" + c.named +
                                   "': the window takes no arguments\nTry 'zenvar-station --help'.\n");
    }

    // An equals sign with nothing after it already counts as giving a value, and the message then
    // names the option without the sign.
    const Answer valueless = answer({"--help="});
    EXPECT_EQ(valueless.status, 2);
    EXPECT_EQ(valueless.err, "zenvar-station: --help takes no value\nTry 'zenvar-station --help'.\n");
}

}  // namespace
