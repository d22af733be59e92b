// zenvar-flash line before any unit: an image that cannot be opened, or a production
// log that cannot be appended to or is no production log, stops the line with the
// path and the reason, and nothing is sent.

#include "ExitStatus.h"
#include "LineCommand.h"
#include "support/TestSupport.h"
#include "update/ImageFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

TEST(LineCommand, ALogThatCannotBeOpenedStopsTheLineBeforeItStarts)
{
    TempDir folder;
    flash::FlashOptions options;
    options.command = flash::Command::Line;
    options.host = "127.0.0.1";
    options.imagePath = folder.file("FW.ZNVF").string();
    writeFile(options.imagePath, makeImage(60'000));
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
        writeFile(options.imagePath, makeImage(60'000));
        options.logPath = log;
        std::ostringstream out, messages;
        EXPECT_EQ(flash::runLine(options, {out, messages, false}), flash::kSystemError);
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
        flash::FlashOptions options;
        options.command = flash::Command::Line;
        options.host = "127.0.0.1";
        options.imagePath = c.image;
        options.logPath = folder.file("line.csv").string();
        // Were the image not looked at, the line would end at once: its batch is empty.
        options.units = 0;
        std::ostringstream out, messages;
        EXPECT_EQ(flash::runLine(options, {out, messages, false}), flash::kFileRefused);
        EXPECT_EQ(messages.str(), "File open error.\n" + c.image + ": " + file.openFailure() + ".\n");
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(std::filesystem::exists(options.logPath));
    }
}

}  // namespace
