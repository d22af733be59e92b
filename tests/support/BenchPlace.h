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
// answers one command at a time, and its neighbour table knows each by its address
// on the place's interface alone.
class BenchPlace {
public:
    using UpdateRunner = station::LinkPlaceAccess::UpdateRunner;

    // A while of the place's time.
    struct Down {
        std::chrono::milliseconds from{0};
        std::chrono::milliseconds to{0};
    };

    // downs: the link does not open (an interface down, or without its address).
    // unplugged: the system has no interface of the place's name (its dongle pulled out).
    BenchPlace(std::vector<UnitVisit> visits, UpdateRunner update, std::vector<Down> downs = {},
               std::vector<Down> unplugged = {});

    // The name of the place's interface, as its access asks the neighbour table.
    static constexpr char kInterface[] = "bench";

    ScriptedLink link;
    station::LinkPlaceAccess access;
    const std::vector<UnitVisit> visits;
    const std::vector<Down> downs;
    const std::vector<Down> unplugged;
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
    // Takes the link down, or its interface away, as the place's time says.
    void followTroubles();

    int current_ = -1;
};

// The single update of the unit in front of a bench place, as the line runs it, in
// the words the tests check.
station::OperationResult benchUpdate(ScriptedLink& link, zenvar::SessionObserver& observer, const std::string& image);
