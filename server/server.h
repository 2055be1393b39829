// The game server: the slot table, the game-wide fields, the state stack and
// the operations every state shares (sending, broadcasting, keep-alive, slot
// removal). It reaches the network only through ServerHost and Peer and time
// only through Clock, so a whole game can run in-process without real time.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checkpoint.h"
#include "clock.h"
#include "deals.h"
#include "messages.h"
#include "peer.h"
#include "player_slot.h"
#include "random.h"
#include "rejoin_token.h"
#include "rules.h"
#include "server_observer.h"
#include "states.h"

namespace tolvane::server {

inline constexpr std::uint32_t kKeepAliveMs = 5000;
// Connections taken from the listening socket's backlog in one pass (in the
// lobby or into the queue): a burst is cleared in a pass or two, so none
// keeps a player out.
inline constexpr int kAcceptsPerPass = 64;

class Server {
public:
    // `host` and `clock` are held by reference and must outlive the server.
    Server(ServerHost& host, Clock& clock, Mt19937 generator = Mt19937());
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Puts the start-up state on the stack; the first tick runs it.
    void start();
    // Puts back the game of a checkpoint (capture()) in place of the lobby,
    // once start-up has run: the rules, limits, records, turn, deals and
    // generator as they were; every seat is held for limits.rejoinSeconds,
    // without a connection, for its player to come back with its token. False, and nothing changed, for a checkpoint
    // taken outside a game or one whose indices do not fit its seats.
    bool restore(const Checkpoint& checkpoint);
    // update, receive and afterReceive of the state on top.
    void tick();
    // End of each pass of the main loop: drops the slots marked dead.
    void removeDeadPlayers();

    bool dirty() const { return dirty_; }
    void markDirty() { dirty_ = true; }
    void clearDirty() { dirty_ = false; }

    // Who hears of refusals; nullptr (the default) for nobody. The observer
    // is not owned: it must outlive the server or be replaced before it goes.
    void setObserver(ServerObserver* observer) { observer_ = observer; }
    // Where rejoin tokens come from; the system's generator unless replaced
    // (tests and the simulator give a seeded one).
    void setTokenSource(std::unique_ptr<TokenSource> source) { tokens_ = std::move(source); }
    ServerObserver* observer() const { return observer_; }
    // Tells the observer that slot i's message of type `msgType` was refused;
    // Refusal::None (carried out) is not reported.
    void reportRefusal(int i, std::uint8_t msgType, Refusal why);
    // Milliseconds until the next tick has timed work to do (a keep-alive
    // probe; 0 before start-up has run), or nothing when only arriving bytes
    // or connections can move the server on. Lets a driver on a manual clock
    // skip time in which nothing would happen.
    std::optional<std::uint32_t> msUntilDue();
    // Milliseconds until a connection whose frame budget is spent, with
    // bytes waiting in its reader, has a new budget, or nothing when none
    // waits so. The bytes wait in the server, where no arriving input
    // would wake a driver that sleeps until input or msUntilDue().
    std::optional<std::uint32_t> msUntilFramesAllowed();

    void pushState(State& state);
    void popState();
    void changeState(State& state);
    State* top() const { return stack_.empty() ? nullptr : stack_.back(); }
    bool inLobby() const { return top() == &lobby; }
    bool inGame() const { return top() == &play; }
    bool onResultScreen() const { return top() == &result; }

    // Sends to one slot; a failed send marks the slot dead.
    void send(int i, const Message& m);
    void broadcast(const Message& m);
    void broadcastPlayerInfo(int i);
    void broadcastAllPlayerInfo();
    // Probes slot i after 5000 ms of silence; false when that probe failed.
    bool keepAlive(int i);
    void removePlayer(int a);
    // Reads whatever has arrived on slot i into its frame reader.
    void pull(int i) {
        PlayerSlot& s = slots[static_cast<std::size_t>(i)];
        if (s.connection && !s.connection->receive(s.reader)) {
            s.dead = true;
            s.connectionLost = true;
        }
    }
    // Takes slot i's next whole frame whose payload holds what its type
    // needs (common/messages.h), within the frame budget of its connection.
    // A shorter frame is refused (PayloadTooShort) and skipped, and changes
    // nothing: it is not even taken as activity. Beyond
    // limits.framesPerSecond frames in a second, short ones included, it
    // gives none until the second is over (the bytes wait, and the peer
    // reads no more once its buffer is full), and a connection over budget
    // limits.floodSeconds seconds in a row is marked dead.
    bool nextFrame(int i, Message& m) {
        PlayerSlot& s = slots[static_cast<std::size_t>(i)];
        for (;;) {
            bool flooded = false;
            const Taken taken = takeFrame(s.reader, s.budget, m, flooded);
            if (flooded && !s.dead) {
                s.dead = true;
                if (observer_) observer_->droppedForFlooding(i, s.budget.floodedSeconds);
            }
            if (taken != Taken::TooShort) return taken == Taken::Frame;
            reportRefusal(i, m.type(), Refusal::PayloadTooShort);
        }
    }
    void touch(int i);  // slot i was heard from just now

    // ---- Held seats (seat_holding.cpp) ----
    // Gives slot i a fresh rejoin token (MsgRejoinToken); the old one dies.
    void issueToken(int i);
    // Whether dead slot i keeps its seat instead of leaving: its connection
    // failed (it did not quit, flood or run out of turns) during a game, and
    // limits.rejoinSeconds is not 0.
    bool mayHold(int i) const;
    // Holds dead slot i for its player: no connection, MsgSeatHeld to all,
    // its deals ended.
    void holdSeat(int i);
    // Marks the held seats whose time ran out dead, to be removed as leavers.
    void expireHeldSeats();
    // Held seats go when the game they were held in ends.
    void releaseHeldSeats();

    std::uint8_t minPlayers() const { return rules.minPlayers == 0 ? 1 : rules.minPlayers; }
    int maxPlayers() const { return rules.maxPlayers < kMaxPlayers ? rules.maxPlayers : kMaxPlayers; }
    std::uint32_t now() { return clock_.nowMs(); }
    ServerHost& host() { return host_; }
    Clock& clock() const { return clock_; }

    _StateInit init;
    _StateConnect lobby;
    _StatePlay play;
    _StateResult result;

    // Connections that came while a game ran or every seat was taken, in
    // the order they came: each is told its place (MsgQueued) and is seated,
    // first come first served, when the lobby opens.
    //
    // A queued connection may ask to watch the game (MsgWatch): it is sent
    // what every player needs to draw the table, then every frame broadcast
    // to all players, and cannot act. Watching ends when it is seated.
    struct Queued {
        std::unique_ptr<Peer> connection;
        FrameReader reader;
        // What it sent for its seat while it waited (a name, a ready flag),
        // in order: read by the seat as if it had just arrived.
        FrameReader held;
        FrameBudget budget;
        bool watching = false;
        // Set when it quit, went away, flooded or a send to it failed; it
        // leaves the queue at the next serviceQueue or seatQueue.
        std::optional<QueueExit> leaving;
    };
    // Takes waiting connections into the queue, up to limits.queueSize (the
    // rest are closed), reads what queued ones sent, and drops those that
    // quit or went away.
    void serviceQueue(bool gameRunning);
    // Seats queued connections while there are free seats.
    void seatQueue();
    // Connections watching the game now.
    int watchers() const { return watchers_; }
    // Tells every queued connection its place (MsgQueued), from 1.
    void tellQueuePlaces(bool gameRunning);
    std::deque<Queued> queue;

    // Game-wide state.
    std::array<PlayerSlot, kMaxPlayers> slots;
    // Occupied slots: players are slots[0..count-1], the rest are empty. A
    // slot marked dead still counts until removeDeadPlayers runs.
    int count = 0;
    // Whose turn it is; on the result screen, the winner.
    int current = 0;
    // Players still in the game: count when it starts, lowered once for each
    // current player whose connection failed or who was removed (others who
    // leave do not lower it). Below 2 the game ends. Meaningless outside a game.
    int playersLeft = 0;
    Rules rules;
    TableLimits limits;
    Deals deals;
    Mt19937 generator;
    std::uint16_t port = 0;
    bool started = false;  // the start-up state has run
    bool listening = false;
    std::vector<std::string> configProblems;

private:
    enum class Taken { Nothing, Frame, TooShort };
    // The next whole frame in `reader` within `budget` (see nextFrame), or
    // Nothing; a frame too short for its type is TooShort, counted all the
    // same. `flooded` turns true when the connection has now been over its
    // budget limits.floodSeconds seconds in a row.
    Taken takeFrame(FrameReader& reader, FrameBudget& budget, Message& m, bool& flooded) {
        if (limits.framesPerSecond > 0 && budget.framesCounted >= limits.framesPerSecond &&
            !renewBudget(budget, flooded))
            return Taken::Nothing;
        if (!reader.next(m)) return Taken::Nothing;
        ++budget.framesCounted;
        return payloadTooShort(m, Direction::ToServer) ? Taken::TooShort : Taken::Frame;
    }
    // The budget is spent: true when a new one starts now.
    bool renewBudget(FrameBudget& budget, bool& flooded);

    // ---- The queue and its watchers (watchers.cpp) ----
    // Reads and handles every whole frame queued connection `k` sent, within
    // its frame budget; what waits for the seat is bounded as a seat's bytes are.
    void readQueued(std::size_t k);
    Refusal handleQueuedFrame(std::size_t k, const Message& m);
    Refusal startWatching(std::size_t k);
    // MsgRejoin from queued connection `k`: with the token of a held seat it
    // takes that seat back and leaves the queue; any other is refused
    // (Refusal::RejoinRefused) and it waits on as a newcomer.
    Refusal rejoinFromQueue(std::size_t k, const Message& m);
    // The frames a newcomer needs to draw the game as every player sees it:
    // rules, records, whose turn it is and the auction open, if any.
    std::vector<Message> currentGameFrames() const;
    // A frame broadcast to all players goes to every watcher too, except in
    // the lobby, where watchers are not at the table.
    void sendToWatchers(const Message& m);
    // Drops the queued connections that are leaving; true when any did.
    bool dropLeavers();
    void reportQueuedRefusal(std::size_t k, std::uint8_t msgType, Refusal why);

    int watchers_ = 0;

    // Seats slot i's returning player on `connection` and sends it the game
    // as it stands.
    void rejoin(int i, std::unique_ptr<Peer> connection, FrameReader reader);

    ServerHost& host_;
    Clock& clock_;
    ServerObserver* observer_ = nullptr;
    std::unique_ptr<TokenSource> tokens_ = std::make_unique<SystemTokenSource>();
    std::vector<State*> stack_;
    bool dirty_ = false;
};

Message playerInfoFrame(int count, int i, const PlayerRecord& record);
// MsgRejoinToken of zeros: the rejoin just asked for was refused, and the
// connection goes on as a newcomer.
Message rejoinRefusedFrame();
// MsgAuctionClose naming no winner (-1): the auction ended without a sale.
Message auctionUnsoldFrame();
// MsgConspiracyDecide: the decision (1 carried out, 0 called off) and the record.
Message conspiracyDecisionFrame(std::uint8_t decision, const ConspiracyRecord& record);
// A received frame passed on with payload byte k replaced (the sender's index,
// an outcome). Its length and its other bytes stay as they arrived.
Message relayedWith(const Message& received, int k, std::uint8_t value);

}  // namespace tolvane::server
