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
};

Answer answer(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    const auto status = loader::answerCommandLine(arguments, out, err);
    return {status, out.str(), err.str()};
}

TEST(LoaderCommandLine, NoArgumentsOpensTheWindow)
{
    const Answer none = answer({});
    EXPECT_FALSE(none.status);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");
}

TEST(LoaderCommandLine, HelpIsAnsweredWithoutTheWindow)
{
    for (const char* option : {"--help", "-h"}) {
        const Answer help = answer({option});
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_TRUE(help.out.starts_with("Usage: zenvar-loader\n")) << help.out;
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
