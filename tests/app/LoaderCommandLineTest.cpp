// What zenvar-loader does with its arguments before any window exists.

#include "ProductVersion.h"
#include "app/LoaderCommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Answer {
    std::optional<int> status;
    std::string out;
    std::string err;
    std::string interfaceName;
};

Answer answer(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    std::string interfaceName;
    const auto status = loader::answerCommandLine(arguments, out, err, interfaceName);
    return {status, out.str(), err.str(), interfaceName};
}

TEST(LoaderCommandLine, NoArgumentsOpensTheWindow)
{
    const Answer none = answer({});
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
    EXPECT_NE(unknown.err.find("lo 127.0.0.1/8 up loopback"), std::string::npos) << unknown.err;

    // Nothing after '=' is no name, even when a word follows.
    const Answer empty = answer({"--interface=", "lo"});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.interfaceName, "");
    EXPECT_NE(empty.err.find("zenvar-loader: --interface needs a value after '='\n"), std::string::npos) << empty.err;

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--interface"}, std::vector<std::string>{"--interface", "lo", "--interface", "lo"},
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

TEST(LoaderCommandLine, VersionIsTheProductVersion)
{
    const Answer version = answer({"--version"});
    EXPECT_EQ(version.status, 0);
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
    };
    for (const auto& c : cases) {
        const Answer refused = answer(c.arguments);
        EXPECT_EQ(refused.status, 2) << c.named;
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("unexpected argument " + c.named), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("Try 'zenvar-loader --help'."), std::string::npos) << refused.err;
    }
}

}  // namespace
