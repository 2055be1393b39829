// Three bots play two complete games on the real server, with a fourth player
// (this test) that only watches: it ends its turns at once, passes in
// auctions, refuses bail, and checks how every game ends.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "bot_table.h"
#include "records.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(BotGame, ThreeBotsPlayTwoGamesToAPalace) {
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    TempDir dir("tolvane_botgame");
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    prepareShortGameFolder(dir, port);

    ChildProcess server(binDir() / "server", dir.path(), "server");
    Watcher watcher(port);
    ASSERT_TRUE(watcher.connected);
    std::vector<std::unique_ptr<ChildProcess>> bots;
    std::set<std::string> botNames;
    for (int b = 0; b < 3; ++b) {
        // One at a time: a bot picks its character by the names it sees, so it
        // must see the previous bot's choice.
        bots.push_back(std::make_unique<ChildProcess>(binDir() / "bot", dir.path(), "bot" + std::to_string(b)));
        ASSERT_TRUE(watcher.runUntil(
            [&] {
                if (watcher.count != b + 2) return false;
                int defaultNames = 0;
                for (int i = 0; i < watcher.count; ++i) {
                    const auto name = watcher.players[i].nameView();
                    if (name.empty()) return false;  // its record is still on the way
                    if (name.starts_with("Player ")) ++defaultNames;
                }
                return defaultNames == 1;  // only the watcher's own
            },
            deadline))
            << "bot " << b << " did not choose a character";
    }
    watcher.client.send(makeMessage(MsgName, {'W', 'a', 't', 'c', 'h', 'e', 'r', 0}));
    watcher.client.send(makeMessage(MsgReady, {1}));
    for (const auto& n : watcher.names())
        if (n != "Player 1") botNames.insert(n);
    ASSERT_EQ(botNames.size(), 3u);

    ASSERT_TRUE(watcher.runUntil([&] { return watcher.ends.size() >= 2; }, deadline))
        << "games started: " << watcher.gamesStarted << ", finished: " << watcher.ends.size();
    for (const GameEnd& end : watcher.ends) {
        EXPECT_EQ(end.palaces, 1) << end.winnerName;
        EXPECT_TRUE(botNames.count(end.winnerName)) << end.winnerName;
    }

    for (auto& b : bots) EXPECT_TRUE(b->stop(SIGTERM, 5s).has_value());

    // Every character file was rewritten with a relation to every other player.
    std::set<std::string> allNames = botNames;
    allNames.insert("Watcher");
    int rewritten = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() / "bots")) {
        const std::string text = readFile(entry.path());
        const std::smatch found = [&] {
            std::smatch m;
            std::regex_search(text, m, std::regex("<character name=\"([^\"]+)\""));
            return m;
        }();
        if (found.empty() || !botNames.count(found[1].str())) continue;
        ++rewritten;
        for (const auto& other : allNames) {
            if (other == found[1].str()) continue;
            EXPECT_NE(text.find("<relation with=\"" + other + "\""), std::string::npos)
                << found[1].str() << " has no relation with " << other << "\n"
                << text;
        }
    }
    EXPECT_EQ(rewritten, 3);

    // Each bot kept a decision log with its ratings and the actions it took.
    for (int n = 0; n < 3; ++n) {
        const std::string log = readFile(dir.path() / ("log" + std::to_string(n) + ".txt"));
        EXPECT_NE(log.find("\n\nAction Ratings:\n"), std::string::npos) << "log" << n;
        EXPECT_TRUE(std::regex_search(log, std::regex("Build [A-Za-z]+: -?[0-9]+\\.[0-9]{6} -> -?[0-9]+\\.[0-9]{6}\n")))
            << "log" << n << ":\n"
            << log;
        EXPECT_NE(log.find("Building\n"), std::string::npos) << "log" << n;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "log3.txt"));
}

// A client that floods the server with junk frames is dropped, and a table
// of real bots then plays a game to its end as if nothing had happened.
TEST(BotGame, AFloodIsDroppedAndTheBotsPlayOn) {
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    TempDir dir("tolvane_flood");
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    prepareShortGameFolder(dir, port);
    dir.write("config.cfg", readFile(dir.path() / "config.cfg") + "FramesPerSecond 200\nFloodSeconds 2\n");
    ChildProcess server(binDir() / "server", dir.path(), "server");

    TestClient flooder;
    ASSERT_TRUE(flooder.connect(port, 10s));
    JunkFlood flood(11);  // seeded: the same frames every run
    while (!flooder.closedByPeer(1ms)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the flooder was never dropped";
        if (flood.writeTo(flooder.connection().fd()) == 0)
            std::this_thread::sleep_for(5ms);  // the server reads no more: its buffers are full
    }

    Watcher watcher(port);
    ASSERT_TRUE(watcher.connected);
    std::vector<std::unique_ptr<ChildProcess>> bots;
    for (int b = 0; b < 3; ++b) {
        bots.push_back(std::make_unique<ChildProcess>(binDir() / "bot", dir.path(), "bot" + std::to_string(b)));
        ASSERT_TRUE(watcher.runUntil([&] { return watcher.count == b + 2; }, deadline));
    }
    watcher.client.send(makeMessage(MsgReady, {1}));
    ASSERT_TRUE(watcher.runUntil([&] { return !watcher.ends.empty(); }, deadline))
        << "games started: " << watcher.gamesStarted;
    EXPECT_EQ(watcher.ends[0].palaces, 1);
    EXPECT_NE(readFile(dir.path() / "server.out").find("flood: "), std::string::npos);
}

TEST(BotProcess, SkipsDeadServersAndQuitsTheLobbyOnTerminate) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    TempDir dir("tolvane_botproc");
    const std::uint16_t port = freePort();
    std::uint16_t deadPort = freePort();
    while (deadPort == port) deadPort = freePort();
    ASSERT_NE(port, 0);
    fs::copy(dataDir() / "bots", dir.path() / "bots");
    dir.write("config.cfg", "Port " + std::to_string(port) + "\nMinPlayers 3\n");
    dir.write("hosts.cfg",
              "127.0.0.1:" + std::to_string(deadPort) + "\nnot-an-address\n127.0.0.1:" + std::to_string(port) + "\n");
    ChildProcess server(binDir() / "server", dir.path(), "server");
    Watcher watcher(port);
    ASSERT_TRUE(watcher.connected);
    ChildProcess bot(binDir() / "bot", dir.path(), "bot");
    // The bot joins through the third entry and takes a character.
    ASSERT_TRUE(watcher.runUntil([&] { return watcher.count == 2 && watcher.players[1].nameView() == "Bartholomew"; },
                                 deadline));
    // Terminated, it says goodbye: the server drops it from the lobby at once
    // instead of waiting for a failed keep-alive.
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(bot.stop(SIGTERM, 5s).has_value());
    ASSERT_TRUE(watcher.runUntil([&] { return watcher.count == 1; }, deadline));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 4s);
    EXPECT_TRUE(fs::exists(dir.path() / "log0.txt"));
}

// A server killed outright and started again on its port: the bot notices at
// once, says so, tries again with growing waits while nobody answers, and
// joins the new server's lobby in the character it played, then plays a
// whole game there.
TEST(BotProcess, ComesBackToARestartedServerAndPlaysOn) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    TempDir dir("tolvane_botback");
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    prepareShortGameFolder(dir, port, 2);
    auto server = std::make_unique<ChildProcess>(binDir() / "server", dir.path(), "server");
    std::string character;
    Watcher first(port);
    ASSERT_TRUE(first.connected);
    ChildProcess bot(binDir() / "bot", dir.path(), "bot", {"--reconnect-minutes", "1"});
    ASSERT_TRUE(first.runUntil(
        [&] {
            if (first.count != 2) return false;
            character = std::string(first.players[1].nameView());
            return !character.empty() && !character.starts_with("Player ");
        },
        deadline));

    ASSERT_TRUE(server->stop(SIGKILL, 5s).has_value());
    server.reset();
    const fs::path out = dir.path() / "bot.out";
    // Nobody answers for a while: the bot says why and keeps trying.
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string text = readFile(out);
            const std::size_t lost = text.find("server closed the connection");
            return lost != std::string::npos && text.find("no answer from 127.0.0.1:", lost) != std::string::npos;
        },
        10s))
        << readFile(out);
    const std::string beforeRestart = readFile(out);
    EXPECT_TRUE(bot.running());

    server = std::make_unique<ChildProcess>(binDir() / "server", dir.path(), "server2");
    Watcher second(port);
    ASSERT_TRUE(second.connected);
    ASSERT_TRUE(second.runUntil(
        [&] { return second.count == 2 && second.players[second.own == 0 ? 1 : 0].nameView() == character; }, deadline))
        << readFile(out);
    second.client.send(makeMessage(MsgReady, {1}));
    ASSERT_TRUE(second.runUntil([&] { return !second.ends.empty(); }, deadline))
        << "games started: " << second.gamesStarted << "\n"
        << readFile(out);
    EXPECT_EQ(second.ends[0].palaces, 1);
    // The bot's own line on the end may come a moment after the watcher's frame.
    EXPECT_TRUE(
        waitUntil([&] { return readFile(out).find("game over", beforeRestart.size()) != std::string::npos; }, 10s))
        << readFile(out);
    const std::string after = readFile(out);
    EXPECT_NE(after.find("connected to 127.0.0.1:" + std::to_string(port), beforeRestart.size()), std::string::npos)
        << after;
    EXPECT_TRUE(bot.running());
}

// A bot started while a game runs is queued: it says it waits for a seat,
// and the server says a connection waits. At the next lobby it is seated
// before anyone else can start the game, and plays the second game to its
// end with the three bots of the first.
TEST(BotGame, ABotStartedDuringAGameIsSeatedInTheNext) {
    TempDir dir("tolvane_latebot");
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    prepareShortGameFolder(dir, port, 3);
    // Free buildings, but enough of them needed that the first game still
    // runs when the late bot arrives, and both games end in a few seconds.
    dir.write("config.cfg", shortGameConfig(port, 3) + "BuildingsNeeded 10\n");
    const auto serverLog = [&] { return dir.read("server.out"); };

    ChildProcess server(binDir() / "server", dir.path(), "server");
    ASSERT_TRUE(waitUntil([&] { return serverLog().find("listening") != std::string::npos; }, 10s)) << serverLog();
    std::vector<std::unique_ptr<ChildProcess>> bots;
    for (int b = 0; b < 3; ++b) {
        // One at a time, so each sees the characters already taken.
        bots.push_back(std::make_unique<ChildProcess>(binDir() / "bot", dir.path(), "bot" + std::to_string(b)));
        ASSERT_TRUE(waitUntil([&] { return occurrences(serverLog(), "name: ") >= b + 1; }, 10s))
            << serverLog() << dir.read("bot" + std::to_string(b) + ".out");
    }
    ASSERT_TRUE(waitUntil([&] { return serverLog().find("game start: 3 players") != std::string::npos; }, 10s))
        << serverLog();

    ChildProcess late(binDir() / "bot", dir.path(), "late");
    ASSERT_TRUE(waitUntil(
        [&] {
            return dir.read("late.out").find("waiting for a seat: a game is running, place 1 in the queue") !=
                   std::string::npos;
        },
        10s))
        << dir.read("late.out") << serverLog();
    {
        // The wait was logged while the first game ran, not after it.
        const std::string log = serverLog();
        const std::size_t queued = log.find("queue: a new connection waits for a seat, number 1");
        ASSERT_NE(queued, std::string::npos) << log;
        EXPECT_LT(queued, log.find("game over")) << log;
        EXPECT_EQ(occurrences(log, "game start: "), 1) << log;
    }

    // Seated at the next lobby, it is among the second game's players, and
    // that game is played to its end.
    const auto secondGameOver = [&] {
        const std::string log = serverLog();
        const std::size_t second = log.find("game start: 4 players: ");
        return second != std::string::npos && log.find("game over", second) != std::string::npos;
    };
    ASSERT_TRUE(waitUntil(secondGameOver, 40s)) << serverLog() << dir.read("late.out");
    const std::string log = serverLog();
    const std::string lateLog = dir.read("late.out");
    const std::size_t chose = lateLog.find("character: ");
    ASSERT_NE(chose, std::string::npos) << lateLog;
    const std::string character = lateLog.substr(chose + 11, lateLog.find('\n', chose) - chose - 11);
    const std::size_t second = log.find("game start: 4 players: ");
    const std::string players = log.substr(second, log.find('\n', second) - second);
    // Seated after the three who stayed, in the fourth slot.
    EXPECT_TRUE(players.ends_with(", " + character)) << "the late bot " << character << " is not last in: " << players;
    // The second game, not a later one: a third may start as soon as it ends.
    EXPECT_EQ(occurrences(log.substr(0, second), "game start: "), 1) << log;
    // The late bot saw its own game through: seated, started, and over.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string text = dir.read("late.out");
            const std::size_t seated = text.find("seated: at slot 3");
            return seated != std::string::npos && text.find("game over", seated) != std::string::npos;
        },
        10s))
        << dir.read("late.out");
    EXPECT_TRUE(late.running());
    EXPECT_TRUE(late.stop(SIGTERM, 5s).has_value());
    for (auto& b : bots) EXPECT_TRUE(b->stop(SIGTERM, 5s).has_value());
}

}  // namespace
}  // namespace tolvane::testing
