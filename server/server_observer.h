// What the server tells whoever watches it: refusals, which leave no trace on
// the wire, the game messages it carried out and the start of every turn, so
// every change to the game can be traced to its cause, and who joins, leaves
// and wins. Tests record them; the operators' log writes them out; the
// simulator counts actions by them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol.h"
#include "refusal.h"

namespace tolvane::server {

// What a table's clock may end.
enum class Clocked { Turn, Auction, Bail, Conspiracy };

// Why a connection left the queue without taking a seat.
enum class QueueExit { Quit, ConnectionLost, Flooded, Rejoined };

class ServerObserver {
public:
    virtual ~ServerObserver() = default;
    // A message of type `msgType` from slot `player` (its index at the time;
    // -1 for a connection waiting in the queue) was not carried out, for the reason `why` (never Refusal::None).
    virtual void requestRefused(int /*player*/, std::uint8_t /*msgType*/, Refusal /*why*/) {}
    // A message from slot `player` during a game was carried out (a trade
    // that the bank refused is a refusal above, though it cost the action).
    // `m` is the message as received; the game has already changed.
    virtual void messageCarriedOut(int /*player*/, const Message& /*m*/) {}
    // The turn of slot `player` began: its draws are made and its actions
    // counted, and no message of the turn has been handled yet.
    virtual void turnStarted(int /*player*/) {}

    // ---- Who sits at the table and how games begin and end, for the
    // operators' log. `player` is a slot index at the time of the call.
    // A new connection took slot `player`, under its default name.
    virtual void playerJoined(int /*player*/) {}
    // Slot `player` takes the name `name` (as received); its record still
    // holds the old one.
    virtual void playerRenamed(int /*player*/, std::string_view /*name*/) {}
    // Slot `player` is about to be dropped (the player quit, or its connection
    // failed); its record is still there. The last slot may move into it next.
    virtual void playerLeaving(int /*player*/) {}
    // The lobby opened: after start-up, after a game that lost too many
    // players, or when the players are sent back to it.
    virtual void lobbyOpened() {}
    // A game begins with the players seated now; its first turn follows.
    virtual void gameStarted() {}
    // A game was taken back from a checkpoint (Server::restore) and goes on
    // from there; its seats wait for their players.
    virtual void gameResumed() {}
    // A clock ran out: slot `player`'s turn (its `inARow`-th in a row), or the
    // deal it opened. The turn or the deal ends as the clock's rule says.
    virtual void clockRanOut(int /*player*/, Clocked /*what*/, int /*inARow*/) {}
    // Slot `player` sent more than its frame budget for `seconds` seconds in
    // a row; it is dropped at the end of the pass.
    virtual void droppedForFlooding(int /*player*/, int /*seconds*/) {}
    // The table is full and a newcomer waits: slot `player`, which never
    // named itself nor got ready within the lobby limit, gives up its seat
    // (it is dropped at the end of the pass).
    virtual void seatReclaimed(int /*player*/) {}
    // A connection came while no seat could be given and waits at `place`
    // (1: the next) in the queue for a seat, or was closed (`place` 0: the
    // queue is full).
    virtual void queued(int /*place*/) {}
    // A message of type `msgType` from the connection at `place` in the
    // queue was not carried out, for the reason `why` (never Refusal::None).
    virtual void queuedRequestRefused(int /*place*/, std::uint8_t /*msgType*/, Refusal /*why*/) {}
    // The connection at `place` in the queue began to watch the game;
    // `watchers` watch now, it included.
    virtual void watchStarted(int /*place*/, int /*watchers*/) {}
    // The connection at `place` left the queue without a seat, for the
    // reason `why`; `watched` when it was watching.
    virtual void leftQueue(int /*place*/, bool /*watched*/, QueueExit /*why*/) {}
    // Slot `player`'s connection dropped during a game and its seat is held
    // for `seconds` seconds.
    virtual void seatHeld(int /*player*/, int /*seconds*/) {}
    // The player of held slot `player` came back on a new connection.
    virtual void playerRejoined(int /*player*/) {}
    // The game is over and slot `winner` won; the result screen follows.
    virtual void gameOver(int /*winner*/) {}
};

// Passes every event to each of several observers, in order. An event
// added to ServerObserver is forwarded here too.
class ObserverFanOut final : public ServerObserver {
public:
    void add(ServerObserver* o) { observers_.push_back(o); }

    void requestRefused(int p, std::uint8_t t, Refusal why) override {
        each(&ServerObserver::requestRefused, p, t, why);
    }
    void messageCarriedOut(int p, const Message& m) override { each(&ServerObserver::messageCarriedOut, p, m); }
    void turnStarted(int p) override { each(&ServerObserver::turnStarted, p); }
    void playerJoined(int p) override { each(&ServerObserver::playerJoined, p); }
    void playerRenamed(int p, std::string_view name) override { each(&ServerObserver::playerRenamed, p, name); }
    void playerLeaving(int p) override { each(&ServerObserver::playerLeaving, p); }
    void lobbyOpened() override { each(&ServerObserver::lobbyOpened); }
    void gameStarted() override { each(&ServerObserver::gameStarted); }
    void gameResumed() override { each(&ServerObserver::gameResumed); }
    void clockRanOut(int p, Clocked what, int n) override { each(&ServerObserver::clockRanOut, p, what, n); }
    void droppedForFlooding(int p, int seconds) override { each(&ServerObserver::droppedForFlooding, p, seconds); }
    void seatReclaimed(int p) override { each(&ServerObserver::seatReclaimed, p); }
    void queued(int place) override { each(&ServerObserver::queued, place); }
    void queuedRequestRefused(int place, std::uint8_t t, Refusal why) override {
        each(&ServerObserver::queuedRequestRefused, place, t, why);
    }
    void watchStarted(int place, int watchers) override { each(&ServerObserver::watchStarted, place, watchers); }
    void leftQueue(int place, bool watched, QueueExit why) override {
        each(&ServerObserver::leftQueue, place, watched, why);
    }
    void seatHeld(int p, int seconds) override { each(&ServerObserver::seatHeld, p, seconds); }
    void playerRejoined(int p) override { each(&ServerObserver::playerRejoined, p); }
    void gameOver(int winner) override { each(&ServerObserver::gameOver, winner); }

private:
    template <typename... Params, typename... Args>
    void each(void (ServerObserver::*event)(Params...), Args&&... args) {
        for (ServerObserver* o : observers_) (o->*event)(args...);
    }
    std::vector<ServerObserver*> observers_;
};

}  // namespace tolvane::server
