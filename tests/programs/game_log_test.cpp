// One game of three bots and a watching player on the real server, with no
// terminal attached: every program writes plain, timestamped log lines, none
// with an escape sequence, and together they tell who joined, took which
// name, played which turns, was refused what, won and left.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "bot_table.h"
#include "program_run.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts overlapping matches, because each search resumes one byte after the previous hit: for
// example, "aa" occurs twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Fails on any ESC byte (0x1b), since terminal escape sequences begin with it. Requires at least
// one line and every line in isLogLine's format; SCOPED_TRACE tags each failure with the program's
// name.
void expectPlainLogLines(const std::string& name, const std::string& text) {
    SCOPED_TRACE(name);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    const std::vector<std::string> lines = linesOf(text);
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_TRUE(isLogLine(line)) << line;
}

TEST(GameLog, OneGameWithoutATerminal) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    TempDir dir("tolvane_gamelog");
    const std::uint16_t port = freePort();
    // The bots get their character files, chat and emotion settings, zero delays and the
    // short-game config, so the whole game fits within the 60 s deadline.
    fs::copy(dataDir() / "bots", dir.path() / "bots");
    fs::copy_file(dataDir() / "chat.xml", dir.path() / "chat.xml");
    fs::copy_file(dataDir() / "emoConfig.xml", dir.path() / "emoConfig.xml");
    dir.write("delays.xml", kNoDelays);
    dir.write("config.cfg", shortGameConfig(port));
    const std::string host = "127.0.0.1:" + std::to_string(port);

    ChildProcess server(binDir() / "server", dir.path(), "server");
    // The watcher connects before any bot, so it is Player 1 in slot 0, as the join and name lines
    // checked below expect.
    Watcher watcher(port);
    ASSERT_TRUE(watcher.connected);
    std::vector<std::unique_ptr<ChildProcess>> bots;
    for (int b = 0; b < 3; ++b) {
        // One at a time, so that each sees the names taken before it.
        bots.push_back(std::make_unique<ChildProcess>(binDir() / "bot", dir.path(), "bot" + std::to_string(b),
                                                      std::vector<std::string>{"--host", host}));
        // After bot b joins, the table holds b + 2 players. Exactly one name may still be empty or
        // a default "Player n", and that is the watcher's. For example, with b = 0 there are two
        // seats and the bot must already have taken its character name before the next bot starts.
        ASSERT_TRUE(watcher.runUntil(
            [&] {
                const auto names = watcher.names();
                return watcher.count == b + 2 && std::count_if(names.begin(), names.end(), [](const std::string& n) {
                                                     return n.empty() || n.starts_with("Player ");
                                                 }) == 1;
            },
            deadline));
    }
    // The names form a set; removing the watcher's default name leaves the bots' chosen names for
    // the join, rename and leave checks.
    std::set<std::string> botNames = watcher.names();
    botNames.erase("Player 1");
    // The rename goes before the build request, so the refusal at 676 already names the player
    // Watcher.
    watcher.client.send(makeMessage(MsgName, {'W', 'a', 't', 'c', 'h', 'e', 'r', 0}));
    watcher.client.send(makeMessage(MsgBuild, {0}));  // no building in the lobby
    watcher.client.send(makeMessage(MsgReady, {1}));
    // Only the first recorded game end is used; its winner must appear in every log.
    ASSERT_TRUE(watcher.runUntil([&] { return !watcher.ends.empty(); }, deadline));
    const std::string winner = watcher.ends[0].winnerName;

    for (int b = 0; b < 3; ++b) {
        const std::string name = "bot" + std::to_string(b) + ".out";
        // Each bot must log its game end before SIGTERM, so its "game over" and "quit" lines exist
        // when read below.
        ASSERT_TRUE(waitUntil([&] { return dir.read(name).find(" game over: ") != std::string::npos; }, 10s));
        ASSERT_TRUE(bots[static_cast<std::size_t>(b)]->stop(SIGTERM, 5s).has_value());
    }
    // The server is stopped only after logging three leaves, so every bot's leave line is in its
    // log.
    ASSERT_TRUE(waitUntil([&] { return countOf(dir.read("server.out"), " leave: ") >= 3; }, 10s));
    ASSERT_TRUE(server.stop(SIGTERM, 5s).has_value());

    const std::string log = dir.read("server.out");
    expectPlainLogLines("server", log);
    EXPECT_NE(log.find(" server: server (Tolvane) "), std::string::npos) << log;
    EXPECT_NE(log.find(", configuration ./config.cfg\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" server: listening on port " + std::to_string(port) + "\n"), std::string::npos) << log;
    // Joins are numbered in arrival order: Player p takes slot p - 1.
    for (int p = 1; p <= 4; ++p)
        EXPECT_NE(
            log.find(" join: Player " + std::to_string(p) + " (slot " + std::to_string(p - 1) + ") from 127.0.0.1:"),
            std::string::npos)
            << log;
    EXPECT_NE(log.find(" name: Player 1 (slot 0) is now Watcher\n"), std::string::npos) << log;
    for (const std::string& name : botNames) {
        EXPECT_NE(log.find(" is now " + name + "\n"), std::string::npos) << name;
        EXPECT_NE(log.find(" leave: " + name + " (slot "), std::string::npos) << name;
    }
    EXPECT_NE(log.find(" refused: MsgBuild from Watcher (slot 0): UnexpectedMessage\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" game start: 4 players: Watcher, "), std::string::npos) << log;
    EXPECT_GE(countOf(log, " turn: "), 2u) << log;
    EXPECT_NE(log.find(" game over: won by " + winner + " (slot "), std::string::npos) << log;
    // Signal 15 is the SIGTERM sent above.
    EXPECT_NE(log.find(" stopped by signal 15\n"), std::string::npos) << log;

    for (int b = 0; b < 3; ++b) {
        const std::string botLog = dir.read("bot" + std::to_string(b) + ".out");
        expectPlainLogLines("bot " + std::to_string(b), botLog);
        EXPECT_NE(botLog.find(" connected to " + host + "\n"), std::string::npos) << botLog;
        EXPECT_NE(botLog.find(" character: "), std::string::npos) << botLog;
        EXPECT_NE(botLog.find(" game start: 4 players: Watcher, "), std::string::npos) << botLog;
        EXPECT_NE(botLog.find(" game over: won by " + winner + " (slot "), std::string::npos) << botLog;
        EXPECT_NE(botLog.find(" quit\n"), std::string::npos) << botLog;
    }
}

}  // namespace
}  // namespace tolvane::testing
