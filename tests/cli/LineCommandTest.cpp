// zenvar-flash line before any unit: a production log that cannot be appended to
// stops the line with the path and the system's reason, and nothing is sent.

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

}  // namespace
