/*
 * Implements the in-process harness: FakePeer moves bytes between a shared Wire and the server,
 * FakeHost hands over queued wires as connections and feeds its config text to loadConfig, and
 * TestPlayer writes to a wire's inbound bytes and reads the frames the server put in outbound.
 * ServerHarness owns the host, clock, refusal log and server, and each pass ticks the server,
 * advances the clock 100 ms and removes dead players, so tests move time forward in passes. The
 * free helpers pick frames apart for assertions.
 */
#include "server_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tolvane::testing {

using namespace tolvane::server;

// All pending bytes go to the reader at once and the buffer is emptied, so each byte is read only
// once; a vanished wire still delivers what it held before it reports false.
bool FakePeer::receive(FrameReader& reader) {
    reader.append(wire_->inbound);
    wire_->inbound.clear();
    return !wire_->vanished;
}

// A failed send records nothing, so outbound holds only the frames that were delivered.
bool FakePeer::send(const Message& m) {
    if (wire_->failSends || wire_->vanished) return false;
    wire_->outbound.push_back(m);
    return true;
}

ConfigReport FakeHost::readConfig(GameConfig& config) {
    // An empty string means no file: a default report is returned and config is left as it was.
    if (this->config.empty()) return {};
    std::istringstream in(this->config);
    return loadConfig(config, in);
}

bool FakeHost::listen(std::uint16_t port) {
    listenedPort = port;
    return !listenFails;
}

// Wires are accepted one per call, in the order connect() queued them; nullptr when none wait.
std::unique_ptr<Peer> FakeHost::accept() {
    if (waiting.empty()) return nullptr;
    auto wire = waiting.front();
    waiting.pop_front();
    return std::make_unique<FakePeer>(wire);
}

void TestPlayer::send(std::uint8_t type, std::initializer_list<std::uint8_t> payload) {
    sendFrame(makeMessage(type, payload));
}

void TestPlayer::sendFrame(const Message& m) { sendBytes(std::vector<std::uint8_t>(m.data(), m.data() + m.size())); }

void TestPlayer::sendBytes(const std::vector<std::uint8_t>& bytes) {
    wire_->inbound.insert(wire_->inbound.end(), bytes.begin(), bytes.end());
}

// seen_ marks how much of outbound was already returned; with 5 frames and seen_ 3, frames 3 and 4
// are returned and seen_ becomes 5.
std::vector<Message> TestPlayer::take() {
    std::vector<Message> out(wire_->outbound.begin() + static_cast<std::ptrdiff_t>(seen_), wire_->outbound.end());
    seen_ = wire_->outbound.size();
    return out;
}

std::vector<std::uint8_t> TestPlayer::takeTypes() { return typesOf(take()); }

// The observer and token source are set before start(), so start-up already reports to them.
ServerHarness::ServerHarness(const std::string& config, std::uint32_t seed, std::uint32_t clockStart)
    : clock(clockStart), server(host, clock, Mt19937(seed)) {
    host.config = config;
    server.setObserver(&refusals);
    server.setTokenSource(std::make_unique<SeededTokenSource>(seed));
    server.start();
    pass();  // start-up runs in the first tick
}

void ServerHarness::pass() {
    server.tick();
    clock.advance(100);
    server.removeDeadPlayers();
}

void ServerHarness::passes(int n) {
    for (int i = 0; i < n; ++i) pass();
}

TestPlayer& ServerHarness::connect() {
    auto wire = std::make_shared<Wire>();
    host.waiting.push_back(wire);
    // players_ is a deque, so references returned earlier stay valid as more players are added.
    return players_.emplace_back(wire);
}

// Passes run until no connection waits, so any earlier connect() not yet accepted is taken in too.
TestPlayer& ServerHarness::join() {
    TestPlayer& p = connect();
    while (!host.waiting.empty()) pass();
    return p;
}

void ServerHarness::startGame(int n) {
    for (int i = 0; i < n; ++i) join();
    for (int i = 0; i < n; ++i) player(i).send(MsgReady, {1});
    pass();  // the ready flags are read
    pass();  // the start check passes
    // Every player's inbox is cleared, not only those of the n just joined.
    for (auto& p : players_) p.take();
}

void ServerHarness::endTurn() {
    player(server.current).send(MsgEndTurn);
    pass();
    pass();
}

// The counters record how much of each list was returned, so each refusal is returned once.
std::vector<Refusal> ServerHarness::takeRefusals() {
    std::vector<Refusal> out;
    for (std::size_t k = refusalsTaken_; k < refusals.seen.size(); ++k) out.push_back(refusals.seen[k].why);
    refusalsTaken_ = refusals.seen.size();
    // A test may have cleared the queue's list itself.
    queuedRefusalsTaken_ = std::min(queuedRefusalsTaken_, refusals.queuedSeen.size());
    for (std::size_t k = queuedRefusalsTaken_; k < refusals.queuedSeen.size(); ++k)
        out.push_back(refusals.queuedSeen[k].why);
    queuedRefusalsTaken_ = refusals.queuedSeen.size();
    return out;
}

Refusal ServerHarness::takeRefusal() {
    const std::vector<Refusal> taken = takeRefusals();
    if (taken.size() > 1) ADD_FAILURE() << "expected at most one refusal, got " << ::testing::PrintToString(taken);
    // With more than one, the test fails but the latest is still returned.
    return taken.empty() ? Refusal::None : taken.back();
}

PlayerRecord recordOf(const Message& m) { return PlayerRecord::decode(m.payload() + 2); }

std::vector<Message> ofType(const std::vector<Message>& frames, std::uint8_t type) {
    std::vector<Message> out;
    for (const Message& m : frames)
        if (m.type() == type) out.push_back(m);
    return out;
}

std::vector<std::uint8_t> typesOf(const std::vector<Message>& frames) {
    std::vector<std::uint8_t> out;
    for (const Message& m : frames) out.push_back(m.type());
    return out;
}

std::vector<std::uint8_t> payloadOf(const Message& m) {
    return std::vector<std::uint8_t>(m.payload(), m.payload() + m.length());
}

std::string freeConfig(const std::string& extra) {
    return "ChanceWood 100 ChanceStone 0 ChanceClay 0 ChangeIron 0\n"
           "CostGuild 0 0 0 0\nCostMarket 0 0 0 0\nCostManufacture 0 0 0 0\nCostTower 0 0 0 0\n"
           "CostMill 0 0 0 0\nCostWalls 0 0 0 0\nCostPalace 0 0 0 0\n"
           "ActionsPerTurn 20\n" +
           extra;
}

}  // namespace tolvane::testing
