// zenvar-flash line before any unit: a production log that cannot be appended to,
// or that is no production log, stops the line with the path and the reason, and
// nothing is sent.

#include "ExitStatus.h"
#include "LineCommand.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(LineCommand, ALogThatCannotBeOpenedStopsTheLineBeforeItStarts)
{
    TempDir folder;
    flash::FlashOptions options;
    options.command = flash::Command::Line;
    options.host = "127.0.0.1";
    options.imagePath = folder.file("FW.ZNVF").string();
    options.logPath = folder.file("no-such-folder").string() + "/line.csv";
    std::ostringstream out, messages;
    EXPECT_EQ(flash::runLine(options, {out, messages, false}), flash::kSystemError);
    EXPECT_NE(messages.str().find("cannot append to the production log " + options.logPath + ": "), std::string::npos)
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
        flash::FlashOptions options;
        options.command = flash::Command::Line;
        options.host = "127.0.0.1";
        options.imagePath = folder.file("FW.ZNVF").string();
        options.logPath = log;
        std::ostringstream out, messages;
        EXPECT_EQ(flash::runLine(options, {out, messages, false}), flash::kSystemError);
        EXPECT_EQ(messages.str(), "zenvar-flash: cannot append to the production log " + log + ": " + reason + "\n");
        EXPECT_EQ(out.str(), "");
    }
}

}  // namespace
