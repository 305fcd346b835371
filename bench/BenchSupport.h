#pragma once

#include <benchmark/benchmark.h>

// CPU time per second of audio, in percent of one core: the inverse of the
// real-time factor. Reported next to it, never compared with a limit.
inline void reportShareOfCore (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["core_percent"] = benchmark::Counter (audioSecondsPerIteration / 100.0 * (double) state.iterations(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (audioSecondsPerIteration * (double) state.iterations(),
                                                            benchmark::Counter::kIsRate);
}
