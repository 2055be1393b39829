// The real server killed with SIGKILL in the middle of a game of real bots,
// and started again on the same state file: it resumes the game from its
// last checkpoint, the bots notice the lost server, reconnect and take
// their held seats back with their rejoin tokens, and the game is played on
// to its end and recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "bot_table.h"
#include "game_store.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ServerRestart, AKilledServerResumesItsGameFromTheStateFile) {
    const auto deadline = std::chrono::steady_clock::now() + 100s;
    TempDir dir("tolvane_restart");
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    prepareShortGameFolder(dir, port, 3);
    // Free buildings, but enough of them needed that the game is cut short
    // after a few turns and then played to its end in a few seconds more.
    dir.write("config.cfg", shortGameConfig(port, 3) + "BuildingsNeeded 12\n");
    const fs::path stateFile = dir.path() / "tolvane.db";

    auto server = std::make_unique<ChildProcess>(binDir() / "server", dir.path(), "server");
    ASSERT_TRUE(waitUntil([&] { return dir.read("server.out").find("listening") != std::string::npos; }, deadline));
    std::vector<std::unique_ptr<ChildProcess>> bots;
    for (int b = 0; b < 3; ++b) {
        bots.push_back(std::make_unique<ChildProcess>(binDir() / "bot", dir.path(), "bot" + std::to_string(b)));
        // One at a time, so each sees the characters already taken.
        ASSERT_TRUE(waitUntil([&] { return occurrences(dir.read("server.out"), "name: ") >= b + 1; }, deadline))
            << dir.read("server.out") << dir.read("bot" + std::to_string(b) + ".out");
    }
    ASSERT_TRUE(waitUntil([&] { return occurrences(dir.read("server.out"), "turn: ") >= 4; }, deadline))
        << dir.read("server.out");
    ASSERT_EQ(occurrences(dir.read("server.out"), "game over"), 0) << "the game ended before it could be cut short";
    ASSERT_TRUE(server->stop(SIGKILL, 5s).has_value());

    std::vector<std::string> seated;
    {
        server::GameStore store(stateFile);
        const std::optional<server::SavedGame> saved = store.loadCheckpoint();
        ASSERT_TRUE(saved.has_value()) << "no checkpoint survived the kill";
        EXPECT_EQ(saved->checkpoint.state, server::TableState::Game);
        ASSERT_EQ(saved->checkpoint.seats.size(), 3u);
        // The kill may come between a turn's log line and its checkpoint.
        EXPECT_GE(saved->progress.turns, 3u);
        for (const auto& seat : saved->checkpoint.seats) seated.emplace_back(seat.record.nameView());
        EXPECT_TRUE(store.finishedGames().empty());
    }

    // Every bot comes back to its seat and the game is played to its end.
    ChildProcess again(binDir() / "server", dir.path(), "server-again");
    const auto ended = [&] {
        const std::string log = dir.read("server-again.out");
        const std::size_t resumed = log.find("game resumed");
        return resumed != std::string::npos && log.find("game over", resumed) != std::string::npos;
    };
    ASSERT_TRUE(waitUntil(ended, deadline)) << dir.read("server-again.out") << dir.read("bot0.out");
    const std::string log = dir.read("server-again.out");
    EXPECT_NE(
        log.find("game resumed: from the state file, 3 players: " + seated[0] + ", " + seated[1] + ", " + seated[2]),
        std::string::npos)
        << log;
    EXPECT_EQ(occurrences(log, " is back"), 3) << log;
    ASSERT_TRUE(again.stop(SIGTERM, 5s).has_value());
    for (int b = 0; b < 3; ++b) {
        bots[static_cast<std::size_t>(b)]->stop(SIGTERM, 5s);
        EXPECT_NE(dir.read("bot" + std::to_string(b) + ".out").find("server closed the connection"), std::string::npos);
    }

    server::GameStore store(stateFile);
    EXPECT_FALSE(store.loadCheckpoint().has_value()) << "the finished game left its checkpoint";
    const std::vector<server::FinishedGame> games = store.finishedGames();
    ASSERT_EQ(games.size(), 1u);
    const server::FinishedGame& g = games[0];
    EXPECT_GE(g.progress.turns, 3u);
    EXPECT_GE(g.endedAtMs, g.progress.startedAtMs);
    EXPECT_EQ(g.ending, "palace");
    EXPECT_GE(g.winnerSeat, 0);
    std::vector<std::string> recorded;
    int left = 0;
    for (const server::FinishedPlayer& p : g.players) {
        recorded.push_back(p.name);
        if (p.finish == server::Finish::Left) ++left;
    }
    EXPECT_EQ(left, 0) << "every player came back";
    std::sort(recorded.begin(), recorded.end());
    std::sort(seated.begin(), seated.end());
    EXPECT_EQ(recorded, seated);
}

}  // namespace
}  // namespace tolvane::testing
