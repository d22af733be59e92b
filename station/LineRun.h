#pragma once

#include "record/ProductionLog.h"
#include "station/LineClock.h"
#include "station/LineEvents.h"
#include "station/LineSettings.h"
#include "station/PlaceSource.h"
#include "station/ProductionLine.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace station {

// Why a line did not start: nothing of it ran, and no unit was touched.
struct LineRefusal {
    enum class Cause {
        ImageRefused,      // the image cannot be opened
        LogRefused,        // the production log cannot be opened, or is none
        InterfaceUnknown,  // the system has no interface of a place's name, or it has no IPv4 address
        InterfaceInUse,    // another of our programs talks through a place's interface
        PlacesNotOpened,   // the system would not give the places (an interface's lock)
    };
    Cause cause = Cause::ImageRefused;
    // ImageRefused: what a single update ends with (status 3, "File open error." and which file and why).
    OperationResult image;
    // The others: as the log or the system says it, "line.csv: not a regular file",
    // "pc1 is in use by zenvar-flash line (process 1234)".
    std::string reason;
};

// The production line, as both front ends run it: given its settings it checks the
// image, opens the production log (making its folder), takes the places from its
// source, starts every unit's record and runs the line on threads of its own, on
// clock, until the batch is complete or a stop has ended it. All it does is told to
// observer, the end last; observer and places outlive it, and observer does not call
// back into it as it hears of a stop.
class LineRun {
public:
    LineRun(LineSettings settings, LineObserver& observer, PlaceSource& places = networkPlaces(),
            LineClock& clock = steadyClock());
    // A line still running stops as after the second stop, and is waited for.
    ~LineRun();
    LineRun(const LineRun&) = delete;
    LineRun& operator=(const LineRun&) = delete;

    // Starts the line, once; a refusal, with nothing started, when it cannot run.
    std::optional<LineRefusal> start();

    // From any thread: the line stops at least as far as stage (the first stop, the
    // second), and the observer hears it. Returns how far it stops now; a line that
    // does not run stops no further.
    Stopping stop(Stopping stage);
    Stopping stopping() const;

    // How long it has run, on its clock; once ended, how long it ran.
    std::chrono::milliseconds running() const;

    // Waits for the end of the line that start() started, and tells it. From the
    // thread that started it.
    LineEnd wait();

private:
    void run(std::unique_ptr<LinePlaces> places);
    StartRecord recordStart() const;

    const LineSettings settings_;
    LineObserver& observer_;
    PlaceSource& places_;
    LineClock& clock_;
    std::unique_ptr<record::ProductionLog> log_;
    std::thread thread_;
    // Held while the line's thread sets line_ or resets it, while another thread uses
    // it, and for what follows.
    mutable std::mutex mutex_;
    std::unique_ptr<ProductionLine> line_;  // while it runs
    Stopping stopping_ = Stopping::No;
    LineEnd end_;
};

}  // namespace station
