// The version the user is shown after a detection: the firmware's version text, or
// the notice that the boot loader waits for an update.

#include "support/TestSupport.h"

#include "update/VersionText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kReadyForUpdating = "Version information is not available, but MC is ready for updating.";

TEST(ControllerVersion, TellsWhatTheControllerRunsInEitherBusMode)
{
    struct Case {
        bool bootloader;
        bool simpleBus;
        std::string version;
    };
    const Case cases[] = {
        {false, false, "12.34.56"},
        {false, true, "12.34.56"},  // payload bytes 1 to 6 behind the echo
        {true, false, kReadyForUpdating},
        {true, true, kReadyForUpdating},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bootloader ? "boot loader" : "firmware") << ", "
                                        << (c.simpleBus ? "simple bus" : "plain"));
        sim::SimOptions o;
        o.bootloaderState = c.bootloader;
        o.simpleBusMode = c.simpleBus;
        o.version = "123456";
        ScriptedSession bench(o);
        ASSERT_TRUE(bench.session.ConnectAdapter("127.0.0.1"));
        EXPECT_EQ(bench.session.ControllerVersion(), c.version);
    }
}

TEST(VersionText, EveryByteIsOneCharacter)
{
    struct Case {
        std::string payload;  // nine bytes, 0..8
        std::string shown;    // UTF-8
    };
    const Case cases[] = {
        {"V123456\r\n", "12.34.56"},
        {"V1000FE\r\n", "10.00.FE"},
        {std::string("V\0" "2345\0\r\n", 9), " 2.34.5 "},
        {"V\xE9\x80" "3456\r\n", "\xC3\xA9\xC2\x80.34.56"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zenvar::versionText(c.payload.data()), c.shown);
}

}  // namespace
