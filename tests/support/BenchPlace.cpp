#include "support/BenchPlace.h"

#include "update/AdapterSession.h"
#include "update/Messages.h"

#include <algorithm>

namespace {

sim::SimOptions switchedOff()
{
    sim::SimOptions options;
    options.silent = true;
    return options;
}

}  // namespace

BenchPlace::BenchPlace(std::vector<UnitVisit> unitVisits, UpdateRunner update, std::vector<Down> linkDowns,
                       std::vector<Down> pulledOut)
    : link(switchedOff()),
      access(
          link, "192.168.4.1", kInterface, std::move(update),
          [this](std::uint32_t, const std::string& interfaceName) {
              return interfaceName == kInterface ? addressNow() : std::string();
          },
          link.pause(),
          [this] { return link.now(); }),
      visits(std::move(unitVisits)),
      downs(std::move(linkDowns)),
      unplugged(std::move(pulledOut)),
      received(visits.size())
{
    link.answersInTurn = true;
    link.beforeOpen = [this] { followTroubles(); };
    link.beforeWrite = [this](const std::string& datagram) {
        followTroubles();
        if (link.interfaceGone)
            return;  // it goes nowhere
        const int visit = visitAt(link.now());
        if (visit != current_) {
            // Another unit, or none: an adapter of its own, with nothing programmed yet.
            link.adapter.setOptions(visit < 0 ? switchedOff() : visits[std::size_t(visit)].options);
            link.adapter.clear();
            current_ = visit;
        }
        const bool dataCommand = datagram.size() == 1024;
        (visit < 0 ? unanswered : received[std::size_t(visit)]).push_back(dataCommand ? kDataCommand : datagram);
    };
}

void BenchPlace::followTroubles()
{
    const auto during = [this](const std::vector<Down>& spans) {
        return std::any_of(spans.begin(), spans.end(),
                           [this](const Down& span) { return span.from <= link.now() && link.now() < span.to; });
    };
    link.openFails = during(downs);
    link.interfaceGone = during(unplugged);
}

int BenchPlace::visitAt(std::chrono::milliseconds moment) const
{
    for (std::size_t visit = 0; visit < visits.size(); ++visit) {
        // From counts and to does not: a visit from 1s to 10s is over at 10s. Where visits
        // overlap, the earlier in the list wins.
        if (visits[visit].from <= moment && moment < visits[visit].to)
            return int(visit);
    }
    return -1;
}

std::string BenchPlace::addressNow() const
{
    const int visit = visitAt(link.now());
    return visit < 0 ? std::string() : visits[std::size_t(visit)].hardwareAddress;
}

station::OperationResult benchUpdate(ScriptedLink& link, zenvar::SessionObserver& observer, const std::string& image)
{
    zenvar::AdapterSession session(link, observer, link.pause());
    const zenvar::UpdateOutcome outcome = session.Update(image, "192.168.4.1");
    station::OperationResult result;
    result.operation = station::Operation::Update;
    result.status = outcome == zenvar::UpdateOutcome::Completed     ? station::kSuccess
                    : outcome == zenvar::UpdateOutcome::Interrupted ? station::kInterrupted
                                                                    : station::kTransferFailed;
    result.outcome = station::outcomeOf(outcome);
    result.report = session.Report();
    return result;
}
