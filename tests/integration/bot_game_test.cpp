// Three bots play two complete games on the real server, with a fourth player
// (this test) that only watches: it ends its turns at once, passes in
// auctions, refuses bail, and checks how every game ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "records.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Short games: every building is free, so a Palace stands in a few turns.
std::string shortGameConfig(std::uint16_t port) {
    std::string cfg = "Port " + std::to_string(port) + "\nMinPlayers 4\nBuildingsNeeded 2\n";
    for (const char* key :
         {"CostGuild", "CostMarket", "CostManufacture", "CostTower", "CostMill", "CostWalls", "CostPalace"})
        cfg += std::string(key) + " 0 0 0 0\n";
    return cfg;
}

constexpr const char* kNoDelays = R"(<delays>
    <decision delay="0" variance="0"/><build delay="0" variance="0"/><buy delay="0" variance="0"/>
    <trade delay="0" variance="0"/><auction delay="0" variance="0"/><auctionOffer delay="0" variance="0"/>
    <steal delay="0" variance="0"/><peek delay="0" variance="0"/><bail delay="0" variance="0"/>
    <conspire delay="0" variance="0"/>
</delays>)";

struct GameEnd {
    int winner = -1;
    std::string winnerName;
    int palaces = -1;
};

// The fourth player: records the table and plays as little as it can.
class Watcher {
public:
    explicit Watcher(std::uint16_t port) { connected = client.connect(port, 10s); }

    // Handles one frame; false when none came in time.
    bool step(std::chrono::milliseconds timeout) {
        auto m = client.receive(timeout);
        if (!m) return false;
        switch (m->type()) {
            case MsgYourIndex:
                own = m->at(0);
                break;
            case MsgPlayerInfo: {
                count = m->at(0);
                const int i = m->at(1);
                if (i < kMaxPlayers) players[i] = PlayerRecord::decode(m->payload() + 2);
                if (pendingEnd && i == pendingEnd->winner) {
                    pendingEnd->winnerName = std::string(players[i].nameView());
                    pendingEnd->palaces = players[i].bld[Palace];
                    ends.push_back(*pendingEnd);
                    pendingEnd.reset();
                    client.send(makeMessage(MsgReady, {1}));
                }
                break;
            }
            case MsgActions:
                client.send(makeMessage(MsgEndTurn));
                break;
            case MsgAuctionOpen:
                if (m->signedAt(0) != own)
                    client.send(makeMessage(MsgAuctionBid, {static_cast<std::uint8_t>(-2), 0, 0, 0}));
                break;
            case MsgBailOffer:
                client.send(makeMessage(MsgBailAnswer, {m->at(0)}));
                break;
            case MsgConspiracyOpen:
                client.send(makeMessage(MsgConspiracyDecide, {0}));
                break;
            case MsgChat:
                ++chatLines;
                break;
            case MsgGameStart:
                ++gamesStarted;
                break;
            case MsgGameOver:
                pendingEnd = GameEnd{m->at(0), "", -1};
                break;
            default:
                break;
        }
        return true;
    }

    // Steps until `done` holds or the deadline passes.
    bool runUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step(100ms);
        }
        return true;
    }

    std::set<std::string> names() const {
        std::set<std::string> out;
        for (int i = 0; i < count && i < kMaxPlayers; ++i) out.insert(std::string(players[i].nameView()));
        return out;
    }

    TestClient client;
    bool connected = false;
    int own = -1;
    int count = 0;
    std::array<PlayerRecord, kMaxPlayers> players{};
    std::optional<GameEnd> pendingEnd;
    std::vector<GameEnd> ends;
    int gamesStarted = 0;
    int chatLines = 0;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BotGame, ThreeBotsPlayTwoGamesToAPalace) {
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    TempDir dir("tolvane_botgame");
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    fs::copy(dataDir() / "bots", dir.path() / "bots");
    fs::copy_file(dataDir() / "chat.xml", dir.path() / "chat.xml");
    fs::copy_file(dataDir() / "emoConfig.xml", dir.path() / "emoConfig.xml");
    dir.write("delays.xml", kNoDelays);
    dir.write("config.cfg", shortGameConfig(port));
    dir.write("hosts.cfg", "127.0.0.1:" + std::to_string(port) + "\n");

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

}  // namespace
}  // namespace tolvane::testing
