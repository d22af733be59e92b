// What a screen reader reads of the built window: the window on a virtual X display
// inside the PC side of a private network, with a D-Bus session and the AT-SPI bus,
// read by screen_reader.py through pyatspi as Orca reads it. The version query goes
// to the simulated adapter at 192.168.4.1, inside the namespaces.

#include "Desktop.h"
#include "PrivateNetworkTest.h"
#include "ScreenReaderReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace e2e;

// What the window shows for the simulated adapter's version "1000".
const std::string kVersionText = "10.00.FE";

class ScreenReaderInPrivateNetwork : public PrivateNetworkTest {
protected:
    const ScreenReaderReport report{folder.file("screen-reader.txt")};
};

TEST_F(ScreenReaderInPrivateNetwork, ReadsEveryControlAndHearsTheStatusLine)
{
    ASSERT_NO_FATAL_FAILURE(startAdapter({}));
    try {
        Desktop desktop(*network, folder.path(),
                        {"dbus-run-session", "--", SCREEN_READER_PATH, report.path().string(), ZENVAR_LOADER_PATH}, {});
        ASSERT_TRUE(report.waitForLine([](const auto& line) { return line[0] == "ready"; }, 60s))
            << report.text() << desktop.programOutput();
        // In the window's order. A label names the box after it; the status line is
        // a status bar; the buttons' names have no "&".
        const std::vector<Heard> expected = {
            {"status bar", "", "", "", ""},
            {"label", "Firmware File:", "Firmware File:", "text", ""},
            {"label", "ZenvarWiFi Firmware Loader", "ZenvarWiFi Firmware Loader", "", ""},
            {"label", "Ver. 1.00", "Ver. 1.00", "", ""},
            {"text", "Firmware File:", "", "", ""},
            {"push button", "Browse", "", "", ""},
            {"push button", "Update", "", "", ""},
            {"push button", "Firmware Version", "", "", ""},
            {"label", "IP Address:", "IP Address:", "text", ""},
            {"text", "IP Address:", "192.168.4.1", "", ""},
            {"check box", "Broadcast", "", "", ""},
        };
        EXPECT_EQ(report.objects(), expected);

        desktop.keys("alt+v");
        ASSERT_TRUE(adapter->waitForCommand("AT+MCUFIRMWARE?\r\n", 20s)) << adapter->logText();
        // Announced: the status line's text replaced, first by the detection's text,
        // then by the version; read back, the line says what was announced.
        EXPECT_TRUE(report.waitForLine(announced("Trying to connect to a Zenvar WiFi adapter ..."), 20s))
            << report.text();
        const auto version = report.waitForLine(announced(kVersionText), 20s);
        ASSERT_TRUE(version) << report.text();
        EXPECT_EQ((*version)[4], kVersionText);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
}

}  // namespace
