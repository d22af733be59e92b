// The shared database against a real PostgreSQL of its own (committing to the disk
// as a site's server does): how long a backlog of waiting rows takes to reach it,
// what one submit costs the line, whether memory stays flat while the server is
// down, and how many rows a second the server takes from many benches at once.
// Usage: database-backlog [ROWS] [BENCHES]   (defaults 10000 and 50)

#include "productiondb/Database.h"
#include "productiondb/Sender.h"
#include "support/PostgresServer.h"
#include "support/SampleRows.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's resident memory now, in KiB.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

productiondb::SenderOptions options(const TempDir& queue)
{
    productiondb::SenderOptions options;
    options.queueRoot = queue.path();
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int benches = argc > 2 ? std::atoi(argv[2]) : 50;
    PostgresServer server(PostgresOptions{"", true});
    const std::string database = server.createDatabase();
    const std::string connection = server.connection(database);
    productiondb::initDatabase({connection});
    const TempDir queue;

    // The server down: every row waits on the disk.
    server.stop();
    std::vector<double> submits;
    long residentAfterFirstThousand = 0;
    long residentAfterAll = 0;
    const long residentBefore = residentKiB();
    {
        productiondb::Sender sender({connection, 2s, 5s}, options(queue));
        for (int unit = 0; unit < rows; ++unit) {
            const productiondb::UnitEntry entry = sampleEntry("bench-backlog", unit);
            const auto start = Clock::now();
            if (sender.submit(entry))
                return 1;
            submits.push_back(secondsSince(start));
            if (unit == 999)
                residentAfterFirstThousand = residentKiB();
        }
        residentAfterAll = residentKiB();
    }
    std::sort(submits.begin(), submits.end());

    server.start();
    const auto start = Clock::now();
    double backlogSeconds = 0;
    {
        productiondb::Sender sender({connection}, options(queue));
        if (!sender.waitUntilDelivered(600s))
            return 1;
        backlogSeconds = secondsSince(start);
    }
    const std::string stored = server.psql(database, "SELECT count(*) FROM zenvar_unit_updates");

    // Many benches at once, each row sent as the line makes it: one transaction each.
    const int perBench = 200;
    std::vector<std::unique_ptr<TempDir>> queues;
    std::vector<std::unique_ptr<productiondb::Sender>> senders;
    for (int bench = 0; bench < benches; ++bench) {
        queues.push_back(std::make_unique<TempDir>());
        productiondb::SenderOptions each;
        each.queueRoot = queues.back()->path();
        each.batchRows = 1;
        senders.push_back(std::make_unique<productiondb::Sender>(productiondb::DatabaseSettings{connection}, each));
    }
    std::this_thread::sleep_for(1s);  // connected
    const auto manyStart = Clock::now();
    std::vector<std::thread> lines;
    for (int bench = 0; bench < benches; ++bench) {
        lines.emplace_back([&, bench] {
            for (int unit = 0; unit < perBench; ++unit)
                senders[std::size_t(bench)]->submit(sampleEntry("bench-" + std::to_string(bench), rows + unit));
            senders[std::size_t(bench)]->waitUntilDelivered(600s);
        });
    }
    for (std::thread& line : lines)
        line.join();
    const double manySeconds = secondsSince(manyStart);

    std::printf("\nThe shared database: PostgreSQL %s on loopback, fsync on (a site's server keeps its commits)\n\n",
                server.psql("postgres", "SHOW server_version").c_str());
    std::printf("| database | figure | target | holds |\n|---|---|---|---|\n");
    std::printf("| backlog of %d waiting rows reaches the database (batches of 500) | %.2f s (%.0f rows/s; %s rows stored) | < 10 s | %s |\n",
                rows, backlogSeconds, rows / backlogSeconds, std::string(stored.begin(), stored.end() - 1).c_str(),
                backlogSeconds < 10 ? "yes" : "NO");
    std::printf("| submit() of one row (on the disk, synced), median / 99th percentile / max | %.2f / %.2f / %.2f ms | — | — |\n",
                1000 * submits[submits.size() / 2], 1000 * submits[submits.size() * 99 / 100], 1000 * submits.back());
    std::printf("| resident memory with the server down: before / after 1,000 / after %d rows | %ld / %ld / %ld KiB | flat | %s |\n",
                rows, residentBefore, residentAfterFirstThousand, residentAfterAll,
                residentAfterAll - residentAfterFirstThousand < 4096 ? "yes" : "NO");
    std::printf("| %d benches at once, each row its own transaction (%d rows each) | %.0f rows/s | — | — |\n", benches,
                perBench, benches * perBench / manySeconds);
    return 0;
}
