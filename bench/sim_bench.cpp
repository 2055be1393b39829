// Whole games of four bots on the shipped data, played in memory as the sim
// program plays them: games per second on one core, and with several jobs.
// Instructions per bot decision step and per server frame are counted by
// bench/instructions, under callgrind.
#include <benchmark/benchmark.h>

#include <cstdlib>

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

// A run of 256 games per iteration with `jobs` threads, rows handed on in
// game order as the program does. Compare games/s with the one-job figure.
void FourBotGamesJobs(benchmark::State& state) {
    const Study& study = fourBots();
    const auto jobs = static_cast<unsigned>(state.range(0));
    constexpr std::uint64_t kGames = 256;
    std::uint64_t played = 0;
    for (auto _ : state) {
        runStudy(study, kGames, {}, jobs, [&](const GameRow& row) { benchmark::DoNotOptimize(row.turns); });
        played += kGames;
    }
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
}
BENCHMARK(FourBotGamesJobs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
