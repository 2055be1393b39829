// A table of real bots on the real server, seen through a watching player:
// short-game configuration, zero delays, and the Watcher that records the
// table and plays as little as it can.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "records.h"
#include "test_support.h"

namespace tolvane::testing {

using namespace std::chrono_literals;
// Short games: every building is free, so a Palace stands in a few turns.
inline std::string shortGameConfig(std::uint16_t port, int minPlayers = 4) {
    std::string cfg =
        "Port " + std::to_string(port) + "\nMinPlayers " + std::to_string(minPlayers) + "\nBuildingsNeeded 2\n";
    for (const char* key :
         {"CostGuild", "CostMarket", "CostManufacture", "CostTower", "CostMill", "CostWalls", "CostPalace"})
        cfg += std::string(key) + " 0 0 0 0\n";
    return cfg;
}

// Every building but the Guild is out of reach, so the game stays in its
// first turns; nobody is ever caught, so nobody lands in jail. Nobody draws
// Wood, so the lot of an auction is never in the dialog's first field.
inline std::string calmGameConfig(std::uint16_t port) {
    return "Port " + std::to_string(port) +
           "\nChanceWood 0\nMinPlayers 2\nStartCards 3\nCardsPerTurn 2\nCostGuild 0 0 0 0\n"
           "CostMarket 9 9 9 9\nCostManufacture 9 9 9 9\nCostTower 9 9 9 9\nCostMill 9 9 9 9\n"
           "BustedChance 0\nBustedPerGuild 0\nBustedPerTower 0\n";
}

inline constexpr const char* kNoDelays = R"(<delays>
    <decision delay="0" variance="0"/><build delay="0" variance="0"/><buy delay="0" variance="0"/>
    <trade delay="0" variance="0"/><auction delay="0" variance="0"/><auctionOffer delay="0" variance="0"/>
    <steal delay="0" variance="0"/><peek delay="0" variance="0"/><bail delay="0" variance="0"/>
    <conspire delay="0" variance="0"/>
</delays>)";

// The whole text of a file; empty when it cannot be read (yet).
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder in which the server and bots play short games on `port` with no
// delays: the shipped characters, chat lines and emotion settings, and a
// hosts.cfg that names the local server.
inline void prepareShortGameFolder(const TempDir& dir, std::uint16_t port, int minPlayers = 4) {
    std::filesystem::copy(dataDir() / "bots", dir.path() / "bots");
    std::filesystem::copy_file(dataDir() / "chat.xml", dir.path() / "chat.xml");
    std::filesystem::copy_file(dataDir() / "emoConfig.xml", dir.path() / "emoConfig.xml");
    dir.write("delays.xml", kNoDelays);
    dir.write("config.cfg", shortGameConfig(port, minPlayers));
    dir.write("hosts.cfg", "127.0.0.1:" + std::to_string(port) + "\n");
}

// How many times `what` occurs in `text`.
inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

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
            case MsgLobby:
                // Back in the lobby (a table too small to go on): ready again.
                if (readyInLobby) client.send(makeMessage(MsgReady, {1}));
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
    bool readyInLobby = false;
    int chatLines = 0;
};

}  // namespace tolvane::testing
