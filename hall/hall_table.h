// One table of the hall: the real server logic on a host of its own, fed the
// connections the hall hands it, plus the bots the hall seats there itself,
// which reach the table over in-memory links.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot.h"
#include "clock.h"
#include "hall_config.h"
#include "memory_link.h"
#include "server.h"

namespace tolvane::hall {

// What the tables of a hall count together, for its metrics.
struct Traffic {
    std::uint64_t framesIn = 0;  // frames the tables took, carried out or refused
    std::uint64_t framesOut = 0;
    std::uint64_t refused = 0;
    std::uint64_t gamesFinished = 0;
};

// Counts what a table's server reports into the hall's Traffic.
class TrafficCounter final : public server::ServerObserver {
public:
    explicit TrafficCounter(Traffic& traffic) : traffic_(traffic) {}
    void messageCarriedOut(int, const Message&) override { ++traffic_.framesIn; }
    void requestRefused(int, std::uint8_t, server::Refusal) override { countRefusal(); }
    void queuedRequestRefused(int, std::uint8_t, server::Refusal) override { countRefusal(); }
    void gameOver(int) override { ++traffic_.gamesFinished; }

private:
    void countRefusal() {
        ++traffic_.framesIn;
        ++traffic_.refused;
    }
    Traffic& traffic_;
};

class HallTable;

// The files the hall's bots share, from the characters folder: emoConfig.xml,
// delays.xml and chat.xml (each optional, as for the bot program). Nothing,
// and `problem` set, when one is there but cannot be read or the folder holds
// no bots/ folder.
std::shared_ptr<bot::BotFiles> loadBotFiles(const std::filesystem::path& folder, std::string& problem);

// A connection as a table holds it: the peer it came on, the bytes the hall
// read from it before handing it over (given to the server first), and its
// place in the table's census while it lives.
class TablePeer final : public server::Peer {
public:
    TablePeer(std::unique_ptr<server::Peer> inner, std::vector<std::uint8_t> early, HallTable& table, bool bot);
    ~TablePeer() override;
    TablePeer(const TablePeer&) = delete;
    TablePeer& operator=(const TablePeer&) = delete;

    bool receive(FrameReader& reader) override;
    bool send(const Message& m) override;
    bool bot() const { return bot_; }

private:
    std::unique_ptr<server::Peer> inner_;
    std::vector<std::uint8_t> early_;
    HallTable& table_;
    bool bot_;
};

// The table's outside world: its template's configuration, a listen that
// always succeeds, and the connections the hall handed over, then those of
// its own bots.
class TableHost final : public server::ServerHost {
public:
    TableHost(HallTable& table, GameConfig config);
    ConfigReport readConfig(GameConfig& config) override;
    bool listen(std::uint16_t) override { return true; }
    std::unique_ptr<server::Peer> accept() override;

    void hand(std::unique_ptr<server::Peer> peer) { arriving_.push_back(std::move(peer)); }
    std::size_t arriving() const { return arriving_.size(); }
    sim::MemoryHost& botDoor() { return botDoor_; }

private:
    HallTable& table_;
    GameConfig config_;
    std::deque<std::unique_ptr<server::Peer>> arriving_;
    sim::MemoryHost botDoor_;
};

class HallTable {
public:
    // The port the table's bots name in their in-memory hosts entry.
    static constexpr std::uint16_t kBotDoorPort = 1;

    HallTable(std::string name, const TableTemplate& from, Clock& clock, Traffic& traffic,
              std::shared_ptr<const bot::BotFiles> botFiles, std::filesystem::path characters, std::uint32_t seed);
    ~HallTable();
    HallTable(const HallTable&) = delete;
    HallTable& operator=(const HallTable&) = delete;

    // Runs start-up; observers added before see the first pass.
    void start();
    // One pass: the server's tick and removal of dead slots, then every bot.
    // True when it moved anything (bytes, frames, a state, a seat): what it
    // set going is then the next pass's work.
    bool step();
    // A connection from outside, with what it sent before it chose; with
    // `watch`, it asks to watch the game as soon as the table takes it.
    void hand(std::unique_ptr<server::Peer> peer, std::vector<std::uint8_t> early);
    // Bots to seat, one after another so each sees the names taken before
    // it chooses its character.
    void wantBots(int n) { botsWanted_ += std::max(n, 0); }
    // Bots asked for that have not sat down and named themselves yet.
    bool seatingBots() const { return botsWanted_ > 0 || !lastBotNamed_; }
    void addObserver(server::ServerObserver* o) { fanOut_.add(o); }

    const std::string& name() const { return name_; }
    const TableTemplate& from() const { return template_; }
    const server::Server& server() const { return *server_; }
    server::Server& server() { return *server_; }
    // Players of flesh and blood at the table: connections of theirs (seated,
    // queued, watching or on their way in) and seats held for them.
    int people() const;
    int bots() const { return botPeers_; }
    // Whether a player handed over now would be seated at once.
    bool freeSeat() const;
    // Whether a connection handed over now would find room in the queue.
    bool queueRoom() const;
    std::optional<std::uint32_t> msUntilDue();
    // Clock ms since the table last had people waiting in its lobby for
    // others, or nothing while it does not.
    std::optional<std::uint32_t> lobbyWaitingSince() const { return waitingSince_; }

private:
    friend class TablePeer;
    friend class TableHost;
    struct Seat {
        Seat(sim::MemoryHost& door, Clock& clock, bot::BotSetup setup)
            : transport(door, true), bot(transport, clock, std::move(setup)) {}
        sim::LinkTransport transport;
        bot::Bot bot;
    };
    void addBotIfDue();
    void noteWaiting();

    std::string name_;
    TableTemplate template_;
    // A table shares its thread with every other, so the lobby's pause per
    // pass and a bot's human-like pause would hold all of them up.
    LoopClock clock_;
    Traffic& traffic_;
    std::shared_ptr<const bot::BotFiles> botFiles_;
    std::filesystem::path characters_;
    std::uint32_t seed_;
    // Counted by the peers as they come and go: they outlive nothing here,
    // as the server (which holds them) goes first.
    int humanPeers_ = 0;
    int botPeers_ = 0;
    std::uint64_t peerEvents_ = 0;  // bytes read, ends seen and frames sent by the peers
    int botsWanted_ = 0;
    bool lastBotNamed_ = true;
    std::optional<std::uint32_t> waitingSince_;
    TableHost host_;
    server::ObserverFanOut fanOut_;
    TrafficCounter counter_;
    std::optional<server::Server> server_;
    bot::NullLog nullLog_;
    std::vector<std::unique_ptr<Seat>> seats_;
};

}  // namespace tolvane::hall
