#include "station/LinePlace.h"

#include "station/FailureReason.h"

namespace station {
namespace {

// Hears the update of one unit for its place: progress to the front end, and the
// operator's abort as the stop the transfer asks for before every block.
class UpdateWatch : public zenvar::SessionObserver {
public:
    UpdateWatch(std::function<void(const zenvar::TransferProgress&)> progressed, const LineLedger& ledger)
        : progressed_(std::move(progressed)), ledger_(ledger)
    {
    }
    void blockConfirmed(const zenvar::TransferProgress& progress) override { progressed_(progress); }
    void checksumWrong() override { checksumWrong_ = true; }
    bool stopRequested() override { return ledger_.aborting(); }

    bool sawChecksumWrong() const { return checksumWrong_; }

private:
    bool checksumWrong_ = false;
    std::function<void(const zenvar::TransferProgress&)> progressed_;
    const LineLedger& ledger_;
};

}  // namespace

LinePlace::LinePlace(std::size_t index, std::string interfaceName, PlaceAccess& access, const LineRules& rules,
                     LineLedger& ledger, LineObserver& observer, UnitEnded unitEnded)
    : index_(index),
      interfaceName_(std::move(interfaceName)),
      access_(access),
      rules_(rules),
      ledger_(ledger),
      observer_(observer),
      unitEnded_(std::move(unitEnded))
{
}

bool LinePlace::round()
{
    if (ledger_.finishing())
        return false;
    const std::chrono::milliseconds started = access_.now();
    Sighting unit;
    try {
        unit = access_.probe();
    } catch (const std::exception&) {
        // Whatever the probe met, no unit answered it.
    }
    if (unit.found)
        answered(unit);
    else
        unanswered(unit.noInterface);
    restUntil(started + kRoundTime);
    return !ledger_.finishing();
}

void LinePlace::answered(const Sighting& unit)
{
    // Once the interface was gone, the first unit to answer is met afresh: the one
    // that failed may have been powered again meanwhile.
    if (shown_ && shown_->sameUnit(unit) && !interfaceLost_)
        return;
    interfaceLost_ = false;
    meet(unit);
}

void LinePlace::unanswered(bool noInterface)
{
    // A failure stays in view while its interface is gone, and after, until a unit
    // answers: a half-flashed unit may stand there still.
    if (status_.state == PlaceState::Failed && (noInterface || interfaceLost_)) {
        interfaceLost_ = true;
        return;
    }
    const PlaceState state = noInterface ? PlaceState::NoInterface : PlaceState::Waiting;
    if (shown_ || status_.state != state) {
        shown_.reset();  // the unit is gone, or cannot be seen
        show(state, "");
    }
}

void LinePlace::meet(const Sighting& unit)
{
    if (ledger_.wasUpdated(unit.hardwareAddress)) {
        shown_ = unit;
        show(PlaceState::Done, unit.hardwareAddress, "", true);
        return;
    }
    if (rules_.skipVersion && !unit.bootloader && unit.version == *rules_.skipVersion) {
        shown_ = unit;
        show(PlaceState::Skipped, unit.hardwareAddress);
        // Logged and counted the first time only, as an updated unit is.
        if (!ledger_.skipped(unit.hardwareAddress))
            return;
        UnitResult skipped;
        skipped.place = index_;
        skipped.interfaceName = interfaceName_;
        skipped.outcome = UnitOutcome::Skipped;
        skipped.found = unit;
        skipped.hardwareAddress = unit.hardwareAddress;
        skipped.startedAt = std::chrono::system_clock::now();
        unitEnded_(skipped);
        return;
    }
    // With the batch full while others still run, or the unit being updated at another
    // place, the unit waits for the next round.
    if (ledger_.reserve(unit.hardwareAddress))
        update(unit);
    else if (status_.state == PlaceState::NoInterface)
        show(PlaceState::Waiting, "");
}

void LinePlace::update(const Sighting& unit)
{
    show(PlaceState::Updating, unit.hardwareAddress);
    UpdateWatch watch(
        [this](const zenvar::TransferProgress& progress) {
            status_.progress = progress;
            observer_.placeChanged(index_, status_);
        },
        ledger_);
    UnitResult ended;
    ended.place = index_;
    ended.interfaceName = interfaceName_;
    ended.found = unit;
    ended.startedAt = std::chrono::system_clock::now();
    const std::chrono::milliseconds started = access_.now();
    try {
        ended.update = access_.update(unit, watch);
    } catch (const std::exception& error) {
        ended.update.operation = Operation::Update;
        ended.update.status = kSystemError;
        ended.update.outcome = Outcome::SystemError;
        ended.update.errorSource = ErrorSource::Run;
        ended.update.errorText = error.what();
    }
    ended.seconds = std::chrono::duration<double>(access_.now() - started).count();

    // The unit that answered the probe, whatever answered since; known by the
    // address its update learned where the probe could not learn one.
    ended.hardwareAddress = unit.hardwareAddress.empty() ? ended.update.hardwareAddress : unit.hardwareAddress;
    Sighting shown = unit;
    shown.hardwareAddress = ended.hardwareAddress;
    shown_ = shown;
    if (ended.update.succeeded()) {
        ended.outcome = UnitOutcome::Updated;
        ledger_.updated(unit.hardwareAddress, ended.hardwareAddress);
        show(PlaceState::Done, ended.hardwareAddress);
    } else {
        ended.outcome = UnitOutcome::Failed;
        ledger_.failed(unit.hardwareAddress);
        show(PlaceState::Failed, ended.hardwareAddress, failureReason(ended.update, watch.sawChecksumWrong()));
    }
    unitEnded_(ended);
}

void LinePlace::show(PlaceState state, const std::string& hardwareAddress, const std::string& reason,
                     bool updatedEarlier)
{
    // A failure keeps the progress it came to; anything else starts from none.
    if (state != PlaceState::Failed)
        status_.progress = {};
    status_.state = state;
    status_.hardwareAddress = hardwareAddress;
    status_.reason = reason;
    status_.updatedEarlier = updatedEarlier;
    observer_.placeChanged(index_, status_);
}

void LinePlace::restUntil(std::chrono::milliseconds moment)
{
    const std::chrono::milliseconds now = access_.now();
    if (now < moment)
        access_.pause(moment - now);
}

}  // namespace station
