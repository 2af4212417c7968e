// The benchmarks run with the library headless: memory bitmaps, no display.
#include "bench/bench.h"

#include "shell/display.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;

// The console report, with "frame%" worked out from each run's CPU time.
class FrameShareReporter : public benchmark::ConsoleReporter {
public:
    explicit FrameShareReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> shown = runs;
        for (Run &run : shown) {
            auto it = run.counters.find("frame%");
            if (it == run.counters.end())
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "cv") {
                run.counters.erase(it);  // a ratio of times, not a time
                continue;
            }
            const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            it->second = benchmark::Counter(100.0 * seconds / FRAME_SECONDS);
        }
        ConsoleReporter::ReportRuns(shown);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    if (start_headless(32) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FrameShareReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                      : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
