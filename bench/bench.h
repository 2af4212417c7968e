// Shared by the benchmark files.
#pragma once

#include <benchmark/benchmark.h>

// Marks a benchmark for the "frame%" column: the CPU time of one iteration as
// a share of the 16.67 ms that one frame of the 60 Hz loop may take. The
// reporter in bench_main.cpp fills it in.
inline void report_frame_share(benchmark::State &state)
{
    state.counters["frame%"] = 0.0;
}
