// The client's real window on an Xvfb display at the real hall: the window
// reaches the hall at start and sits at no table; File > "Find a table..."
// offers that hall, lists its tables (none yet) and opens a new table with
// one of the hall's own bots. The window is seated there, renames, plays the
// game to its end pressing "Done" on its turns, and shows the summary; the
// hall keeps the game in its state file under the table's name.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>

#include "bot_table.h"
#include "game_store.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kXvfb = "/usr/bin/Xvfb";

class ClientHallTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& needed : {binDir() / "client_uitest", binDir() / "hall", fs::path(kXvfb)})
            if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
        port = freePort();
        ASSERT_NE(port, 0);
        // Short games of free buildings; nobody is caught stealing, so no
        // bail is ever asked of the window.
        prepareShortGameFolder(dir, port, 2);
        dir.write("config.cfg", dir.read("config.cfg") + "BustedChance 0\nBustedPerGuild 0\nBustedPerTower 0\n");
        // The window's first connection asks for no table: the choosing time
        // outlasts the test, so the hall never seats it unasked.
        dir.write("hall.cfg", "Port " + std::to_string(port) +
                                  "\nWebPort 0\nChooseMs 600000\nBotsAfterSeconds 0\nCharacters .\n"
                                  "Template quick config.cfg 4 2\n");
        dir.write("client/hosts.cfg", "127.0.0.1:" + std::to_string(port) + "\n");
        dir.write("client/hall.scenario", "");
    }

    std::string report() const { return readFile(client / "ui-report.txt"); }
    bool reached(const std::string& stage) const {
        return report().find("stage: " + stage + "\n") != std::string::npos;
    }
    std::string hallLog() const { return dir.read("hall.out"); }

    TempDir dir{"client-hall"};
    const fs::path client = dir.path() / "client";
    std::uint16_t port = 0;
};

TEST_F(ClientHallTest, AWindowFindsATableWithABotAndPlaysItsGameToTheEnd) {
    VirtualDisplay display(dir.path());
    ASSERT_TRUE(display.process) << "no Xvfb display could be started";
    display.use();
    ChildProcess hall(binDir() / "hall", dir.path(), "hall", {"--config", "hall.cfg", "--state", "hall.db"});
    ASSERT_TRUE(waitUntil([&] { return hallLog().find("listening") != std::string::npos; }, 10s)) << hallLog();
    ChildProcess window(binDir() / "client_uitest", client, "client");

    // The window gives up on a stage after 20 s and says so. Its last
    // picture is written after the stage is reported.
    waitUntil([&] { return fs::exists(client / "hall-end.txt") || report().find("timed out: ") != std::string::npos; },
              120s);
    ASSERT_TRUE(fs::exists(client / "hall-end.txt")) << report() << hallLog() << readFile(client / "client.out");

    // The address offered is the hall's, taken from the start-up connection.
    EXPECT_EQ(readFile(client / "hall-address.txt"), "host: 127.0.0.1\nport: " + std::to_string(port) + "\n");
    // The list of an empty hall, then the new table's button for one bot.
    const std::string listed = readFile(client / "find-table.txt");
    EXPECT_NE(listed.find("label: Tables at 127.0.0.1:" + std::to_string(port)), std::string::npos) << listed;
    EXPECT_NE(listed.find("label: No table is open: open a new one.\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("rows: 0\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("button: Join (disabled)\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("button: New table with 3 bots (enabled)\n"), std::string::npos) << listed;
    const std::string chosen = readFile(client / "find-table-chosen.txt");
    EXPECT_NE(chosen.find("button: New table with 1 bot (enabled)\n"), std::string::npos) << chosen;

    // The window played at the hall's table, beside the hall's bot.
    const std::string lobby = readFile(client / "lobby.txt");
    EXPECT_NE(lobby.find("label: Alice\n"), std::string::npos) << lobby;
    const std::string summary = readFile(client / "hall-game-over.txt");
    EXPECT_NE(summary.find("label: Alice (you)\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("button: Play again (enabled)\n"), std::string::npos) << summary;

    // The hall opened one table for the request, and kept its game.
    const std::string log = hallLog();
    EXPECT_NE(log.find("opened Table 1 from quick\n"), std::string::npos) << log;
    EXPECT_EQ(occurrences(log, "opened "), 1) << log;
    std::vector<server::FinishedGame> games;
    ASSERT_TRUE(waitUntil(
        [&] {
            games = server::GameStore(dir.path() / "hall.db").finishedGames();
            return !games.empty();
        },
        10s))
        << log;
    ASSERT_EQ(games.size(), 1u) << log;
    const server::FinishedGame& game = games[0];
    EXPECT_EQ(game.table, "Table 1");
    EXPECT_EQ(game.ending, "palace");
    ASSERT_EQ(game.players.size(), 2u);
    // Alice and the hall's bot, whom the lobby showed beside her.
    const bool aliceFirst = game.players[0].name == "Alice";
    EXPECT_TRUE(aliceFirst || game.players[1].name == "Alice");
    const std::string botName = game.players[aliceFirst ? 1 : 0].name;
    EXPECT_NE(lobby.find("label: " + botName + "\n"), std::string::npos) << lobby;
    ASSERT_GE(game.winnerSeat, 0);
    // The summary names the winner the hall recorded.
    const std::string headline = game.winner == "Alice" ? "You have won the game" : game.winner + " has won the game";
    EXPECT_NE(summary.find("label: " + headline + "\n"), std::string::npos) << summary;

    // Both programs end cleanly when asked to.
    const std::optional<int> windowStatus = window.stop(SIGTERM, 10s);
    ASSERT_TRUE(windowStatus && WIFEXITED(*windowStatus));
    EXPECT_EQ(WEXITSTATUS(*windowStatus), 0);
    const std::optional<int> hallStatus = hall.stop(SIGTERM, 10s);
    ASSERT_TRUE(hallStatus && WIFEXITED(*hallStatus));
    EXPECT_EQ(WEXITSTATUS(*hallStatus), 0);
}

}  // namespace
}  // namespace tolvane::testing
