// Drives the server's game logic in-process: fake peers that record every
// frame the server sends, a fake host that hands them over as connections, a
// manual clock and a seeded generator. No sockets and no real time.
#pragma once

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "server.h"

namespace tolvane::server {

// Readable names in assertion messages.
inline void PrintTo(Refusal why, std::ostream* os) { *os << refusalName(why); }
inline void PrintTo(StealResult r, std::ostream* os) { *os << "StealResult " << static_cast<int>(r); }
inline void PrintTo(BailResult r, std::ostream* os) { *os << "BailResult " << static_cast<int>(r); }

}  // namespace tolvane::server

namespace tolvane::testing {

using namespace tolvane::server;

// One player's side of a fake connection.
struct Wire {
    std::vector<std::uint8_t> inbound;  // sent by the player, not yet read by the server
    std::vector<Message> outbound;      // every frame the server sent, in order
    bool vanished = false;              // the player closed the connection
    bool failSends = false;             // sends to the player fail
    bool closedByServer = false;        // the server dropped the connection
};

class FakePeer final : public Peer {
public:
    explicit FakePeer(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
    ~FakePeer() override { wire_->closedByServer = true; }
    bool receive(FrameReader& reader) override;
    bool send(const Message& m) override;

private:
    std::shared_ptr<Wire> wire_;
};

class FakeHost final : public ServerHost {
public:
    ConfigReport readConfig(GameConfig& config) override;
    bool listen(std::uint16_t port) override;
    std::unique_ptr<Peer> accept() override;

    std::string config;  // contents of config.cfg; empty means no file
    std::deque<std::shared_ptr<Wire>> waiting;
    int listenedPort = -1;
    bool listenFails = false;
};

struct RefusalSeen {
    int player;
    std::uint8_t msgType;
    Refusal why;
    bool operator==(const RefusalSeen&) const = default;
};

struct QueueLeft {
    int place;
    bool watched;
    QueueExit why;
    bool operator==(const QueueLeft&) const = default;
};

// Every refusal the server reported, in order, and what became of the queue.
class RefusalLog final : public ServerObserver {
public:
    void requestRefused(int player, std::uint8_t msgType, Refusal why) override {
        seen.push_back({player, msgType, why});
    }
    void queuedRequestRefused(int place, std::uint8_t msgType, Refusal why) override {
        queuedSeen.push_back({place, msgType, why});
    }
    void leftQueue(int place, bool watched, QueueExit why) override { left.push_back({place, watched, why}); }
    std::vector<RefusalSeen> seen;
    std::vector<RefusalSeen> queuedSeen;  // `player` is the place in the queue
    std::vector<QueueLeft> left;
};

class TestPlayer {
public:
    explicit TestPlayer(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
    void send(std::uint8_t type, std::initializer_list<std::uint8_t> payload = {});
    void sendFrame(const Message& m);
    void sendBytes(const std::vector<std::uint8_t>& bytes);
    // Frames received since the last take(), oldest first.
    std::vector<Message> take();
    std::vector<std::uint8_t> takeTypes();
    Wire& wire() { return *wire_; }

private:
    std::shared_ptr<Wire> wire_;
    std::size_t seen_ = 0;
};

class ServerHarness {
public:
    explicit ServerHarness(const std::string& config = "", std::uint32_t seed = 1, std::uint32_t clockStart = 1000);

    // One pass of the main loop: tick, the 100 ms sleep, removal of dead slots.
    void pass();
    void passes(int n);
    // A connection waiting to be accepted.
    TestPlayer& connect();
    // Connects and runs passes until the player was taken into the lobby.
    TestPlayer& join();
    // Joins n players, makes them ready and starts the game; clears their inboxes.
    void startGame(int n);
    TestPlayer& player(int i) { return players_[static_cast<std::size_t>(i)]; }
    PlayerRecord& record(int i) { return server.slots[static_cast<std::size_t>(i)].record; }
    // Ends the current player's turn and runs the pass that starts the next.
    void endTurn();
    // Reasons of the refusals reported since the last take, oldest first:
    // the seats' ones, then those of connections in the queue.
    std::vector<Refusal> takeRefusals();
    // The one refusal reported since the last take; Refusal::None when the
    // messages were all carried out. More than one fails the test.
    Refusal takeRefusal();

    FakeHost host;
    ManualClock clock;
    RefusalLog refusals;  // declared before the server, which holds it
    Server server;

private:
    std::deque<TestPlayer> players_;
    std::size_t refusalsTaken_ = 0;
    std::size_t queuedRefusalsTaken_ = 0;
};

// Frame helpers for assertions.
PlayerRecord recordOf(const Message& playerInfo);
std::vector<Message> ofType(const std::vector<Message>& frames, std::uint8_t type);
std::vector<std::uint8_t> typesOf(const std::vector<Message>& frames);
std::vector<std::uint8_t> payloadOf(const Message& m);

// A config with deterministic draws (Wood only), free buildings and many actions.
std::string freeConfig(const std::string& extra = "");

}  // namespace tolvane::testing
