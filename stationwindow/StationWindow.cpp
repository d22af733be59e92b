#include "stationwindow/StationWindow.h"

#include "record/PathText.h"
#include "stationwindow/PlaceChoices.h"
#include "stationwindow/PlaceTexts.h"

#include <algorithm>

namespace stationwindow {
namespace {

const tk::FontDescription kWindowFont{"Tahoma", 11};
const tk::FontDescription kStatusFont{"MS Sans Serif", 13};

constexpr int kClientWidth = 880;
// Must hold the rows and the two lines under them: with 16 rows the last ends at 256 + 15 * 23 +
// 21 = 622, the totals start at 628 and the status line ends at 674.
constexpr int kClientHeight = 684;
// Check boxes of the places: four columns of four, as wide as the file's box and
// its Browse button; Refresh sits below them.
constexpr int kChoiceColumns = 4;
constexpr int kChoiceLeft = 124;
constexpr int kChoiceTop = 42;
constexpr int kChoiceWidth = 180;
constexpr int kChoicePitchX = 186;
constexpr int kChoicePitchY = 22;
// The places' rows: 16 of them fit a 768 pixel high screen with the window's frame.
constexpr int kRowTop = 256;
constexpr int kRowPitch = 23;
constexpr int kRowHeight = 21;

const char kFirmwareFilter[] = "ZenvarWiFi Firmware File[*.ZNVF]|*.ZNVF";

// Fills the grid row by row: index 5 is column 1 of row 1, so its box starts at 124 + 186 = 310
// and 42 + 22 = 64.
tk::Bounds choiceBounds(std::size_t index)
{
    const int column = int(index) % kChoiceColumns;
    const int row = int(index) / kChoiceColumns;
    return {kChoiceLeft + column * kChoicePitchX, kChoiceTop + row * kChoicePitchY, kChoiceWidth, 20};
}

// Lime and red mark the two states whose text asks the operator to turn power off or cycle it; the
// others keep the plain colour.
tk::TColor rowColor(station::PlaceState state)
{
    switch (state) {
    case station::PlaceState::Done: return tk::clLime;
    case station::PlaceState::Failed: return tk::clRed;
    default: return tk::clBtnFace;
    }
}

}  // namespace

StationWindow::PlaceRow::PlaceRow(std::size_t index, int top)
    : lbInterface("lbInterface" + std::to_string(index + 1), {12, top, 140, kRowHeight}, ""),
      lbAddress("lbAddress" + std::to_string(index + 1), {156, top, 150, kRowHeight}, ""),
      lbState("lbState" + std::to_string(index + 1), {310, top, 330, kRowHeight}, ""),
      pbProgress("pbProgress" + std::to_string(index + 1), {644, top + 2, 224, kRowHeight - 4})
{
    // Ties the interface's name to the bar, as the labels of the edit boxes are tied to theirs.
    lbInterface.setFocusControl(pbProgress);
}

StationWindow::StationWindow(tk::Application& application, PlaceSource& places,
                             const std::filesystem::path& recordFolder, Clock clock)
    : tk::Form(application, "Zenvar Flashing Station", kClientWidth, kClientHeight, kWindowFont),
      lbFirmwareFile("lbFirmwareFile", {12, 14, 110, 16}, "Firmware file:"),
      eFirmwareFile("eFirmwareFile", {124, 10, 620, 22}, "", 0),
      btBrowse(application, "btBrowse", {752, 9, 116, 25}, "&Browse...", 1),
      FirmwareDialog(application, "FirmwareDialog", kFirmwareFilter, "ZNVF"),
      lbPlaces("lbPlaces", {12, 44, 110, 16}, "Places:"),
      btRefresh(application, "btRefresh", {752, 134, 116, 25}, "&Refresh", 2 + int(kPlaceSlots)),
      lbSkipVersion("lbSkipVersion", {12, 140, 230, 16}, "Skip units that already run version"),
      eSkipVersion("eSkipVersion", {244, 136, 200, 22}, "", 3 + int(kPlaceSlots)),
      lbLogFile("lbLogFile", {12, 170, 110, 16}, "Log file:"),
      eLogFile("eLogFile", {124, 166, 620, 22}, record::pathText(defaultLogPath(recordFolder, clock())),
               4 + int(kPlaceSlots)),
      btStart(application, "btStart", {124, 198, 100, 27}, "&Start", 5 + int(kPlaceSlots)),
      btStop(application, "btStop", {232, 198, 100, 27}, "S&top", 6 + int(kPlaceSlots)),
      lbPlaceHeading("lbPlaceHeading", {12, 236, 140, 16}, "Place"),
      lbAddressHeading("lbAddressHeading", {156, 236, 150, 16}, "Hardware address"),
      lbStateHeading("lbStateHeading", {310, 236, 330, 16}, "State"),
      lbProgressHeading("lbProgressHeading", {644, 236, 224, 16}, "Progress"),
      lbTotals("lbTotals", {12, kRowTop + int(kPlaceSlots) * kRowPitch + 4, 856, 18}, ""),
      lbStatus(application, "lbStatus", {12, kRowTop + int(kPlaceSlots) * kRowPitch + 26, 856, 24}, kStatusFont),
      places_(places),
      recordFolder_(recordFolder),
      clock_(std::move(clock)),
      proposedLog_(eLogFile.text())
{
    for (std::size_t index = 0; index < kPlaceSlots; ++index) {
        cbPlaces.emplace_back("cbPlace" + std::to_string(index + 1), choiceBounds(index), "", 2 + int(index));
        rows.emplace_back(index, kRowTop + int(index) * kRowPitch);
    }

    for (tk::Control* control : std::initializer_list<tk::Control*>{&lbFirmwareFile, &eFirmwareFile, &btBrowse, &lbPlaces})
        declare(*control);
    for (tk::CheckBox& choice : cbPlaces) {
        declare(choice);
        choice.setVisible(false);
    }
    for (tk::Control* control : std::initializer_list<tk::Control*>{
             &btRefresh, &lbSkipVersion, &eSkipVersion, &lbLogFile, &eLogFile, &btStart, &btStop, &lbPlaceHeading,
             &lbAddressHeading, &lbStateHeading, &lbProgressHeading})
        declare(*control);
    for (PlaceRow& row : rows) {
        for (tk::Control* control : std::initializer_list<tk::Control*>{&row.lbInterface, &row.lbAddress, &row.lbState,
                                                                         &row.pbProgress}) {
            declare(*control);
            control->setVisible(false);
        }
    }
    declare(lbTotals);
    declare(lbStatus);

    // What a screen reader says for each box.
    lbFirmwareFile.setFocusControl(eFirmwareFile);
    lbSkipVersion.setFocusControl(eSkipVersion);
    lbLogFile.setFocusControl(eLogFile);

    btStop.setEnabled(false);
    btBrowse.OnClick = [this] { btBrowseClick(); };
    btRefresh.OnClick = [this] { btRefreshClick(); };
    btStart.OnClick = [this] { btStartClick(); };
    btStop.OnClick = [this] { btStopClick(); };
    OnCloseQuery = [this] { return closeQuery(); };
    // Logged off or shut down: the running updates stop as after the second Stop,
    // their rows and records written, before the program ends.
    OnSessionEnd = [this] { endLine(); };

    // A system that cannot list its interfaces now may later: Refresh tries again.
    application.dispatch([this] { btRefreshClick(); });
}

// The line's thread works with this object's members, so it must be joined before they go;
// destroying a std::thread that is still joinable would end the program.
StationWindow::~StationWindow()
{
    endLine();
}

void StationWindow::endLine()
{
    if (!line_)
        return;
    line_->stop(station::Stopping::Aborting);
    line_->wait();
}

void StationWindow::btBrowseClick()
{
    // A cancelled dialog leaves the box as it was.
    if (FirmwareDialog.Execute())
        eFirmwareFile.setText(FirmwareDialog.fileName());
}

void StationWindow::btRefreshClick()
{
    // A system that cannot list its interfaces leaves the boxes as they were.
    const std::vector<std::string> ticked = settings().interfaces;
    choices_ = placeChoices(places_.choices(), ticked);
    for (std::size_t index = 0; index < cbPlaces.size(); ++index) {
        tk::CheckBox& box = cbPlaces[index];
        const bool used = index < choices_.size();
        const std::string name = used ? choices_[index].interfaceName : "";
        box.setCaption(!used ? "" : choices_[index].address.empty() ? name : name + "  " + choices_[index].address);
        box.setChecked(used && std::find(ticked.begin(), ticked.end(), name) != ticked.end());
        box.setVisible(used);
    }
    std::string note;
    if (choices_.empty())
        note = "No network interface is up on the adapters' subnet; connect one and press Refresh.";
    else if (choices_.size() > kPlaceSlots)
        note = "Only the first " + std::to_string(kPlaceSlots) + " of " + std::to_string(choices_.size()) +
               " interfaces can be places.";
    // A note of an earlier Refresh goes once it no longer holds; other news stays.
    if (!note.empty() || lbStatus.text() == refreshNote_)
        lbStatus.setText(note);
    refreshNote_ = note;
}

// Check box and choice share an index, which btRefreshClick sets up. The interfaces come out in
// listing order, and that order becomes the places' numbers.
StationSettings StationWindow::settings() const
{
    StationSettings settings;
    settings.imagePath = eFirmwareFile.text();
    for (std::size_t index = 0; index < choices_.size() && index < kPlaceSlots; ++index) {
        if (cbPlaces[index].checked())
            settings.interfaces.push_back(choices_[index].interfaceName);
    }
    settings.skipVersion = eSkipVersion.text();
    settings.logPath = eLogFile.text();
    return settings;
}

void StationWindow::btStartClick()
{
    if (line_)
        return;
    // The log of the day the line starts on; a path the user typed stays.
    if (eLogFile.text() == proposedLog_) {
        proposedLog_ = record::pathText(defaultLogPath(recordFolder_, clock_()));
        eLogFile.setText(proposedLog_);
    }
    const StationSettings chosen = settings();
    if (const auto problem = settingsProblem(chosen)) {
        application().ShowErrorBox(*problem);
        return;
    }
    LineView view;
    view.placeChanged = [this](std::size_t place, const station::PlaceStatus& status) { showPlace(place, status); };
    view.unitEnded = [this](const station::UnitResult& unit, const station::LineTotals& totals) {
        showUnit(unit, totals);
    };
    view.logFailed = [this](const std::string& reason) { showLogFailure(reason); };
    view.logMadeAgain = [this] { showLogMadeAgain(); };
    view.rowsWaiting = [this](int rows) { showRowsWaiting(rows); };
    view.recordNotKept = [this](const std::string& reason) { showRecordNotKept(reason); };
    view.lineEnded = [this](const station::LineEnd& end) { lineEnded(end); };
    auto observer = std::make_unique<LineToWindow>(application(), chosen.interfaces.size(), std::move(view));
    auto line = std::make_unique<station::LineRun>(lineSettings(chosen, recordFolder_), *observer, places_);
    if (const auto refusal = line->start()) {
        application().ShowErrorBox(refusalText(*refusal, chosen.imagePath));
        return;
    }
    observer_ = std::move(observer);
    line_ = std::move(line);

    placeNames_ = chosen.interfaces;
    shown_.assign(placeNames_.size(), station::PlaceStatus{});
    for (std::size_t index = 0; index < rows.size(); ++index) {
        PlaceRow& row = rows[index];
        const bool used = index < placeNames_.size();
        row.lbInterface.setText(used ? placeNames_[index] : "");
        row.lbAddress.setText("");
        row.lbState.setText(used ? placeStateText(shown_[index], placeNames_[index]) : "");
        row.pbProgress.setPosition(0);
        for (tk::Label* label : {&row.lbInterface, &row.lbAddress, &row.lbState})
            label->setColor(tk::clBtnFace);
        for (tk::Control* control : std::initializer_list<tk::Control*>{&row.lbInterface, &row.lbAddress, &row.lbState,
                                                                         &row.pbProgress})
            control->setVisible(used);
    }

    logPath_ = chosen.logPath;
    closeWhenEnded_ = false;
    logFailureShown_ = false;
    lockSettings(true);
    totals_ = {};
    lbTotals.setText(totalsText(totals_, logPath_));
    lbTotals.setColor(tk::clBtnFace);
    lbStatus.setText("The line runs on " + std::to_string(placeNames_.size()) +
                     (placeNames_.size() == 1 ? " place" : " places") + ": power a unit on at a place.");
}

void StationWindow::btStopClick()
{
    if (!line_)
        return;
    switch (line_->stopping()) {
    case station::Stopping::No:
        line_->stop(station::Stopping::Finishing);
        break;
    case station::Stopping::Finishing:
        if (!application().Ask("Stop the running updates now? Each stops after the block on its way, "
                               "and its unit must be updated again.",
                               tk::Answer::No))
            return;
        // The line may have ended while the question was up.
        if (!line_)
            return;
        line_->stop(station::Stopping::Aborting);
        break;
    case station::Stopping::Aborting:
        return;
    }
    lbStatus.setText(stoppingText());
}

bool StationWindow::stopping() const
{
    return line_ && line_->stopping() != station::Stopping::No;
}

std::string StationWindow::stoppingText() const
{
    if (line_ && line_->stopping() == station::Stopping::Aborting)
        return std::string("Stopping the running updates after the block on its way") +
               (closeWhenEnded_ ? "; then the window closes." : ".");
    return std::string("Stopping: no new unit is started; ") +
           (closeWhenEnded_ ? "the window closes once the running updates have finished."
                            : "the running updates finish.") +
           " Stop again stops them after the block on its way.";
}

bool StationWindow::closeQuery()
{
    if (!line_)
        return true;
    const bool updating = std::any_of(shown_.begin(), shown_.end(), [](const station::PlaceStatus& status) {
        return status.state == station::PlaceState::Updating;
    });
    if (!stopping()) {
        if (updating && !application().Ask("Units are being updated. Stop the line and close the window once "
                                           "their updates have finished?",
                                           tk::Answer::No))
            return false;
        if (!line_)
            return true;
        btStopClick();
    } else if (updating) {
        btStopClick();
    }
    closeWhenEnded_ = line_ != nullptr;
    // Stop stays the second Stop meanwhile; the status line says why the window is still there.
    if (closeWhenEnded_)
        lbStatus.setText(stoppingText());
    return line_ == nullptr;
}

// Start and Stop are always set opposite to each other. Locking Refresh also keeps the check boxes
// from being rebuilt while a line runs.
void StationWindow::lockSettings(bool locked)
{
    for (tk::Control* control : std::initializer_list<tk::Control*>{&eFirmwareFile, &btBrowse, &btRefresh,
                                                                     &eSkipVersion, &eLogFile, &btStart})
        control->setEnabled(!locked);
    for (tk::CheckBox& choice : cbPlaces)
        choice.setEnabled(!locked);
    btStop.setEnabled(locked);
}

void StationWindow::showPlace(std::size_t place, const station::PlaceStatus& status)
{
    if (place >= shown_.size())
        return;
    shown_[place] = status;
    PlaceRow& row = rows[place];
    row.lbAddress.setText(status.hardwareAddress);
    row.lbState.setText(placeStateText(status, placeNames_[place]));
    for (tk::Label* label : {&row.lbInterface, &row.lbAddress, &row.lbState})
        label->setColor(rowColor(status.state));
    switch (status.state) {
    case station::PlaceState::Waiting:
    case station::PlaceState::NoInterface: row.pbProgress.setPosition(0); break;
    case station::PlaceState::Updating: row.pbProgress.setPosition(status.progress.percent); break;
    case station::PlaceState::Done: row.pbProgress.setPosition(100); break;
    default: break;  // a failed or skipped unit's bar stays where it stood
    }
    // While the line stops, the status line keeps saying so; the rows show the progress.
    if (status.state == station::PlaceState::Updating && !stopping())
        announceProgress();
}

void StationWindow::announceProgress()
{
    // Every running update in one line, which the status line repaints and speaks
    // at its own pace, however many places report.
    std::string text;
    for (std::size_t place = 0; place < shown_.size(); ++place) {
        if (shown_[place].state != station::PlaceState::Updating)
            continue;
        const std::string& name = placeNames_[place];
        text += (text.empty() ? "" : ", ") + name + " " + placeStateText(shown_[place], name);
    }
    lbStatus.setProgressText(text);
}

void StationWindow::showUnit(const station::UnitResult& unit, const station::LineTotals& totals)
{
    totals_ = totals;
    lbTotals.setText(totalsText(totals_, logPath_));
    lbStatus.setText(stopping() ? unitEndedText(unit) + ". " + stoppingText() : unitEndedText(unit));
}

void StationWindow::showLogFailure(const std::string& reason)
{
    const std::string text = "The log file could not take a unit's row: " + reason;
    lbStatus.setText(text);
    // In view for the rest of the line, which counts such rows in the totals.
    lbTotals.setColor(tk::clRed);
    // Once per line: the line goes on, and the box must not come back for every unit.
    if (!logFailureShown_) {
        logFailureShown_ = true;
        application().ShowErrorBox(text);
    }
}

void StationWindow::showRecordNotKept(const std::string& reason)
{
    lbStatus.setText("No record of the updates can be kept: " + reason);
}

void StationWindow::showLogMadeAgain()
{
    lbStatus.setText("The log file " + logPath_ + " was gone: it is made again, with its header.");
}

void StationWindow::showRowsWaiting(int rows)
{
    totals_.rowsWaiting = rows;
    lbTotals.setText(totalsText(totals_, logPath_));
    lbStatus.setText(rows > 0 ? station::rowsWaitingText(rows)
                              : "The log file is free again: the rows that waited are in it.");
}

void StationWindow::lineEnded(const station::LineEnd& end)
{
    // It has let go of its places and told its end: its thread ends at once.
    line_.reset();
    observer_.reset();
    // No place waits or watches any more.
    for (std::size_t place = 0; place < shown_.size(); ++place)
        rows[place].lbState.setText(stoppedPlaceText(shown_[place], placeNames_[place]));
    lockSettings(false);
    totals_ = end.totals;
    lbTotals.setText(totalsText(totals_, logPath_));
    std::string ending = end.failure;
    if (ending.empty() && totals_.notLogged > 0)
        ending = std::to_string(totals_.notLogged) + (totals_.notLogged == 1 ? " row is" : " rows are") +
                 " not in the log file";
    if (ending.empty() && totals_.rowsWaiting > 0)
        ending = station::rowsWaitingText(totals_.rowsWaiting) + " in " + record::pathText(end.waitingPath) +
                 "; the next line that names the log puts them in it first";
    lbStatus.setText(ending.empty() ? "The line has stopped." : "The line has stopped: " + ending);
    if (closeWhenEnded_)
        application().close(*this);
}

}  // namespace stationwindow
