// The server's logic driven by up to nine in-memory peers. The first four
// bytes choose the rules; every chunk after them makes one peer connect,
// write a frame or raw bytes, quit or vanish, or lets passes and clock time
// go by. After every pass of the server's loop the game's invariants are
// checked (GameInvariants); a break aborts with its description.
//
// Input layout (tests/fuzz/server_seeds.py writes seeds in it):
//   [0] rule flags: 1 cheap buildings (all free), 2 BuyInCash, 4 SellInCash,
//       8 DestroyAny, 16 every draw is Wood, 32 thieves always caught,
//       64 bail always busts, 128 unlimited steals
//   [1] MinPlayers = [1] & 3, MaxPlayers = 1 + ([1] >> 2) % 9
//   [2] ActionsPerTurn = 1 + [2] % 8, BuildingsNeeded = ([2] >> 3) % 4
//   [3] the server's seed
//   then chunks, each starting with a byte: high nibble the operation, low
//   nibble who: 0..8 the peer of that number, 9..15 the peer seated
//   (who - 9) places after the current player.
//     0 connect, then a pass; a peer that was given a rejoin token
//       (MsgRejoinToken) presents it first (MsgRejoin), as a player coming
//       back after a drop does
//     1 vanish, then a pass        2 MsgQuit and close, then a pass
//     3 advance the clock by [next] x 100 ms, then a pass
//     4 (who + 1) passes           5 [next] % 32 raw bytes, then a pass
//     6..11 a frame, then a pass   12..15 a frame, no pass
//   A frame is [type][length][payload]: a length of 0x80 or more is sent
//   as it is (negative: no payload), otherwise that many bytes follow.
// With FUZZ_SERVER_REPORT set in the environment, each run prints which of
// the lobby, a game, each deal and the result screen it reached, so that a
// seed can be shown to reach what it was written for.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game_invariants.h"
#include "memory_link.h"
#include "server.h"

using namespace tolvane;

namespace {

constexpr int kPeers = 9;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    // Past the end, zeros.
    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

GameConfig configFrom(Input& in) {
    GameConfig config = defaultConfig();
    Rules& r = config.rules;
    const std::uint8_t flags = in.next();
    if (flags & 1)
        for (auto& cost : r.cost) cost.fill(0);
    r.buyInCash = (flags & 2) ? 1 : 0;
    r.sellInCash = (flags & 4) ? 1 : 0;
    r.destroyAny = (flags & 8) ? 1 : 0;
    if (flags & 16) r.chance = {100, 0, 0, 0};
    if (flags & 32) {
        r.bustedChance = 2.0f;
        r.bustedPerGuild = 0;
    }
    r.bailBustChance = (flags & 64) ? 1.0f : 0.0f;
    if (flags & 128) r.stealPerGuild = -1;
    const std::uint8_t players = in.next();
    r.minPlayers = players & 3;
    r.maxPlayers = static_cast<std::uint8_t>(1 + (players >> 2) % 9);
    const std::uint8_t turn = in.next();
    r.actionsPerTurn = static_cast<std::uint8_t>(1 + turn % 8);
    r.buildingsNeeded = static_cast<std::uint8_t>((turn >> 3) % 4);
    return config;
}

struct FuzzPeer {
    std::shared_ptr<sim::Link> link;
    FrameReader fromServer;
    int slot = -1;  // as the server last told it; -1 before and after
    // The last rejoin token the server gave, all zero before any.
    RejoinToken token{};
    bool rejoining = false;  // MsgRejoin sent, no answer yet
};

class Run {
public:
    Run(const GameConfig& config, std::uint32_t seed)
        : host_(config), server_(host_, clock_, Mt19937(seed)), invariants_(server_) {
        server_.setObserver(&invariants_);
        server_.setTokenSource(std::make_unique<server::SeededTokenSource>(seed));
        server_.start();
        pass();
    }

    void pass() {
        server_.tick();
        server_.removeDeadPlayers();
        invariants_.afterPass();
        if (!invariants_.broken().empty()) {
            std::fprintf(stderr, "invariant broken: %s\n", invariants_.broken().c_str());
            std::abort();
        }
        for (FuzzPeer& p : peers_) drain(p);
        reached_.lobby |= server_.inLobby();
        reached_.game |= server_.inGame();
        reached_.auction |= server_.inGame() && server_.deals.auction.auctioneer >= 0;
        reached_.bail |= server_.inGame() && server_.deals.bailPending;
        reached_.conspiracy |= server_.inGame() && server_.deals.conspirator >= 0;
        reached_.result |= server_.onResultScreen();
        reached_.watch |= server_.watchers() > 0;
    }

    void report() const {
        std::printf("reached:%s%s%s%s%s%s%s%s%s; %llu messages, %llu turns checked\n", reached_.lobby ? " lobby" : "",
                    reached_.game ? " game" : "", reached_.auction ? " auction" : "", reached_.bail ? " bail" : "",
                    reached_.conspiracy ? " conspiracy" : "", reached_.result ? " result" : "",
                    reached_.watch ? " watch" : "", reached_.held ? " held" : "", reached_.rejoin ? " rejoin" : "",
                    static_cast<unsigned long long>(invariants_.messagesChecked()),
                    static_cast<unsigned long long>(invariants_.turnsChecked()));
    }

    void step(Input& in) {
        const std::uint8_t op = in.next();
        const int kind = op >> 4;
        const int who = op & 0x0F;
        switch (kind) {
            case 0:
                connect(peers_[static_cast<std::size_t>(who % kPeers)]);
                break;
            case 1:
                if (FuzzPeer* p = pick(who)) p->link->closeByBot();
                break;
            case 2:
                if (FuzzPeer* p = pick(who)) {
                    write(*p, {MsgQuit, 0});
                    p->link->closeByBot();
                }
                break;
            case 3:
                clock_.advance(100u * in.next());
                break;
            case 4:
                for (int k = 0; k < who; ++k) pass();
                break;
            case 5: {
                std::vector<std::uint8_t> bytes(in.next() % 32);
                for (auto& b : bytes) b = in.next();
                if (FuzzPeer* p = pick(who)) write(*p, bytes);
                break;
            }
            default: {
                std::vector<std::uint8_t> frame{in.next(), in.next()};
                if (frame[1] < 0x80)
                    for (int k = 0; k < frame[1]; ++k) frame.push_back(in.next());
                if (FuzzPeer* p = pick(who)) write(*p, frame);
                if (kind >= 12) return;  // more to come in the same pass
                break;
            }
        }
        pass();
    }

private:
    void connect(FuzzPeer& p) {
        if (p.link) p.link->closeByBot();
        p.link = host_.connect(bot::HostEntry{host_.address(), host_.port(), true});
        p.fromServer.clear();
        p.slot = -1;
        p.rejoining = p.token != RejoinToken{};
        if (p.rejoining) {
            std::vector<std::uint8_t> frame{MsgRejoin, kRejoinTokenBytes};
            frame.insert(frame.end(), p.token.begin(), p.token.end());
            write(p, frame);
        }
    }

    // The peer a chunk names, when it is connected.
    FuzzPeer* pick(int who) {
        FuzzPeer* p = nullptr;
        if (who < kPeers) {
            p = &peers_[static_cast<std::size_t>(who)];
        } else if (server_.count > 0) {
            const int slot = (server_.current + who - kPeers) % server_.count;
            for (FuzzPeer& q : peers_)
                if (q.slot == slot) p = &q;
        }
        return p && p->link && p->link->open() ? p : nullptr;
    }

    static void write(FuzzPeer& p, const std::vector<std::uint8_t>& bytes) { p.link->writeToServer(bytes); }

    // Reads what the server sent and keeps the peer's slot and token as the
    // server tells them.
    void drain(FuzzPeer& p) {
        if (!p.link) return;
        p.link->readAsBot(p.fromServer);
        Message m;
        while (p.fromServer.next(m)) {
            if (m.type() == MsgYourIndex && m.length() >= 1) p.slot = m.at(0);
            if (m.type() == MsgSeatHeld) reached_.held = true;
            if (m.type() == MsgRejoinToken && m.length() == kRejoinTokenBytes) {
                std::copy(m.payload(), m.payload() + kRejoinTokenBytes, p.token.begin());
                reached_.rejoin |= p.rejoining && p.token != RejoinToken{};
                p.rejoining = false;
            }
        }
        if (p.link->closedByServer()) p.slot = -1;
    }

    ManualClock clock_;
    sim::MemoryHost host_;
    server::Server server_;
    testing::GameInvariants invariants_;
    std::array<FuzzPeer, kPeers> peers_;
    struct {
        bool lobby = false, game = false, auction = false, bail = false, conspiracy = false, result = false;
        bool watch = false, held = false, rejoin = false;
    } reached_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const GameConfig config = configFrom(in);
    Run run(config, in.next());
    while (!in.done()) run.step(in);
    static const bool report = std::getenv("FUZZ_SERVER_REPORT") != nullptr;
    if (report) run.report();
    return 0;
}
