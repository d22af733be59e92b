#pragma once

#include "station/LineEvents.h"
#include "toolkit/Application.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace stationwindow {

// What the window does with the line's events, on its own thread.
struct LineView {
    std::function<void(std::size_t place, const station::PlaceStatus& status)> placeChanged;
    std::function<void(const station::UnitResult& unit, const station::LineTotals& totals)> unitEnded;
    std::function<void(const std::string& reason)> logFailed;
    std::function<void()> logMadeAgain;
    std::function<void(int rows)> rowsWaiting;
    std::function<void(const std::string& reason)> recordNotKept;
    std::function<void(const station::LineEnd& end)> lineEnded;
};

// Hears the line on its threads and posts what it hears to the window's thread. A transfer confirms a block every few milliseconds at each place: a
// place's newest status waits in a slot of its own, and one piece of posted work
// shows whatever is newest when the window gets to it. So the window shows each
// place as it stands, never falls behind however many places run, and a place's
// thread never waits for it.
class LineToWindow : public station::LineObserver {
public:
    LineToWindow(tk::Application& application, std::size_t places, LineView view);

    void placeChanged(std::size_t place, const station::PlaceStatus& status) override;
    void unitEnded(const station::UnitResult& unit, const station::LineTotals& totals) override;
    void logFailed(const std::string& reason) override;
    void logMadeAgain() override;
    void rowsWaiting(int rows) override;
    void recordNotKept(const std::string& reason) override;
    void lineEnded(const station::LineEnd& end) override;

private:
    struct Slots;

    tk::Application& application_;
    const LineView view_;
    // Shared with the posted work, which may outlive this observer.
    std::shared_ptr<Slots> slots_;
};

}  // namespace stationwindow
