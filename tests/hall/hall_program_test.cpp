// The hall program over loopback: a real bot that knows nothing of halls
// connects, asks for no table, is seated at the first one and plays a game
// to its end beside a bot of the hall's own; the game lands in the state
// file, and the hall's web page tells of the table and then of the game.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <regex>

#include "bot_table.h"
#include "game_store.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(HallProgram, ABotThatChoosesNothingIsSeatedAndPlaysToTheEnd) {
    TempDir dir("tolvane_hall");
    const std::uint16_t port = freePort();
    const std::uint16_t webPort = freePort();
    ASSERT_NE(port, 0);
    ASSERT_NE(webPort, 0);
    prepareShortGameFolder(dir, port);
    dir.write("hall.cfg", "Port " + std::to_string(port) + "\nWebPort " + std::to_string(webPort) +
                              "\nChooseMs 300\nBotsAfterSeconds 1\nCharacters .\nTemplate quick config.cfg 4 2\n");
    ChildProcess checked(binDir() / "hall", dir.path(), "check", {"--config", "hall.cfg", "--check"});
    const std::optional<int> checkStatus = checked.stop(0, 10s);
    ASSERT_TRUE(checkStatus && WIFEXITED(*checkStatus));
    EXPECT_EQ(WEXITSTATUS(*checkStatus), 0) << dir.read("check.out");

    ChildProcess hall(binDir() / "hall", dir.path(), "hall", {"--config", "hall.cfg", "--state", "hall.db"});
    ASSERT_TRUE(waitUntil([&] { return dir.read("hall.out").find("listening") != std::string::npos; }, 10s))
        << dir.read("hall.out");
    ChildProcess bot(binDir() / "bot", dir.path(), "bot");
    httplib::Client web("127.0.0.1", webPort);
    const auto get = [&](const char* path) {
        const httplib::Result r = web.Get(path);
        return r && r->status == 200 ? r->body : std::string();
    };
    // The page's copy of the hall is taken once a second.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string json = get("/hall.json");
            return json.find("\"Table 1\"") != std::string::npos && json.find("\"playing\"") != std::string::npos;
        },
        30s))
        << get("/hall.json");

    std::vector<server::FinishedGame> games;
    ASSERT_TRUE(waitUntil(
        [&] {
            server::GameStore store(dir.path() / "hall.db");
            games = store.finishedGames();
            return !games.empty();
        },
        90s))
        << dir.read("hall.out");
    const std::string log = dir.read("hall.out");
    EXPECT_NE(log.find("opened Table 1 from quick"), std::string::npos) << log;
    EXPECT_NE(log.find("filling Table 1 with bots"), std::string::npos) << log;
    EXPECT_EQ(games[0].table, "Table 1");
    ASSERT_EQ(games[0].players.size(), 2u);
    EXPECT_GE(games[0].winnerSeat, 0);
    EXPECT_TRUE(bot.running());
    // The short games follow each other: one or more have ended by now.
    const std::regex finished("\ntolvane_hall_games_finished_total [1-9][0-9]*\n");
    EXPECT_TRUE(waitUntil([&] { return std::regex_search(get("/metrics"), finished); }, 10s)) << get("/metrics");
    EXPECT_NE(get("/hall.json").find("\"recentGames\":[{"), std::string::npos) << get("/hall.json");
    const std::optional<int> status = hall.stop(SIGTERM, 10s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace tolvane::testing
