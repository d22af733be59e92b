// Micro benchmarks of the pure helpers on the transfer's path: encoding a block
// with its checksum, decoding a checksum reply, and trimming the image. Every
// benchmark is repeated and the table after Google Benchmark's own output gives the
// median of the repetitions beside its target.

#include "BenchTable.h"

#include "sim/AdapterSideCodec.h"
#include "update/BlockCodec.h"
#include "update/ImageRegion.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace zenvar;

constexpr std::int32_t kImageSize = 65536;
constexpr std::int32_t kProgramStart = 3072;
constexpr int kBlocks = (kImageSize - kProgramStart) / kBlockBytes;  // 122

// A full image for device type 254: data up to the last byte, none of it 0xFF at
// the end, so that the whole region is sent.
std::vector<std::uint8_t> fullImage()
{
    std::vector<std::uint8_t> image(kImageSize);
    std::mt19937 random{254};
    for (auto& byte : image)
        byte = std::uint8_t(random() % 255);
    image[3068] = 254;
    return image;
}

// Walks the 122 blocks of the image in turn, as the transfer does, rather than
// encoding one block that stays hot in the first-level cache.
void BM_EncodeBlock(benchmark::State& state)
{
    const auto image = fullImage();
    std::string command(kBlockCharacters, '\0');
    int block = 0;
    for (auto _ : state) {
        const std::uint32_t checksum = encodeBlock(image.data() + kProgramStart + block * kBlockBytes, command.data());
        benchmark::DoNotOptimize(checksum);
        benchmark::ClobberMemory();
        if (++block == kBlocks)
            block = 0;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBlockBytes);
}

// The replies to the image's blocks, made by the simulated adapter's own encoder.
void BM_DecodeChecksumReply(benchmark::State& state)
{
    const auto image = fullImage();
    std::vector<std::string> replies;
    for (int block = 0; block < kBlocks; ++block) {
        const std::uint8_t* start = image.data() + kProgramStart + block * kBlockBytes;
        replies.push_back(sim::encodeChecksumReply(sim::checksumOf({start, start + kBlockBytes})));
    }
    int block = 0;
    for (auto _ : state) {
        const char* reply = replies[std::size_t(block)].data();
        benchmark::DoNotOptimize(reply);
        benchmark::DoNotOptimize(decodeChecksumReply(reply));
        if (++block == kBlocks)
            block = 0;
    }
}

// The update's case: the last byte holds data, so nothing is trimmed.
void BM_RegionEndFullImage(benchmark::State& state)
{
    const auto image = fullImage();
    const std::uint8_t* data = image.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(regionEnd(data, kImageSize));
    }
}

// The longest scan there is: everything from the region's start is 0xFF.
void BM_RegionEndBlankRegion(benchmark::State& state)
{
    auto image = fullImage();
    std::fill(image.begin() + kProgramStart, image.end(), 0xFF);
    const std::uint8_t* data = image.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(regionEnd(data, kImageSize));
    }
}

BENCHMARK(BM_EncodeBlock);
BENCHMARK(BM_DecodeChecksumReply);
BENCHMARK(BM_RegionEndFullImage);
BENCHMARK(BM_RegionEndBlankRegion);

// Shows Google Benchmark's usual output for the aggregates only, on standard error,
// and keeps the time of every repetition for the table, which alone goes to standard
// output.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter() : ConsoleReporter(isatty(STDERR_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
        SetOutputStream(&std::cerr);
    }

    // Per benchmark, one value per repetition: wall-clock time, and the process's CPU
    // time, which leaves out the time the thread waited for a busy machine.
    std::map<std::string, std::vector<double>> nanoseconds;
    std::map<std::string, std::vector<double>> cpuNanoseconds;

    void ReportRuns(const std::vector<Run>& reports) override
    {
        std::vector<Run> aggregates;
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Aggregate) {
                aggregates.push_back(run);
            } else if (!run.error_occurred) {
                const double scale = toNanoseconds(run.time_unit);
                nanoseconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime() * scale);
                cpuNanoseconds[run.run_name.function_name].push_back(run.GetAdjustedCPUTime() * scale);
            }
        }
        if (!aggregates.empty())
            ConsoleReporter::ReportRuns(aggregates);
    }

private:
    static double toNanoseconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        case benchmark::kNanosecond: return 1;
        }
        return 1;
    }
};

struct Figure {
    const char* benchmark;
    const char* what;
    double divisor;  // nanoseconds per shown unit
    const char* unit;
    std::optional<double> target;  // in the shown unit
};

const Figure kFigures[] = {
    {"BM_EncodeBlock", "encodeBlock: encode + checksum of one 512-byte block", 1000, "µs", 1.0},
    {"BM_DecodeChecksumReply", "decodeChecksumReply: one 9-character reply", 1, "ns", 50.0},
    {"BM_RegionEndFullImage", "regionEnd: full image (nothing to trim)", 1, "ns", std::nullopt},
    {"BM_RegionEndBlankRegion", "regionEnd: blank region (longest scan, 62,467 bytes)", 1000, "µs", std::nullopt},
};

void printTable(const CollectingReporter& reporter)
{
    bench::Table table(
        {"micro benchmark", "median", "min – max", "median CPU time", "target", "median / target", "holds"});
    for (const Figure& figure : kFigures) {
        auto found = reporter.nanoseconds.find(figure.benchmark);
        if (found == reporter.nanoseconds.end())
            continue;
        auto inUnit = [&](const std::vector<double>& nanoseconds) {
            std::vector<double> shown;
            for (double ns : nanoseconds)
                shown.push_back(ns / figure.divisor);
            return shown;
        };
        const std::vector<double> shown = inUnit(found->second);
        const double median = bench::median(shown);
        const double cpuMedian = bench::median(inUnit(reporter.cpuNanoseconds.at(figure.benchmark)));
        const int decimals = figure.divisor == 1 ? 1 : 3;
        const std::string unit = std::string(" ") + figure.unit;
        table.add({figure.what, bench::fixed(median, decimals) + unit,
                   bench::fixed(bench::minimum(shown), decimals) + " – " + bench::fixed(bench::maximum(shown), decimals) +
                       unit,
                   bench::fixed(cpuMedian, decimals) + unit,
                   figure.target ? "≤ " + bench::fixed(*figure.target, 0) + unit : "—",
                   figure.target ? bench::fixed(median / *figure.target, 3) : "—",
                   figure.target ? (median <= *figure.target ? "yes" : "NO") : "—"});
    }
    std::cout << "\nMicro benchmarks (" << reporter.nanoseconds.begin()->second.size()
              << " repetitions each; time per operation, wall clock unless marked CPU; the target bounds the "
                 "wall-clock median)\n\n";
    table.print(std::cout);
}

}  // namespace

int main(int argc, char** argv)
{
    // Repeated by default, so that the table can give medians; a repetition count
    // on the command line wins.
    std::vector<char*> arguments(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || std::string(argv[i]).starts_with("--benchmark_repetitions");
    std::string defaultRepetitions = "--benchmark_repetitions=5";
    if (!repetitionsGiven)
        arguments.insert(arguments.begin() + 1, defaultRepetitions.data());
    int count = int(arguments.size());

    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!reporter.nanoseconds.empty())
        printTable(reporter);
    return 0;
}
