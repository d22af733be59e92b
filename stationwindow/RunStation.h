#pragma once

#include "stationwindow/StationWindow.h"
#include "toolkit/Application.h"

#include <functional>
#include <memory>

namespace stationwindow {

// The program's life on either binding: makes the window in holder over the
// system's network, has the binding build it, runs it until it closes, and stops
// its line. holder belongs to the caller, declared before the binding's platform,
// so that the window outlives the widgets that point at it.
void runStation(tk::Application& application, std::unique_ptr<StationWindow>& holder,
                const std::function<void(tk::Form&)>& buildWindow);

}  // namespace stationwindow
