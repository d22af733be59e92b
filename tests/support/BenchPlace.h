#pragma once

#include "station/LinkPlaceAccess.h"
#include "support/ScriptedLink.h"

#include <chrono>
#include <string>
#include <vector>

// A unit that stands at a place of the line for a while: powered on at from, off
// at to (virtual time of the place's link), known by its hardware address (empty:
// the neighbour table has none for it, as on loopback).
struct UnitVisit {
    std::chrono::milliseconds from{0};
    std::chrono::milliseconds to{0};
    std::string hardwareAddress;
    sim::SimOptions options{};
};

// One place of a line over a scripted link, in virtual time: the units of its visits
// come and go as the link's time passes, each with an adapter of its own that
// answers one command at a time.
class BenchPlace {
public:
    using UpdateRunner = station::LinkPlaceAccess::UpdateRunner;

    // While the link is down (an interface down, or without its address), it does not open.
    struct Down {
        std::chrono::milliseconds from{0};
        std::chrono::milliseconds to{0};
    };

    BenchPlace(std::vector<UnitVisit> visits, UpdateRunner update, std::vector<Down> downs = {});

    ScriptedLink link;
    station::LinkPlaceAccess access;
    const std::vector<UnitVisit> visits;
    const std::vector<Down> downs;
    // Every datagram sent while each unit stood there (data commands as kDataCommand).
    std::vector<std::vector<std::string>> received;
    // Sent while no unit stood there.
    std::vector<std::string> unanswered;

    // The visit at moment, or -1.
    int visitAt(std::chrono::milliseconds moment) const;
    // The hardware address of the unit that stands there now, as the neighbour table
    // says it; empty with none.
    std::string addressNow() const;

private:
    int current_ = -1;
};

// The single update of the unit in front of a bench place, as the line runs it, in
// the words the tests check.
station::OperationResult benchUpdate(ScriptedLink& link, zenvar::SessionObserver& observer, const std::string& image);
