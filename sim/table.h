// A table: one server and any number of bots in one process and one thread,
// joined by in-memory links and sharing one manual clock. No sockets, no
// sleeps, and no files written (unless character saving is asked for).
//
// One step is one pass of every program's main loop, in a fixed order: the
// server ticks and drops the slots marked dead (as the server's loop does),
// then every bot still at the table ticks, in the order they were added.
// Bytes a bot writes during a step reach the server in the next step; bytes
// the server writes reach the bots in the same step.
//
// Time moves in three ways only: the server's lobby sleeps 100 ms per tick
// and a bot's pause sleeps its drawn delay, both on the shared clock at once
// (so a pause is game time for everybody, and pauses of two bots in one step
// add up instead of overlapping); and after a step in which nothing moved (no
// byte written, no connection opened or closed, no state changed), the clock
// jumps straight to the next moment the server or a bot has timed work
// (a keep-alive probe, the end of a waiting period).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "affect_trace_writer.h"
#include "bot.h"
#include "clock.h"
#include "decision_log.h"
#include "ending.h"
#include "memory_link.h"
#include "server.h"

namespace tolvane::sim {

struct TableSetup {
    // The bots' folder: bots/*.xml, emoConfig.xml, delays.xml, chat.xml and
    // hosts.cfg, which must name `address` and the configured port. It is only
    // read unless `saveCharacters` is set.
    std::filesystem::path folder = ".";
    ConfigSource config;
    std::string address = "127.0.0.1";
    // Seeds the server's generator; bot number n draws its pauses from seed + 1 + n.
    std::uint32_t seed = 1;
    std::uint32_t clockStart = 0;
    // Rewrite the character files after every game and on leaving, as the bot program does.
    bool saveCharacters = false;
    // When set, every bot takes these in place of emoConfig.xml, delays.xml,
    // chat.xml and hosts.cfg (which must then name `address` and the port).
    std::shared_ptr<const bot::BotFiles> files;
    // When set, every bot writes its compact affect trace here
    // (affect_trace_format.h), games numbered from `traceGame`; not owned, it
    // must outlive the table. Each record names its character, so the bots
    // of a table share one stream.
    std::ostream* trace = nullptr;
    std::uint64_t traceGame = 0;
    // Bots see their link end (a cut, the server closing it or going away)
    // and reconnect on their own, rejoining a held seat with their token.
    // Off, a bot never learns that its link ended.
    bool botsNoticeDrops = false;
};

struct GameEnd {
    Ending ending = Ending::Stalled;
    int winner = -1;  // the winner's server slot at the end; -1 when stalled
    std::string winnerName;
    std::uint64_t steps = 0;      // steps the run took, the last one included
    std::uint32_t elapsedMs = 0;  // game time those steps took
};

// How a bot leaves: saying goodbye as on a termination signal (MsgQuit, then
// the character is saved if saving is on), or vanishing as on a crash.
enum class Leaving { Quit, Vanish };

class Table {
public:
    // Steps a join may take before it is given up.
    static constexpr std::uint64_t kJoinSteps = 1000;

    explicit Table(TableSetup setup);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // A new bot that starts (and connects) in the next step; returns its
    // number, counting from 0 in the order bots were added. Its decisions go
    // to `log` (which must outlive the table), or nowhere. Given a character,
    // it plays that one instead of choosing from the folder; the caller sees
    // that no two bots at the table play the same. A baseline bot draws its
    // random choices from seed + 0x9E3779B9 * (n + 1).
    int addBot(bot::DecisionLog* log = nullptr, std::optional<bot::Character> character = std::nullopt,
               bot::Baseline baseline = bot::Baseline::None);
    // Adds a bot and steps until it has chosen a character and the server has
    // read that name, so the next bot to join sees it taken: bots that share a
    // folder get distinct characters only when they join one by one. False
    // when that did not happen within `stepLimit` steps (for instance a game
    // is running and the server takes no one); the bot stays at the table.
    bool join(std::uint64_t stepLimit = kJoinSteps, bot::DecisionLog* log = nullptr);
    // The bot leaves for good; from the next step on it is no longer ticked.
    void leave(int bot, Leaving how);
    // Bot n's link fails under it (see Link::cut); false when it has no open
    // link. The bot stays at the table and, when it notices drops, comes back.
    bool cut(int bot);
    // The server stops mid-game and starts again on the same host, as after
    // a crash with its checkpoint kept: a fresh server takes a checkpoint
    // of the old one's game (its seats held for their players), every
    // connection of the old one ends, and the observer carries over. False,
    // and nothing done, outside a game.
    bool restartServer();

    // One step (see above). False when nothing can move any more: nothing
    // moved and neither the server nor any bot has timed work ahead.
    bool step();
    // Steps until the server announces the end of a game, at most `stepLimit`
    // steps. Call it again for the next game.
    GameEnd playGame(std::uint64_t stepLimit);

    // Called after every step, the clock already moved on; may read anything.
    std::function<void(const Table&)> afterStep;
    // The tap sees every frame the server sends from now on (see MemoryHost::setTap).
    void tapServerFrames(ServerFrameTap* tap) { host_.setTap(tap); }

    // The same object for the table's whole life, across restarts.
    const server::Server& server() const { return *server_; }
    server::Server& server() { return *server_; }
    const bot::Bot& bot(int n) const { return seats_[static_cast<std::size_t>(n)]->bot; }
    bot::Bot& bot(int n) { return seats_[static_cast<std::size_t>(n)]->bot; }
    int botCount() const { return static_cast<int>(seats_.size()); }
    bool present(int n) const { return seats_[static_cast<std::size_t>(n)]->present; }
    // Bot n's current link (to write garbage on, or inspect), or nullptr when
    // it has none (not connected yet, refused, or gone).
    Link* link(int n) const { return seats_[static_cast<std::size_t>(n)]->transport.link(); }
    const MemoryHost& host() const { return host_; }
    ManualClock& clock() { return clock_; }
    std::uint64_t steps() const { return steps_; }

private:
    // A bot and its end of the link; the bot is destroyed first.
    struct Seat {
        Seat(MemoryHost& host, Clock& clock, bot::BotSetup setup, bool noticeDrops)
            : transport(host, noticeDrops), bot(transport, clock, std::move(setup)) {}
        LinkTransport transport;
        bot::Bot bot;
        bool present = true;
    };

    // Moves the clock to the next timed work; false when there is none.
    bool skipToNextDue();
    void recordEnd();
    // A server built on the table's host and clock, started; `generation`
    // counts restarts, so each server draws tokens of its own.
    void startServer(std::uint32_t generation);

    TableSetup setup_;
    ManualClock clock_;
    MemoryHost host_;
    // Built again in place on a restart, so references to it stay good.
    std::optional<server::Server> server_;
    std::uint32_t restarts_ = 0;
    bot::NullLog nullLog_;
    std::unique_ptr<bot::AffectTraceStream> trace_;  // over setup_.trace, when set
    std::vector<std::unique_ptr<Seat>> seats_;
    std::uint64_t steps_ = 0;
    int endings_ = 0;
    GameEnd lastEnd_;
};

}  // namespace tolvane::sim
