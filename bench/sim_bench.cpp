// Whole games of four bots on the shipped data, played in memory as the sim
// program plays them: games per second on one core, and with several jobs.
// Instructions per bot decision step and per server frame are counted by
// bench/instructions, under callgrind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "study.h"

using namespace tolvane::sim;

namespace {

// The shipped data folder, or TOLVANE_DATA when set.
const Study& fourBots() {
    static const Study study = [] {
        StudyOptions options;
        const char* data = std::getenv("TOLVANE_DATA");
        options.data = data ? data : TOLVANE_DATA_DIR;
        options.bots = 4;
        return loadStudy(options);
    }();
    return study;
}

// One game per iteration on this thread, each with the next game number.
void FourBotGamesOneCore(benchmark::State& state) {
    const Study& study = fourBots();
    std::uint64_t game = 0;
    std::uint64_t stalls = 0;
    for (auto _ : state) {
        const GameRow row = playStudyGame(study, game++);
        if (row.ending == Ending::Stalled) ++stalls;
        benchmark::DoNotOptimize(row.turns);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(game));
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(game), benchmark::Counter::kIsRate);
    state.counters["stalls"] = static_cast<double>(stalls);
}
BENCHMARK(FourBotGamesOneCore)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Process CPU time of all threads, in seconds.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A run of 256 games per iteration with `jobs` threads, rows handed on in
// game order as the program does, from 1 job up to the core count. games/s
// is wall time; games/cpu-s counts the CPU of every thread, so a run that
// scales has the same games/cpu-s at every job count, and its games/s grows
// by the one-job figure with each job, as long as the cores are free.
void FourBotGamesJobs(benchmark::State& state) {
    const Study& study = fourBots();
    const auto jobs = static_cast<unsigned>(state.range(0));
    constexpr std::uint64_t kGames = 256;
    std::uint64_t played = 0;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        runStudy(study, kGames, {}, jobs, [&](const GameRow& row) { benchmark::DoNotOptimize(row.turns); });
        played += kGames;
    }
    const double cpu = processCpuSeconds() - cpuBefore;
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
    state.counters["games/cpu-s"] = cpu > 0 ? static_cast<double>(played) / cpu : 0.0;
}
BENCHMARK(FourBotGamesJobs)
    ->DenseRange(1, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
