// The ledger the places of a line share: which updates may start. Places run on
// threads of their own, so two of them can ask at the same moment; the virtual-time
// benches drive one update at a time and never show that.

#include "station/LineLedger.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One call on the ledger, and for reserve() the answer it must give.
struct Step {
    enum Call { Reserve, Updated, Failed } call;
    std::string hardwareAddress;
    bool reserved = true;
};

struct LedgerCase {
    const char* name;
    std::optional<int> units;
    std::vector<Step> steps;
};

const LedgerCase kCases[] = {
    {"running updates count toward the batch", 2,
     {{Step::Reserve, "02:00:00:00:00:01"}, {Step::Reserve, "02:00:00:00:00:02"}, {Step::Reserve, "02:00:00:00:00:03", false}}},
    {"a failed update frees its unit of the batch", 1,
     {{Step::Reserve, "02:00:00:00:00:01"}, {Step::Failed, "02:00:00:00:00:01"}, {Step::Reserve, "02:00:00:00:00:02"}}},
    {"a unit being updated at one place is not started at another", std::nullopt,
     {{Step::Reserve, "02:00:00:00:00:01"}, {Step::Reserve, "02:00:00:00:00:01", false},
      {Step::Reserve, "02:00:00:00:00:02"}, {Step::Failed, "02:00:00:00:00:01"}, {Step::Reserve, "02:00:00:00:00:01"}}},
    {"a unit updated meanwhile is not started", std::nullopt,
     {{Step::Reserve, "02:00:00:00:00:01"}, {Step::Updated, "02:00:00:00:00:01"}, {Step::Reserve, "02:00:00:00:00:01", false}}},
    {"units of unknown address never hold each other up", std::nullopt,
     {{Step::Reserve, ""}, {Step::Reserve, ""}, {Step::Updated, ""}, {Step::Reserve, ""}}},
};

TEST(LineLedger, ReserveStartsOnlyTheUpdatesTheLineMayRun)
{
    for (const LedgerCase& each : kCases) {
        station::LineLedger ledger(each.units);
        for (std::size_t step = 0; step < each.steps.size(); ++step) {
            const Step& at = each.steps[step];
            switch (at.call) {
            case Step::Reserve:
                EXPECT_EQ(ledger.reserve(at.hardwareAddress), at.reserved) << each.name << ", step " << step;
                break;
            case Step::Updated: ledger.updated(at.hardwareAddress, at.hardwareAddress); break;
            case Step::Failed: ledger.failed(at.hardwareAddress); break;
            }
        }
    }
}

}  // namespace
