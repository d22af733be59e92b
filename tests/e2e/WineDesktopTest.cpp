// The Windows program, build-windows/zenvar-loader.exe, under Wine on a virtual X
// display inside the PC side of a private network, with the simulated adapter at
// 192.168.4.1. The journeys of the Linux window: the adapter must receive exactly
// what it receives from the Linux window, and the screen must show the same.

#include "DesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

class WineDesktop : public DesktopTest {
    void openWindow() override
    {
        desktop.emplace(*network, folder.path(),
                        std::vector<std::string>{WINE_RUN_PATH, WINE_TEMPLATE_PREFIX, ZENVAR_LOADER_EXE_PATH},
                        std::vector<std::string>{});
        ASSERT_TRUE(wineserverRunsInThePcSide()) << "no wineserver in " << network->pcSide();
    }

    std::string imagePathText() const override { return windowsPath(imagePath()); }

    // Wine's sockets are made by the wineserver of the program's prefix. Before any
    // click, make sure it runs in the private network and not in the machine's own.
    bool wineserverRunsInThePcSide() const
    {
        const RunResult pids = run({"ip", "netns", "pids", network->pcSide()}, 10s);
        std::istringstream list(pids.output);
        for (std::string pid; list >> pid;) {
            std::ifstream name("/proc/" + pid + "/comm");
            std::string command;
            if (std::getline(name, command) && command.starts_with("wineserver"))
                return true;
        }
        return false;
    }
};

TEST_F(WineDesktop, UpdateProgramsTheSampleAndEndsGreen)
{
    updateProgramsTheSampleAndEndsGreen({}, false, false);
}

TEST_F(WineDesktop, VersionQueryWritesOnTheNeutralLine)
{
    versionQueryWritesOnTheNeutralLine();
}

TEST_F(WineDesktop, WrongChecksumTurnsTheLineRedUnderTheBox)
{
    wrongChecksumTurnsTheLineRedUnderTheBox();
}

}  // namespace
