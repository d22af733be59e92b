#pragma once

#include "station/LineRun.h"
#include "stationwindow/LineToWindow.h"
#include "stationwindow/PlaceSource.h"
#include "stationwindow/StationSettings.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"
#include "toolkit/OpenDialog.h"
#include "toolkit/StatusLine.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stationwindow {

// The production line's window: the settings, Start and Stop, a row per place with
// its unit, state and progress, the totals, and a status line that a screen reader
// follows. Its settings start the line engine, which runs on threads of its own;
// what it reports is shown on the window's thread.
class StationWindow : public tk::Form {
public:
    // Places and their check boxes; more interfaces than that are not offered.
    static constexpr std::size_t kPlaceSlots = 16;

    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The log box proposes the log of clock's day in recordFolder, and again at each
    // Start while it still holds the proposal.
    StationWindow(tk::Application& application, PlaceSource& places, const std::filesystem::path& recordFolder,
                  Clock clock = std::chrono::system_clock::now);
    // Stops a line still running as the second Stop does, and waits for it.
    ~StationWindow() override;

    // One place's row: its interface, the unit's hardware address, its state and its
    // progress; the interface's label names the progress bar.
    struct PlaceRow {
        PlaceRow(std::size_t index, int top);
        tk::Label lbInterface;
        tk::Label lbAddress;
        tk::Label lbState;
        tk::ProgressBar pbProgress;
    };

    // Controls, in the order the window declares them (and the keyboard reaches them).
    tk::Label lbFirmwareFile;
    tk::Edit eFirmwareFile;
    tk::Button btBrowse;
    tk::OpenDialog FirmwareDialog;
    tk::Label lbPlaces;
    std::deque<tk::CheckBox> cbPlaces;
    tk::Button btRefresh;
    tk::Label lbSkipVersion;
    tk::Edit eSkipVersion;
    tk::Label lbLogFile;
    tk::Edit eLogFile;
    tk::Button btStart;
    tk::Button btStop;
    tk::Label lbPlaceHeading;
    tk::Label lbAddressHeading;
    tk::Label lbStateHeading;
    tk::Label lbProgressHeading;
    std::deque<PlaceRow> rows;
    tk::Label lbTotals;
    tk::StatusLine lbStatus;

    bool lineRunning() const { return line_ != nullptr; }
    // Before the program ends: a running line stops as after the second Stop, and
    // this returns once it has.
    void endLine();

private:
    void btBrowseClick();
    void btRefreshClick();
    void btStartClick();
    void btStopClick();
    bool closeQuery();

    StationSettings settings() const;
    void lockSettings(bool locked);
    void showPlace(std::size_t place, const station::PlaceStatus& status);
    void showUnit(const station::UnitResult& unit, const station::LineTotals& totals);
    void showLogFailure(const std::string& reason);
    void showLogMadeAgain();
    void showRowsWaiting(int rows);
    void showRecordNotKept(const std::string& reason);
    void lineEnded(const station::LineEnd& end);
    void announceProgress();
    // A line runs and stops: Stop, or closing, asked it to.
    bool stopping() const;
    // What the status line says while the line stops, until it has.
    std::string stoppingText() const;

    PlaceSource& places_;
    const std::filesystem::path recordFolder_;
    const Clock clock_;
    std::string proposedLog_;  // the log box's text as the window proposed it
    std::vector<PlaceChoice> choices_;
    std::vector<std::string> placeNames_;
    std::vector<station::PlaceStatus> shown_;
    std::string logPath_;
    station::LineTotals totals_;  // as the totals line shows them
    // The line hears its observer, which outlives it; both until the line's end is shown.
    std::unique_ptr<LineToWindow> observer_;
    std::unique_ptr<station::LineRun> line_;
    bool closeWhenEnded_ = false;
    bool logFailureShown_ = false;
    std::string refreshNote_;  // what the last Refresh said on the status line
};

}  // namespace stationwindow
