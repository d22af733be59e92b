#include "station/LineRun.h"

#include "net/InterfaceLock.h"
#include "net/NetworkInterface.h"
#include "record/PathText.h"
#include "station/ImageCheck.h"

#include <future>
#include <system_error>

namespace station {
namespace {

std::unique_ptr<record::ProductionLog> openLog(const LineSettings& settings)
{
    const std::filesystem::path path = record::pathFromText(settings.logPath);
    // The folder of a first line's log, the record folder for one, may not be there
    // yet; one that cannot be made leaves the log to say why it cannot be opened.
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    return std::make_unique<record::ProductionLog>(path, settings.recordFolder);
}

LineRefusal refusal(LineRefusal::Cause cause, const std::string& reason)
{
    LineRefusal refused;
    refused.cause = cause;
    refused.reason = reason;
    return refused;
}

}  // namespace

ExitStatus LineEnd::status() const
{
    if (!failure.empty())
        return kSystemError;
    if (aborted)
        return kInterrupted;
    return totals.notLogged > 0 || totals.rowsWaiting > 0 ? kSystemError : kSuccess;
}

LineRun::LineRun(LineSettings settings, LineObserver& observer, PlaceSource& places, LineClock& clock)
    : settings_(std::move(settings)), observer_(observer), places_(places), clock_(clock)
{
}

LineRun::~LineRun()
{
    stop(Stopping::Aborting);
    if (thread_.joinable())
        thread_.join();
}

std::optional<LineRefusal> LineRun::start()
{
    // An image that cannot be opened would fail every unit: refused, as a single update refuses it.
    if (const auto refused = imageFileRefusal(settings_.imagePath)) {
        LineRefusal image;
        image.image = *refused;
        return image;
    }
    // A line that cannot log is refused before any unit is touched.
    if (!settings_.logPath.empty()) {
        try {
            log_ = openLog(settings_);
        } catch (const std::exception& error) {
            return refusal(LineRefusal::Cause::LogRefused, error.what());
        }
    }
    std::promise<std::optional<LineRefusal>> opened;
    std::future<std::optional<LineRefusal>> told = opened.get_future();
    thread_ = std::thread([this, &opened] {
        // Taken and let go on this thread: on Windows an interface's lock is the thread's.
        std::unique_ptr<LinePlaces> places;
        try {
            places = places_.open(settings_, recordStart());
        } catch (const net::InterfaceInUse& error) {
            opened.set_value(refusal(LineRefusal::Cause::InterfaceInUse, error.what()));
            return;
        } catch (const net::InterfaceError& error) {
            opened.set_value(refusal(LineRefusal::Cause::InterfaceUnknown, error.what()));
            return;
        } catch (const std::exception& error) {
            opened.set_value(refusal(LineRefusal::Cause::PlacesNotOpened, error.what()));
            return;
        }
        LinePlan plan;
        plan.rules = settings_.rules;
        plan.units = settings_.units;
        plan.imagePath = settings_.imagePath;
        {
            const std::lock_guard lock(mutex_);
            line_ = std::make_unique<ProductionLine>(plan, places->setups(), observer_, log_.get(), clock_);
        }
        opened.set_value(std::nullopt);
        run(std::move(places));
    });
    std::optional<LineRefusal> refused = told.get();
    if (refused) {
        thread_.join();
        log_.reset();
    }
    return refused;
}

void LineRun::run(std::unique_ptr<LinePlaces> places)
{
    LineEnd end;
    try {
        end.totals = line_->run();
    } catch (const std::exception& error) {
        end.failure = error.what();
        end.totals = line_->totals();
    }
    end.aborted = line_->aborted();
    places.reset();
    if (log_)
        end.waitingPath = log_->waitingPath();
    {
        const std::lock_guard lock(mutex_);
        line_.reset();
        end_ = end;
    }
    observer_.lineEnded(end);
}

Stopping LineRun::stop(Stopping stage)
{
    const std::lock_guard lock(mutex_);
    if (!line_ || stage == Stopping::No)
        return stopping_;
    if (stage > stopping_) {
        stopping_ = stage;
        stage == Stopping::Finishing ? line_->finish() : line_->abort();
    }
    // Heard before the line can end, which waits for the lock.
    observer_.stopping(stopping_);
    return stopping_;
}

Stopping LineRun::stopping() const
{
    const std::lock_guard lock(mutex_);
    return stopping_;
}

std::chrono::milliseconds LineRun::running() const
{
    const std::lock_guard lock(mutex_);
    return line_ ? line_->running() : end_.totals.running;
}

LineEnd LineRun::wait()
{
    if (thread_.joinable())
        thread_.join();
    const std::lock_guard lock(mutex_);
    return end_;
}

StartRecord LineRun::recordStart() const
{
    if (!settings_.keepRecords)
        return nullptr;
    record::RecordHeader header;
    header.program = settings_.program;
    header.operation = operationName(Operation::Update);
    header.target = settings_.host;
    header.imagePath = settings_.imagePath;
    return [header, folder = settings_.recordFolder, &observer = observer_](const std::string& interfaceName) {
        record::RecordHeader unit = header;
        unit.interface = interfaceName;
        return std::make_unique<record::OperationRecord>(
            folder, unit, [&observer](const std::string& reason) { observer.recordNotKept(reason); });
    };
}

}  // namespace station
