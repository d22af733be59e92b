// What a screen reader reads of the built window: the window on a virtual X display
// inside the PC side of a private network, with a D-Bus session and the AT-SPI bus,
// read by screen_reader.py through pyatspi as Orca reads it. The version query goes
// to the simulated adapter at 192.168.4.1, inside the namespaces.

#include "Desktop.h"
#include "PrivateNetworkTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

// What the window shows for the simulated adapter's version "1000".
const std::string kVersionText = "10.00.FE";

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> found;
    std::istringstream each(line);
    for (std::string field; std::getline(each, field, '\t');)
        found.push_back(field);
    found.resize(5);  // trailing empty fields
    return found;
}

// One accessible object as the reader heard it.
struct Heard {
    std::string role, name, text, labelFor;
    bool operator==(const Heard&) const = default;
    friend void PrintTo(const Heard& h, std::ostream* out)
    {
        *out << h.role << " \"" << h.name << "\" text \"" << h.text << "\"";
        if (!h.labelFor.empty())
            *out << " label for a " << h.labelFor;
    }
};

class ScreenReaderInPrivateNetwork : public PrivateNetworkTest {
protected:
    std::vector<std::vector<std::string>> reportLines() const
    {
        std::vector<std::vector<std::string>> lines;
        std::istringstream in(readText(report));
        for (std::string line; std::getline(in, line);)
            lines.push_back(fields(line));
        return lines;
    }

    // Waits until the report holds a line that until accepts; that line, or nothing.
    std::optional<std::vector<std::string>> waitForLine(
        const std::function<bool(const std::vector<std::string>&)>& until, std::chrono::milliseconds deadline) const
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        do {
            for (const auto& line : reportLines()) {
                if (until(line))
                    return line;
            }
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    const std::filesystem::path report = folder.file("screen-reader.txt");
};

TEST_F(ScreenReaderInPrivateNetwork, ReadsEveryControlAndHearsTheStatusLine)
{
    ASSERT_NO_FATAL_FAILURE(startAdapter({}));
    try {
        Desktop desktop(*network, folder.path(),
                        {"dbus-run-session", "--", SCREEN_READER_PATH, report.string(), ZENVAR_LOADER_PATH}, {});
        ASSERT_TRUE(waitForLine([](const auto& line) { return line[0] == "ready"; }, 60s))
            << readText(report) << desktop.programOutput();

        std::vector<Heard> objects;
        for (const auto& line : reportLines()) {
            if (line[0] == "object" && line[1] != "filler")
                objects.push_back({line[1], line[2], line[3], line[4]});
        }
        // In the window's order. A label names the box after it; the status line is
        // a status bar; the buttons' names have no "&".
        const std::vector<Heard> expected = {
            {"status bar", "", "", ""},
            {"label", "Firmware File:", "Firmware File:", "text"},
            {"label", "ZenvarWiFi Firmware Loader", "ZenvarWiFi Firmware Loader", ""},
            {"label", "Ver. 1.00", "Ver. 1.00", ""},
            {"text", "Firmware File:", "", ""},
            {"push button", "Browse", "", ""},
            {"push button", "Update", "", ""},
            {"push button", "Firmware Version", "", ""},
            {"label", "IP Address:", "IP Address:", "text"},
            {"text", "IP Address:", "192.168.4.1", ""},
            {"check box", "Broadcast", "", ""},
        };
        EXPECT_EQ(objects, expected);

        desktop.keys("alt+v");
        ASSERT_TRUE(adapter->waitForCommand("AT+MCUFIRMWARE?\r\n", 20s)) << adapter->logText();
        // Announced: the status line's text replaced, first by the detection's text,
        // then by the version; read back, the line says what was announced.
        auto announced = [](const std::string& text) {
            return [text](const auto& line) {
                return line[0] == "event" && line[1] == "object:text-changed:insert" && line[2] == "status bar" &&
                       line[3] == text;
            };
        };
        EXPECT_TRUE(waitForLine(announced("Trying to connect to a Zenvar WiFi adapter ..."), 20s)) << readText(report);
        const auto version = waitForLine(announced(kVersionText), 20s);
        ASSERT_TRUE(version) << readText(report);
        EXPECT_EQ((*version)[4], kVersionText);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
}

}  // namespace
