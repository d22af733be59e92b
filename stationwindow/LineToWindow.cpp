#include "stationwindow/LineToWindow.h"

#include <mutex>
#include <optional>
#include <vector>

namespace stationwindow {

struct LineToWindow::Slots {
    explicit Slots(std::size_t places) : waiting(places) {}

    std::mutex mutex;
    // A status not shown yet, per place; while one waits, work to show it is posted.
    std::vector<std::optional<station::PlaceStatus>> waiting;
};

LineToWindow::LineToWindow(tk::Application& application, std::size_t places, LineView view)
    : application_(application), view_(std::move(view)), slots_(std::make_shared<Slots>(places)) {}

void LineToWindow::placeChanged(std::size_t place, const station::PlaceStatus& status)
{
    {
        std::lock_guard lock(slots_->mutex);
        std::optional<station::PlaceStatus>& slot = slots_->waiting.at(place);
        // A filled slot means a post is still due to read it: 10, 11 and 12 % arriving before the
        // window runs cost one post, which shows 12.
        const bool posted = slot.has_value();
        slot = status;
        if (posted)
            return;
    }
    application_.post([slots = slots_, view = view_.placeChanged, place] {
        std::optional<station::PlaceStatus> newest;
        {
            std::lock_guard lock(slots->mutex);
            // Emptying the slot under the lock makes the next status post again.
            newest.swap(slots->waiting[place]);
        }
        view(place, *newest);
    });
}

void LineToWindow::unitEnded(const station::UnitResult& unit, const station::LineTotals& totals)
{
    application_.post([view = view_.unitEnded, unit, totals] { view(unit, totals); });
}

void LineToWindow::logFailed(const std::string& reason)
{
    application_.post([view = view_.logFailed, reason] { view(reason); });
}

void LineToWindow::logMadeAgain()
{
    application_.post(view_.logMadeAgain);
}

void LineToWindow::rowsWaiting(int rows)
{
    application_.post([view = view_.rowsWaiting, rows] { view(rows); });
}

void LineToWindow::recordNotKept(const std::string& reason)
{
    application_.post([view = view_.recordNotKept, reason] { view(reason); });
}

void LineToWindow::lineEnded(const station::LineEnd& end)
{
    application_.post([view = view_.lineEnded, end] { view(end); });
}

}  // namespace stationwindow
