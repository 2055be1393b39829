// A long run of one table: a server and four bots play 2,000 seeded games
// back to back while bots quit or vanish, fresh bots take their seats,
// links are cut under bots that then come back with their rejoin tokens, the
// server restarts mid-game from a checkpoint of its game, and garbage
// arrives on the links. Every game must end within its step limit,
// the table must always start again, and after every step the game's
// invariants hold (GameInvariants: the table, the deals, and a cause for
// every change to a player's holdings).
//
// Garbage here is input that must change nothing in the game: frames of
// types no program uses, in both directions; chat and relay frames with any
// payload; and requests of the current player's kind sent on the link of a
// player whose turn it is not. Besides, some leavers write random bytes (cut
// frames included) just before they vanish, which count as their last words.
//
// Bots notice the end of their link here, as the bot program does: after a
// cut, or when the server closes their connection or restarts, they
// reconnect with backoff on the table's clock and present their token. A
// vanished bot never comes back, so its held seat expires.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "game_invariants.h"
#include "table.h"
#include "test_support.h"

namespace tolvane::sim {
namespace {

namespace fs = std::filesystem;

constexpr int kGames = 2000;
constexpr int kBots = 4;
constexpr std::uint64_t kStepsPerGame = 20000;
// Mischief happens within this many steps of a game's start.
constexpr std::uint64_t kMischiefWindow = 300;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

enum class Mischief {
    Quit,
    Vanish,
    BytesThenVanish,
    Drop,
    Restart,
    UnknownToServer,
    UnknownToBot,
    ChatOrRelay,
    OutOfTurn
};

struct Tally {
    int palaces = 0;
    int playersLeft = 0;
    int stalls = 0;
    int leaves = 0;
    int garbage = 0;
    int drops = 0;     // links cut under a bot that stays
    int restarts = 0;  // servers restarted mid-game from a checkpoint
    std::uint64_t steps = 0;
};

// What happened to held seats, as the server reports it.
struct Sessions {
    int held = 0;
    int rejoined = 0;
    int expired = 0;   // held until the end of the hold, then removed
    int released = 0;  // still held when the game ended
};

// Passes the server's events on to the invariant checker and keeps the
// latest of them, to show what led to a stall.
class EventTrail final : public server::ServerObserver {
public:
    EventTrail(server::ServerObserver& next, const server::Server& server) : next_(next), server_(server) {}
    void requestRefused(int player, std::uint8_t msgType, server::Refusal why) override {
        note("player " + std::to_string(player) + " type " + std::to_string(msgType) +
             " refused: " + std::string(server::refusalName(why)));
        next_.requestRefused(player, msgType, why);
    }
    void messageCarriedOut(int player, const Message& m) override {
        ++carriedOut[m.type()];
        std::string text = "player " + std::to_string(player) + " type " + std::to_string(m.type()) + ":";
        for (int k = 0; k < std::min(m.length(), 5); ++k) text += " " + std::to_string(m.at(k));
        note(text);
        next_.messageCarriedOut(player, m);
    }
    void turnStarted(int player) override {
        note("turn of " + std::to_string(player));
        next_.turnStarted(player);
    }
    void seatHeld(int player, int seconds) override {
        ++sessions.held;
        note("seat " + std::to_string(player) + " held for " + std::to_string(seconds) + " s");
        next_.seatHeld(player, seconds);
    }
    void playerRejoined(int player) override {
        ++sessions.rejoined;
        note("seat " + std::to_string(player) + " rejoined");
        next_.playerRejoined(player);
    }
    void playerLeaving(int player) override {
        const server::PlayerSlot& s = server_.slots[static_cast<std::size_t>(player)];
        if (s.held) ++(s.heldMsLeft(server_.clock().nowMs()) == 0 ? sessions.expired : sessions.released);
        next_.playerLeaving(player);
    }
    void gameResumed() override {
        note("game resumed");
        next_.gameResumed();
    }
    std::string text() const {
        std::string out;
        for (const std::string& line : lines_) out += "\n  " + line;
        return out;
    }

    std::array<std::uint64_t, 256> carriedOut{};  // by message type
    Sessions sessions;

private:
    void note(std::string line) {
        if (lines_.size() == 40) lines_.pop_front();
        lines_.push_back(std::move(line));
    }
    server::ServerObserver& next_;
    const server::Server& server_;
    std::deque<std::string> lines_;
};

class Soak {
public:
    Soak(const TableSetup& setup, std::uint32_t seed) : table_(setup), rng_(seed) {
        table_.server().setObserver(&trail_);
        table_.afterStep = [this](const Table&) { afterStep(); };
    }

    // Two bots wait in the lobby; the last two arrive together, so the game
    // that starts when three are ready starts with all four.
    bool seat() {
        for (int b = 0; b < kBots - 2; ++b)
            if (!table_.join()) return false;
        table_.addBot();
        table_.addBot();
        for (std::uint64_t i = 0; i < Table::kJoinSteps && !table_.server().inGame(); ++i) table_.step();
        return table_.server().inGame() && table_.server().count == kBots;
    }

    // Plays one game with its mischief drawn beforehand.
    GameEnd playGame() {
        plan_.clear();
        const auto maybe = [&](Mischief m, double p) {
            if (std::bernoulli_distribution(p)(rng_))
                plan_.push_back({std::uniform_int_distribution<std::uint64_t>(1, kMischiefWindow)(rng_), m});
        };
        maybe(Mischief::Quit, 0.15);
        maybe(Mischief::Vanish, 0.15);
        maybe(Mischief::BytesThenVanish, 0.05);
        maybe(Mischief::Drop, 0.3);
        maybe(Mischief::Drop, 0.1);
        maybe(Mischief::Restart, 0.1);
        maybe(Mischief::UnknownToServer, 0.3);
        maybe(Mischief::UnknownToBot, 0.3);
        maybe(Mischief::ChatOrRelay, 0.3);
        maybe(Mischief::OutOfTurn, 0.3);
        gameStart_ = table_.steps();
        const GameEnd end = table_.playGame(kStepsPerGame);
        tally.steps += end.steps;
        if (end.ending == Ending::Palace) ++tally.palaces;
        if (end.ending == Ending::PlayersLeft) ++tally.playersLeft;
        if (end.ending == Ending::Stalled) ++tally.stalls;
        return end;
    }

    const testing::GameInvariants& invariants() const { return invariants_; }
    // The server's latest events, oldest first.
    std::string trail() const { return trail_.text(); }
    // Messages the server carried out, by type.
    const std::array<std::uint64_t, 256>& carriedOut() const { return trail_.carriedOut; }
    const Sessions& sessions() const { return trail_.sessions; }
    const Table& table() const { return table_; }
    Tally tally;

private:
    struct Planned {
        std::uint64_t atStep;
        Mischief what;
    };

    void afterStep() {
        invariants_.afterPass();
        const std::uint64_t step = table_.steps() - gameStart_;
        for (const Planned& p : plan_)
            if (p.atStep == step) perform(p.what);
    }

    // A present bot, at random.
    int anyBot() {
        std::vector<int> present;
        for (int n = 0; n < table_.botCount(); ++n)
            if (table_.present(n)) present.push_back(n);
        return present[std::uniform_int_distribution<std::size_t>(0, present.size() - 1)(rng_)];
    }

    std::vector<std::uint8_t> bytes(std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (auto& b : out) b = static_cast<std::uint8_t>(rng_());
        return out;
    }

    // A whole frame of `type` with a payload of random bytes.
    std::vector<std::uint8_t> frame(std::uint8_t type) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 24)(rng_);
        std::vector<std::uint8_t> out{type, static_cast<std::uint8_t>(n)};
        const std::vector<std::uint8_t> payload = bytes(n);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }

    std::uint8_t unknownType() {
        static constexpr std::uint8_t kUnused[] = {4, 7, 18, 19, 33, 64, 99, 127, 128, 200, 255};
        return kUnused[std::uniform_int_distribution<std::size_t>(0, std::size(kUnused) - 1)(rng_)];
    }

    void leave(int bot, Leaving how) {
        table_.leave(bot, how);
        table_.addBot();  // a fresh bot takes the seat
        ++tally.leaves;
    }

    void perform(Mischief what) {
        const int bot = anyBot();
        Link* link = table_.link(bot);
        switch (what) {
            case Mischief::Quit:
                return leave(bot, Leaving::Quit);
            case Mischief::Vanish:
                return leave(bot, Leaving::Vanish);
            case Mischief::BytesThenVanish:
                if (link) link->writeToServer(bytes(std::uniform_int_distribution<std::size_t>(1, 40)(rng_)));
                return leave(bot, Leaving::Vanish);
            case Mischief::Drop:
                tally.drops += table_.cut(bot);
                return;
            case Mischief::Restart:
                tally.restarts += table_.restartServer();
                return;
            default:
                break;
        }
        if (!link) return;
        switch (what) {
            case Mischief::UnknownToServer:
                tally.garbage += link->writeToServer(frame(unknownType()));
                break;
            case Mischief::UnknownToBot:
                tally.garbage += link->writeToBot(frame(unknownType()));
                break;
            case Mischief::ChatOrRelay:
                tally.garbage +=
                    link->writeToServer(frame(std::bernoulli_distribution(0.5)(rng_) ? MsgChat : MsgRelay));
                break;
            case Mischief::OutOfTurn: {
                // On the link of the player whose turn came before, while the
                // turn is not about to pass (the frame is read in the next step).
                const server::Server& s = table_.server();
                if (!s.inGame() || s.count < 3 || s.play.turnOver) break;
                const int slot = (s.current + s.count - 1) % s.count;
                for (int n = 0; n < table_.botCount(); ++n) {
                    const bot::Bot& b = table_.bot(n);
                    if (!table_.present(n) || b.gameModel().playerCount == 0 || b.gameModel().ownIndex != slot ||
                        !table_.link(n))
                        continue;
                    static constexpr std::uint8_t kRequests[] = {
                        MsgBuild,        MsgTrade, MsgAuctionOpen, MsgSteal,          MsgEndTurn,
                        MsgAuctionClose, MsgPeek,  MsgBailOffer,   MsgConspiracyOpen, MsgBuyResources};
                    tally.garbage += table_.link(n)->writeToServer(frame(
                        kRequests[std::uniform_int_distribution<std::size_t>(0, std::size(kRequests) - 1)(rng_)]));
                }
                break;
            }
            default:
                break;
        }
    }

    Table table_;
    testing::GameInvariants invariants_{table_.server()};
    EventTrail trail_{invariants_, table_.server()};
    std::mt19937 rng_;
    std::vector<Planned> plan_;
    std::uint64_t gameStart_ = 0;
};

std::string stateName(const bot::Bot& b) {
    const bot::State* s = b.currentState();
    const std::pair<const bot::State*, const char*> names[] = {
        {&b.stateInit, "init"},     {&b.stateConnect, "connect"},          {&b.stateLobby, "lobby"},
        {&b.statePlay, "play"},     {&b.stateAuctionWait, "auction wait"}, {&b.stateAuctionOffer, "auction offer"},
        {&b.stateBail, "bail"},     {&b.stateBailOffer, "bail offer"},     {&b.stateConspireOffer, "conspire offer"},
        {&b.stateResult, "result"},
    };
    for (const auto& [state, name] : names)
        if (s == state) return name;
    return "none";
}

// Where a stalled table stands: the server's players and deals, and what
// each bot believes.
std::string describe(const Table& table, const GameEnd& end) {
    const server::Server& s = table.server();
    std::string out = "after " + std::to_string(end.steps) + " steps (" + std::to_string(end.elapsedMs) +
                      " ms of game time) the server is " +
                      (s.inLobby()  ? "in the lobby"
                       : s.inGame() ? "in a game"
                                    : "on the result screen") +
                      " with " + std::to_string(s.count) + " players;";
    for (int i = 0; i < s.count; ++i) {
        const PlayerRecord& r = s.slots[static_cast<std::size_t>(i)].record;
        out +=
            " [" + std::to_string(i) + " " + std::string(r.nameView()) + ", cash " + std::to_string(r.cash) + ", res";
        for (auto n : r.res) out += " " + std::to_string(n);
        out += r.ready ? ", ready" : ", not ready";
        if (s.inGame() && i == s.current)
            out += ", current with " + std::to_string(s.slots[static_cast<std::size_t>(i)].actionsLeft) + " actions";
        out += "]";
    }
    const server::Deals& d = s.deals;
    out += "; auctioneer " + std::to_string(d.auction.auctioneer) + ", conspirator " + std::to_string(d.conspirator) +
           ", bail " + (d.bailPending ? std::to_string(d.bailer) + " to " + std::to_string(d.bailJailed) : "none") +
           "; bots:";
    for (int n = 0; n < table.botCount(); ++n) {
        if (!table.present(n)) continue;
        const bot::Bot& b = table.bot(n);
        out += " [index " + std::to_string(b.gameModel().ownIndex) + ", " + stateName(b) + ", sees the turn of " +
               std::to_string(b.gameModel().currentPlayer) + ", " + std::to_string(b.gameModel().actionsLeft) +
               " actions" + (b.gameModel().awaitingReply ? ", awaiting a reply" : "") + "]";
    }
    return out;
}

class SoakTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(testing::dataDir(), dir.path(), fs::copy_options::recursive);
        // Pauses cost no wall time on the table's clock, but steps; without
        // them more games fit in the run.
        const std::string delays = readText(dir.path() / "delays.xml");
        dir.write("delays.xml", std::regex_replace(delays, std::regex(R"((delay|variance)="[0-9]+")"), "$1=\"0\""));
    }
    testing::TempDir dir{"tolvane_soak"};
};

TEST_F(SoakTest, TwoThousandGamesWithLeaversDropsRestartsAndGarbageNeverStall) {
    TableSetup setup;
    setup.folder = dir.path();
    // Three players are needed: a table that loses one player plays on (the
    // fresh bot waits to be let in), one that loses two falls back to the
    // lobby and must start again with the fresh bots.
    setup.config = readText(dir.path() / "config.cfg") + "\nMinPlayers 3\n";
    setup.seed = 2024;
    setup.botsNoticeDrops = true;
    Soak soak(setup, 7);
    ASSERT_TRUE(soak.seat());
    for (int game = 0; game < kGames; ++game) {
        const GameEnd end = soak.playGame();
        ASSERT_EQ(soak.invariants().broken(), "") << "game " << game << ", step " << soak.table().steps();
        ASSERT_NE(end.ending, Ending::Stalled)
            << "game " << game << " stalled: " << describe(soak.table(), end) << "\nlatest events:" << soak.trail();
    }
    const Tally& t = soak.tally;
    const auto& done = soak.carriedOut();
    const Sessions& held = soak.sessions();
    std::printf(
        "soak: %d games (%d Palaces, %d for want of players), %d stalls, %d invariant breaks; %d leavers, "
        "%d drops, %d restarts, %d seats held, %d rejoins, %d expiries, %d released at the end; %d garbage writes; "
        "%llu steps; %llu auctions, %llu bail offers, %llu counter-offers, %llu bail answers; "
        "%llu messages and %llu turns checked\n",
        kGames, t.palaces, t.playersLeft, t.stalls, soak.invariants().broken().empty() ? 0 : 1, t.leaves, t.drops,
        t.restarts, held.held, held.rejoined, held.expired, held.released, t.garbage,
        static_cast<unsigned long long>(t.steps), static_cast<unsigned long long>(done[MsgAuctionOpen]),
        static_cast<unsigned long long>(done[MsgBailOffer]), static_cast<unsigned long long>(done[MsgCounterOffer]),
        static_cast<unsigned long long>(done[MsgBailAnswer]),
        static_cast<unsigned long long>(soak.invariants().messagesChecked()),
        static_cast<unsigned long long>(soak.invariants().turnsChecked()));
    EXPECT_EQ(t.palaces + t.playersLeft, kGames);
    EXPECT_GT(t.leaves, 0);
    EXPECT_GT(t.garbage, 0);
    EXPECT_GT(t.drops, 0);
    EXPECT_GT(t.restarts, 0);
    EXPECT_GT(held.rejoined, 0);
    EXPECT_GT(held.expired, 0);
}

}  // namespace
}  // namespace tolvane::sim
