#pragma once

#include "Desktop.h"
#include "PrivateNetworkTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A loader window on a virtual X display in the PC side of the private network, and
// the journeys that every build of the window must take alike: the Linux window and
// the Windows one under Wine each say how their window is opened and how a path is
// written for it.
class DesktopTest : public PrivateNetworkTest {
protected:
    // Starts the adapter with the options given (none: no adapter), then the window.
    void start(const std::optional<std::vector<std::string>>& adapterOptions);

    // The program goes first, so that the adapter's log is complete.
    std::vector<std::string> adapterCommands();

    // Journeys. Each starts the adapter and the window, drives the window, and checks
    // the screen and the commands the adapter received.
    void updateProgramsTheSampleAndEndsGreen(const std::vector<std::string>& adapterOptions, bool broadcast,
                                             bool bootloaderState);
    void versionQueryWritesOnTheNeutralLine();
    void wrongChecksumTurnsTheLineRedUnderTheBox();

    std::optional<Desktop> desktop;

private:
    virtual void openWindow() = 0;
    virtual std::string imagePathText() const = 0;
};

}  // namespace e2e
