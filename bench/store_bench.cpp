// What the state file costs the server: one checkpoint written after a turn,
// in time and in bytes handed to the file system (the database pages and the
// rollback journal), for tables of two to eight seats. The file lives in the
// folder named by TMPDIR (/tmp by default): run it on the disk the server
// uses, since a synced commit costs what that disk's flush costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_store.h"

using namespace tolvane;
using namespace tolvane::server;
namespace fs = std::filesystem;

namespace {

// Bytes this process has handed to write() so far (Linux's /proc/self/io).
long long bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

Checkpoint tableOf(int seats) {
    Checkpoint c;
    c.state = TableState::Game;
    c.rules = defaultConfig().rules;
    c.seats.resize(static_cast<std::size_t>(seats));
    for (int i = 0; i < seats; ++i) {
        SeatCheckpoint& s = c.seats[static_cast<std::size_t>(i)];
        s.record.setName("Player " + std::to_string(i + 1));
        s.record.res = {3, 2, 1, 0};
        s.rejoinToken.assign(16, static_cast<std::uint8_t>(i));
    }
    c.deals.auction.auctioneer = 0;
    c.deals.auction.offers[1] = {1, 1, 0, 0};
    c.generator = Mt19937(5u);
    return c;
}

void CheckpointPerTurn(benchmark::State& state) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path file =
        fs::path(tmp != nullptr ? tmp : "/tmp") / ("tolvane-bench-" + std::to_string(getpid()) + ".db");
    fs::remove(file);
    {
        GameStore store(file);
        Checkpoint c = tableOf(static_cast<int>(state.range(0)));
        GameProgress progress{0, 0};
        const long long before = bytesWritten();
        for (auto _ : state) {
            ++progress.turns;
            c.generator.next();
            store.saveCheckpoint(c, progress);
        }
        const auto n = static_cast<double>(state.iterations());
        state.counters["written_bytes"] = static_cast<double>(bytesWritten() - before) / n;
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
    fs::remove(file);
}
BENCHMARK(CheckpointPerTurn)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
