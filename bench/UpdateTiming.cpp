// End-to-end timing through the real operations: the protocol library over the real
// UDP link talks to the simulated adapter on 127.0.0.1, in this process; and the
// built zenvar-flash, started as a program of its own, updates the same adapter
// bound to 127.0.0.1:11880, the port it talks to (bench/run.sh gives this program a
// network namespace of its own, so the port is free).
//
// Absolute times say little on a shared machine, so every run is set against its
// floor, the time the run cannot go below: the waits the protocol fixes plus the
// time the adapter itself took to answer, as the adapter measured it. The ratio
// measured / floor is what the targets bound; the overhead above the floor is what
// the loader adds: its own work, its system calls, and the wake-ups of its thread
// and the adapter's on every exchange.
//
// Usage: update-timing [--runs N]
//        update-timing --write-image FILE   (writes the full 65,536-byte image and exits)

#include "BenchTable.h"

#include "link/ComPort.h"
#include "sim/SimAdapter.h"
#include "support/TestSupport.h"
#include "update/AdapterSession.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The fixed waits of a successful update: the pause between the echo probe and the
// boot-loader query, the wait after selecting the controller, and the wait before
// the link is closed.
constexpr double kUpdateWaitsMs = 100 + 500 + 100;
// Detection with nobody answering: three receive time-outs and the pause.
constexpr double kDetectionFailureFloorMs = 3 * 1000 + 100;
constexpr int kFullImageBlocks = 122;

std::vector<std::uint8_t> fullImage()
{
    return makeImage(65535);  // data up to the last byte: nothing is trimmed
}

struct Sample {
    double measuredMs = 0;
    double floorMs = 0;
    double ratio() const { return measuredMs / floorMs; }
};

// The protocol over the real link, pointed at a simulated adapter on 127.0.0.1.
struct LoopbackAdapter {
    explicit LoopbackAdapter(sim::SimOptions options) : adapter(std::move(options)) { link.Port = adapter.port(); }

    sim::SimAdapter adapter;
    zenvar::TCOMPort link;
    zenvar::SessionObserver nobody;
    zenvar::AdapterSession session{link, nobody};
};

// One full update, the adapter waiting `delay` before every reply.
Sample timeUpdate(std::chrono::milliseconds delay, const std::filesystem::path& image)
{
    sim::SimOptions options;
    options.replyDelay = delay;
    LoopbackAdapter bench(options);

    const auto start = Clock::now();
    const zenvar::UpdateOutcome outcome = bench.session.Update(image.string(), "127.0.0.1");
    const Milliseconds took = Clock::now() - start;

    if (outcome != zenvar::UpdateOutcome::Completed || bench.adapter.blocksReceived() != kFullImageBlocks)
        throw std::runtime_error(std::string("the update did not complete: ") + zenvar::outcomeMessage(outcome) +
                                 ", " + std::to_string(bench.adapter.blocksReceived()) + " blocks received");
    const Milliseconds answering = bench.adapter.replyTime();
    return {took.count(), kUpdateWaitsMs + answering.count()};
}

// One run of zenvar-flash update with a full image, the adapter waiting `delay` before
// every reply, keeping its record or not. The measured time runs from starting the
// program to its end.
Sample timeFlash(std::chrono::milliseconds delay, const std::filesystem::path& image, bool recorded = true)
{
    sim::SimOptions options;
    options.replyDelay = delay;
    sim::SimAdapter adapter(options, {net::kLoopbackAddress, 11880});

    const std::string path = image.string();
    std::vector<char*> argv{const_cast<char*>(ZENVAR_FLASH_PATH), const_cast<char*>("--quiet"),
                            const_cast<char*>("--host"),        const_cast<char*>("127.0.0.1")};
    if (!recorded)
        argv.push_back(const_cast<char*>("--no-record"));
    argv.insert(argv.end(), {const_cast<char*>("update"), const_cast<char*>(path.c_str()), nullptr});
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    int status = 0;
    if (spawned == 0)
        waitpid(child, &status, 0);
    const Milliseconds took = Clock::now() - start;
    posix_spawn_file_actions_destroy(&quiet);

    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        adapter.blocksReceived() != kFullImageBlocks)
        throw std::runtime_error("zenvar-flash did not complete the update: exit status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ", " +
                                 std::to_string(adapter.blocksReceived()) + " blocks received");
    const Milliseconds answering = adapter.replyTime();
    return {took.count(), kUpdateWaitsMs + answering.count()};
}

// One detection while the adapter takes every datagram and answers none.
Sample timeDetectionFailure()
{
    sim::SimOptions options;
    options.silent = true;
    LoopbackAdapter bench(options);

    const auto start = Clock::now();
    const bool found = bench.session.ConnectAdapter("127.0.0.1");
    const Milliseconds took = Clock::now() - start;

    if (found)
        throw std::runtime_error("detection did not fail as expected");
    return {took.count(), kDetectionFailureFloorMs};
}

struct Scenario {
    std::string what;
    std::function<Sample()> run;
    double targetRatio;
};

void addRow(bench::Table& table, const Scenario& scenario, const std::vector<Sample>& samples)
{
    std::vector<double> measured, floors, overheads, ratios;
    for (const Sample& sample : samples) {
        measured.push_back(sample.measuredMs);
        floors.push_back(sample.floorMs);
        overheads.push_back(sample.measuredMs - sample.floorMs);
        ratios.push_back(sample.ratio());
    }
    const double ratio = bench::median(ratios);
    table.add({scenario.what, bench::fixed(bench::median(measured), 1) + " ms",
               bench::fixed(bench::median(floors), 1) + " ms", bench::fixed(bench::median(overheads), 2) + " ms",
               bench::fixed(ratio, 4),
               bench::fixed(bench::minimum(ratios), 4) + " – " + bench::fixed(bench::maximum(ratios), 4),
               "≤ " + bench::fixed(scenario.targetRatio, 2), ratio <= scenario.targetRatio ? "yes" : "NO"});
}

int usage()
{
    std::cerr << "usage: update-timing [--runs N] | --write-image FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
try {
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1)
                return usage();
        } else if (argument == "--write-image" && i + 1 < argc) {
            writeFile(argv[++i], fullImage());
            return 0;
        } else {
            return usage();
        }
    }

    TempDir folder;
    const auto image = folder.file("full.ZNVF");
    writeFile(image, fullImage());
    // zenvar-flash keeps its records here, not among the user's.
    setenv("XDG_STATE_HOME", folder.file("state").c_str(), 1);

    const std::vector<Scenario> scenarios = {
        {"full update, 122 blocks, adapter answers at once",
         [&] { return timeUpdate(std::chrono::milliseconds(0), image); }, 1.01},
        {"full update, 122 blocks, 5 ms reply delay",
         [&] { return timeUpdate(std::chrono::milliseconds(5), image); }, 1.01},
        {"detection failure, nothing answers", [] { return timeDetectionFailure(); }, 1.01},
        {"zenvar-flash update, 122 blocks, adapter answers at once",
         [&] { return timeFlash(std::chrono::milliseconds(0), image); }, 1.01},
        {"zenvar-flash update, 122 blocks, 5 ms reply delay",
         [&] { return timeFlash(std::chrono::milliseconds(5), image); }, 1.01},
        {"zenvar-flash --no-record update, 122 blocks, 5 ms reply delay",
         [&] { return timeFlash(std::chrono::milliseconds(5), image, false); }, 1.01},
    };

    bench::Table table({"end to end (simulated adapter in this process)", "median", "floor", "overhead",
                        "ratio", "ratio min – max", "target", "holds"});
    // Rounds of one run per scenario, so that a burst of load on the machine
    // falls on every scenario alike rather than on one of them.
    std::vector<std::vector<Sample>> samples(scenarios.size());
    for (int run = 0; run < runs; ++run)
        for (std::size_t i = 0; i < scenarios.size(); ++i)
            samples[i].push_back(scenarios[i].run());
    for (std::size_t i = 0; i < scenarios.size(); ++i)
        addRow(table, scenarios[i], samples[i]);
    std::cout << "\nEnd to end through the real operations (" << runs
              << " runs each; floor = fixed waits + the adapter's own reply time; ratio = measured / floor)\n\n";
    table.print(std::cout);

    // The record's cost: the last two scenarios differ in it alone.
    const auto medianRatio = [](const std::vector<Sample>& of) {
        std::vector<double> ratios;
        for (const Sample& sample : of)
            ratios.push_back(sample.ratio());
        return bench::median(ratios);
    };
    const double cost = medianRatio(samples[samples.size() - 2]) - medianRatio(samples.back());
    std::cout << "\nKeeping the record raises zenvar-flash's ratio by " << bench::fixed(cost, 4)
              << " (target ≤ 0.002: " << (cost <= 0.002 ? "yes" : "NO") << ")\n";
    return 0;
} catch (const std::exception& error) {
    std::cerr << "update-timing: " << error.what() << "\n";
    return 1;
}
