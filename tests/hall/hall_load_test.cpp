// The load benchmark at a small size (bench/hall_load.cpp): three tables of
// four farm bots on the real hall over loopback, short games, until every
// bot has seen a game end. It checks that the run is whole and that the
// latency file and the summary hold figures that fit together; it sets no
// bound on the times themselves, which belong to the benchmark.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;

// "key value" lines of a latency file; the histogram's "le_us" lines are summed.
std::map<std::string, double> readLatency(const std::filesystem::path& file, double& bucketed) {
    std::map<std::string, double> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key.empty() || key[0] == '#' || key == "type") continue;
        double a = 0, b = 0;
        words >> a;
        if (key == "le_us" && words >> b)
            bucketed += b;
        else
            values[key] = a;
    }
    return values;
}

TEST(HallLoad, ASmallRunPlaysEveryTableToAGameEndAndWritesItsLatency) {
    TempDir dir("tolvane_hall_load_test");
    ChildProcess load(
        binDir() / "hall_load", dir.path(), "load",
        {"--tables", "3", "--short-games", "--until-every-game", "--seconds", "60", "--out", dir.path().string()});
    ASSERT_TRUE(waitUntil([&] { return !load.running(); }, 100s)) << dir.read("load.out");
    const std::optional<int> status = load.stop(SIGTERM, 1s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << dir.read("load.out");

    // The summary: one size, every bot seated and past a game end.
    std::istringstream summary(dir.read("summary.txt"));
    std::string header;
    std::getline(summary, header);
    int tables = 0, bots = 0, seated = 0, sawAGameEnd = 0, games = 0, complete = 0;
    double requests = 0, seconds = 0, p50 = 0, p90 = 0, p99 = 0, max = 0, hallCpu = 0, farmCpu = 0, idleRss = 0,
           loadedRss = 0;
    summary >> tables >> bots >> seated >> sawAGameEnd >> games >> requests >> seconds >> p50 >> p90 >> p99 >> max >>
        hallCpu >> farmCpu >> idleRss >> loadedRss >> complete;
    ASSERT_TRUE(summary) << dir.read("summary.txt");
    EXPECT_EQ(tables, 3);
    EXPECT_EQ(bots, 12);
    EXPECT_EQ(seated, 12);
    EXPECT_EQ(sawAGameEnd, 12);
    EXPECT_GE(games, 3);  // a game at each table at least
    EXPECT_EQ(complete, 1);
    EXPECT_GT(idleRss, 1000);  // KiB: a running program
    EXPECT_GE(loadedRss, idleRss * 0.9);

    // The latency file: samples, ordered quantiles, every sample in the histogram.
    double bucketed = 0;
    std::map<std::string, double> latency = readLatency(dir.path() / "latency_3.txt", bucketed);
    ASSERT_GT(latency["samples"], 12) << dir.read("latency_3.txt");
    EXPECT_EQ(latency["samples"], requests);
    EXPECT_EQ(bucketed, latency["samples"]);
    EXPECT_LE(latency["p50_us"], latency["p90_us"]);
    EXPECT_LE(latency["p90_us"], latency["p99_us"]);
    EXPECT_LE(latency["p99_us"], latency["max_us"]);
    EXPECT_LE(latency["mean_us"], latency["max_us"]);
    EXPECT_GT(latency["max_us"], 0);
    // No answer outlasts the whole run (a request sent while the bots were
    // being seated may be answered within the timed part).
    EXPECT_LE(latency["max_us"], 100e6);
    EXPECT_GT(seconds, 0);
    EXPECT_NEAR(p99, latency["p99_us"] / 1000.0, 0.01);
}

}  // namespace
}  // namespace tolvane::testing
