// What zenvar-loader does with its arguments before any window exists.

#include "ProductVersion.h"
#include "app/LoaderCommandLine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Feeds argument lists to the loader's command-line parser in-process and checks the four things
// it hands back. Each test goes through answer(), which gives loader::answerCommandLine two string
// streams and a name to fill, then compares the resulting Answer. A status without a value means
// the window should open, 0 that a question was answered, 2 that the arguments were refused. The
// last test goes beyond parsing: it drives a window over a scripted link to see that an operation
// and another holder of the same interface exclude each other.
struct Answer {
    std::optional<int> status;
    std::string out;
    std::string err;
    std::string interfaceName;
};

// Streams and name are new on each call, so no case sees text left by an earlier one, and an
// interfaceName of "" means the parser chose none.
Answer answer(const std::vector<std::string>& arguments, zenvar::HelpLayout layout = zenvar::HelpLayout::Terminal)
{
    std::ostringstream out, err;
    std::string interfaceName;
    const auto status = loader::answerCommandLine(arguments, out, err, interfaceName, layout);
    // The values fill Answer in the order its fields are declared. Three of them are strings, so
    // swapping out and err would still compile and mislead every test.
    return {status, out.str(), err.str(), interfaceName};
}

TEST(LoaderCommandLine, NoArgumentsOpensTheWindow)
{
    const Answer none = answer({});
    // This tests whether the optional holds a value, not the number in it: a status of 0 would
    // fail here too.
    EXPECT_FALSE(none.status);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");
}

TEST(LoaderCommandLine, AnInterfaceOpensTheWindowThatTalksThroughIt)
{
    // Loopback is the one interface every machine has, with an IPv4 address.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--interface", "lo"}, std::vector<std::string>{"--interface=lo"}}) {
        const Answer chosen = answer(arguments);
        EXPECT_FALSE(chosen.status) << chosen.err;
        EXPECT_EQ(chosen.interfaceName, "lo");
        EXPECT_EQ(chosen.err, "");
    }

    const Answer unknown = answer({"--interface", "zenvar-none"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.interfaceName, "");
    EXPECT_NE(unknown.err.find("Unknown interface \"zenvar-none\"."), std::string::npos) << unknown.err;
    // The refusal also lists the interfaces that do exist, so the loopback line has to appear in
    // it.
    EXPECT_NE(unknown.err.find("lo 127.0.0.1/8 up loopback"), std::string::npos) << unknown.err;

    // Nothing after '=' is no name, even when a word follows.
    const Answer empty = answer({"--interface=", "lo"});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.interfaceName, "");
    EXPECT_NE(empty.err.find("zenvar-loader: --interface needs a value after '='\n"), std::string::npos) << empty.err;

    // A missing value, an empty separate word, a repeated option and a stray word after a complete
    // option all get the general message, unlike the empty value after '=' above.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--interface"}, std::vector<std::string>{"--interface", ""},
          std::vector<std::string>{"--interface", "lo", "--interface", "lo"},
          std::vector<std::string>{"--interface", "lo", "FIRMWARE.ZNVF"}}) {
        const Answer refused = answer(arguments);
        EXPECT_EQ(refused.status, 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(refused.err.find("unexpected argument"), std::string::npos) << refused.err;
    }
}

TEST(LoaderCommandLine, HelpIsAnsweredWithoutTheWindow)
{
    for (const char* option : {"--help", "-h"}) {
        const Answer help = answer({option});
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_TRUE(help.out.starts_with("Usage: zenvar-loader [--interface NAME]\n")) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
}

// Splits at any run of whitespace, line ends included, so texts that differ only in wrapping and
// indent give equal lists: "a  b\n c" becomes a, b, c.
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

TEST(LoaderCommandLine, HelpIsLaidOutForATerminalOrForAMessageBox)
{
    const std::string terminal = answer({"--help"}, zenvar::HelpLayout::Terminal).out;
    const std::string box = answer({"--help"}, zenvar::HelpLayout::Box).out;
    // The same words either way, apart from the label of the second usage line.
    std::vector<std::string> terminalWords = wordsOf(terminal), boxWords = wordsOf(box);
    // std::erase returns how many elements it removed, so this line both proves that the label
    // occurs once and takes it out before the lists are compared.
    EXPECT_EQ(std::erase(terminalWords, "or:"), 1u);
    EXPECT_EQ(std::erase(boxWords, "or:"), 1u);
    EXPECT_EQ(terminalWords, boxWords);

    // The terminal's 80 columns: each description in a column of its own.
    const std::vector<std::string> terminalLines = textLines(terminal);
    for (const std::string& line : terminalLines)
        EXPECT_LE(line.size(), 80u) << line;
    const auto options = std::find(terminalLines.begin(), terminalLines.end(), "Options:");
    // Has to stop the test on failure, because options[1] below reads past this iterator.
    ASSERT_NE(options, terminalLines.end()) << terminal;
    // The column is taken from the first option's description instead of being fixed here, so the
    // layout may change its width without breaking the test.
    const std::size_t column = options[1].find("talk to");
    ASSERT_NE(column, std::string::npos) << options[1];
    // The size is checked first to keep both indexes in range. With a column of 20, character 19
    // must be a space and character 20 must not, which also rules out blank lines and wrapped text
    // that starts elsewhere.
    for (auto line = options + 1; line != terminalLines.end(); ++line)
        EXPECT_TRUE(line->size() > column && (*line)[column - 1] == ' ' && (*line)[column] != ' ') << *line;

    // The box's proportional font lines up no columns of spaces, and the box wraps
    // long lines itself, without indent: no line begins with a space or a tab; each
    // paragraph is one line, and so is each description, below its option.
    const std::vector<std::string> boxLines = textLines(box);
    for (const std::string& line : boxLines)
        EXPECT_TRUE(line.empty() || (line[0] != ' ' && line[0] != '\t')) << line;
    // Five lines make the indexes up to 4 valid and let begin() + 5 reach at most end().
    ASSERT_GE(boxLines.size(), 5u) << box;
    EXPECT_EQ(boxLines[2], "");
    EXPECT_TRUE(boxLines[3].starts_with("Opens the window") && boxLines[3].ends_with("or a script.")) << box;
    const std::vector<std::string> boxOptions(boxLines.begin() + 5, boxLines.end());
    ASSERT_EQ(boxLines[5 - 1], "") << box;
    ASSERT_EQ(boxOptions.size(), 9u) << box;  // "Options:", then three options of two lines, a blank between
    EXPECT_EQ(boxOptions[0], "Options:");
    // Options stand at 1, 4 and 7, their descriptions at 2, 5 and 8, the blanks at 3 and 6. The
    // last option has no blank after it: 7 + 2 is 9, the size, hence the check before that index.
    for (std::size_t option = 1; option < boxOptions.size(); option += 3) {
        EXPECT_TRUE(boxOptions[option].starts_with("-")) << boxOptions[option];
        EXPECT_FALSE(boxOptions[option + 1].starts_with("-")) << boxOptions[option + 1];
        if (option + 2 < boxOptions.size()) {
            EXPECT_EQ(boxOptions[option + 2], "");
        }
    }
    EXPECT_EQ(boxOptions[2], "talk to the adapter through this network interface only (wlan1, or \"Wi-Fi 2\" on "
                             "Windows; or its index), for a computer joined to more than one network; zenvar-flash "
                             "scan lists them");
}

TEST(LoaderCommandLine, VersionIsTheProductVersion)
{
    const Answer version = answer({"--version"});
    EXPECT_EQ(version.status, 0);
    // Compares the whole output, so nothing may be printed besides the name, the version and one
    // line end.
    EXPECT_EQ(version.out, std::string("zenvar-loader ") + kProductVersion + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(LoaderCommandLine, AnythingElseIsBadUsage)
{
    const struct {
        std::vector<std::string> arguments;
        std::string named;
    } cases[] = {
        {{"--frobnicate"}, "'--frobnicate'"},
        {{"FIRMWARE.ZNVF"}, "'FIRMWARE.ZNVF'"},
        {{"--help", "extra"}, "'extra'"},
        {{"--version", "--help"}, "'--help'"},
        {{"--version=2"}, "'--version=2'"},
        // Only --options are options, on Windows too.
        {{"/help"}, "'/help'"},
        {{"/interface", "lo"}, "'/interface'"},
        {{"/"}, "'/'"},
        {{"--"}, "'--'"},
        // A second option is named, in the word that gives it.
        {{"-hh"}, "'-hh'"},
        {{"--interface", "lo", "--help"}, "'--help'"},
        {{"--interface=lo", "--version"}, "'--version'"},
    };
    for (const auto& c : cases) {
        const Answer refused = answer(c.arguments);
        EXPECT_EQ(refused.status, 2) << c.named;
        EXPECT_EQ(refused.out, "");
        // The quotes are part of the expected text, so the whole word must be named: '-hh' is not
        // satisfied by a message about '-h'.
        EXPECT_NE(refused.err.find("unexpected argument " + c.named), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("Try 'zenvar-loader --help'."), std::string::npos) << refused.err;
    }
}

}  // namespace

namespace {

// With --interface, each version query and update holds the interface while it talks
// through it: another program there refuses it (and the window tells who holds it,
// sending nothing), and is refused meanwhile.
TEST(LoaderCommandLine, EachOperationThroughTheInterfaceHoldsItAndIsRefusedWhileAnotherProgramDoes)
{
    TempDir folder;
    const auto image = folder.file("FW.ZNVF");
    writeFile(image, makeImage(65535));
    ScriptedLink link;
    tk::HeadlessPlatform platform;
    tk::Application application{platform, "zenvar-loader"};
    TfUpdate form(application, link, link.pause(), nullptr, loader::interfaceHold("lo"));
    // Update is enabled only while the path box holds text; without this its click in the loop
    // would do nothing and show no box.
    form.ePGMFileName.setText(image.string());
    {
        // Plays the other program from within this process, under a different holder name. It
        // lasts until the end of the block, and the query further down can only succeed once it is
        // gone.
        const net::InterfaceLock line("lo", "zenvar-flash line");
        for (tk::Button* operation : {&form.btVersion, &form.btPGMLoad}) {
            // Emptied for each button so that the count of one belongs to this click alone.
            platform.boxes.clear();
            operation->click();
            ASSERT_EQ(platform.boxes.size(), 1u) << operation->name();
            // The match stops before the process number, which differs from run to run.
            EXPECT_TRUE(platform.boxes[0].text.starts_with("lo is in use by zenvar-flash line (process "))
                << platform.boxes[0].text;
            EXPECT_TRUE(link.written.empty());
            EXPECT_TRUE(form.btVersion.enabled());
        }
    }
    std::string refusedMeanwhile;
    // Tries to take the interface in the middle of the version query. The refusal is caught here
    // so that it doesn't disturb the operation, and its text is kept for the check at the end; if
    // the lock were granted, the text would stay empty and that check would fail.
    link.afterWrite = [&](const std::string&) {
        try {
            net::InterfaceLock line("lo", "zenvar-flash line");
        } catch (const net::InterfaceInUse& refused) {
            refusedMeanwhile = refused.what();
        }
    };
    platform.boxes.clear();
    form.btVersion.click();
    EXPECT_TRUE(platform.boxes.empty());
    // The query still reaches its answer although another holder was turned away while it ran.
    EXPECT_EQ(form.lbPrompt.text(), "10.00.FE");
    EXPECT_TRUE(refusedMeanwhile.starts_with("lo is in use by zenvar-loader (process ")) << refusedMeanwhile;
}

}  // namespace
