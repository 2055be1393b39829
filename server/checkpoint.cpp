// Taking a checkpoint of a table and putting one back.
#include "checkpoint.h"

#include <algorithm>

#include "server.h"

namespace tolvane::server {

namespace {

// capture copies a running server's rules, limits, seats, deals and generator into a Checkpoint,
// and during a game also the turn's fields and the ages of its timers. Server::restore checks a
// checkpoint with fits and writes it back into the slots and the play state. Indices read back are
// checked before they are used. Timer starts are kept as ages, so they carry over to a clock with
// another origin. restore accepts only a Game checkpoint on a started server, and it resumes the
// game without entering any state.
bool seatIndex(int i, int count) { return i >= 0 && i < count; }
bool seatOrNone(int i, int count) { return i == -1 || seatIndex(i, count); }

// Indices read back from a file are used to index slots: each must name a
// seat of the checkpoint (or none, where none is allowed).
bool fits(const Checkpoint& c) {
    const int count = static_cast<int>(c.seats.size());
    if (count < 1 || count > kMaxPlayers) return false;
    if (!seatIndex(c.current, count) || c.playersLeft < 0 || c.playersLeft > count) return false;
    const Deals& d = c.deals;
    if (!seatOrNone(d.auction.auctioneer, count) || !seatOrNone(d.conspirator, count)) return false;
    // The conspiracy's initiator and target are checked only while a conspiracy is open, meaning
    // conspirator is 0 or above; the bail parties only while a bail offer is pending.
    if (d.conspirator >= 0 && (!seatOrNone(d.conspiracy.initiator, count) || d.conspiracy.target >= count))
        return false;
    if (d.bailPending && (!seatIndex(d.bailer, count) || !seatIndex(d.bailJailed, count))) return false;
    return true;
}

}  // namespace

Checkpoint capture(const Server& server) {
    Checkpoint c;
    // Game is tested before the result screen; a server in neither counts as the lobby.
    c.state = server.inGame() ? TableState::Game : server.onResultScreen() ? TableState::Result : TableState::Lobby;
    c.rules = server.rules;
    c.limits = server.limits;
    for (int i = 0; i < server.count; ++i) {
        const PlayerSlot& slot = server.slots[static_cast<std::size_t>(i)];
        SeatCheckpoint seat;
        seat.record = slot.record;
        seat.actionFlags = slot.actionFlags;
        seat.actionsLeft = slot.actionsLeft;
        seat.turnsTimedOut = slot.turnsTimedOut;
        seat.leftGame = slot.leftGame;
        seat.rejoinToken.assign(slot.rejoinToken.begin(), slot.rejoinToken.end());
        c.seats.push_back(seat);
    }
    c.current = server.current;
    c.playersLeft = server.playersLeft;
    c.deals = server.deals;
    c.generator = server.generator;
    // The turn's fields are captured only during a game; otherwise they keep their defaults.
    if (server.inGame()) server.play.captureTurn(server, c);
    return c;
}

bool Server::restore(const Checkpoint& c) {
    // A refused checkpoint touches nothing: a lobby or result checkpoint, a server not started, or
    // indices that fits rejects.
    if (!started || c.state != TableState::Game || !fits(c)) return false;
    // Slots up to the old count are reset first, so a checkpoint with fewer seats leaves no old
    // player behind.
    for (int i = 0; i < count; ++i) slots[static_cast<std::size_t>(i)] = PlayerSlot{};
    rules = c.rules;
    limits = c.limits;
    const std::uint32_t t = now();
    count = static_cast<int>(c.seats.size());
    for (int i = 0; i < count; ++i) {
        const SeatCheckpoint& seat = c.seats[static_cast<std::size_t>(i)];
        PlayerSlot& slot = slots[static_cast<std::size_t>(i)];
        slot.record = seat.record;
        slot.actionFlags = seat.actionFlags;
        slot.actionsLeft = seat.actionsLeft;
        slot.turnsTimedOut = seat.turnsTimedOut;
        slot.leftGame = seat.leftGame;
        slot.showedUp = true;
        // Every seat waits for its player, as if its connection had just
        // dropped: it comes back with its token, or leaves when the hold ends.
        if (seat.rejoinToken.size() == slot.rejoinToken.size())
            std::copy(seat.rejoinToken.begin(), seat.rejoinToken.end(), slot.rejoinToken.begin());
        // With rejoinSeconds 60 the hold ends 60000 ms after restore. A token of the wrong size
        // was skipped above, so the slot keeps the token it already held.
        slot.held = true;
        slot.heldUntil = t + limits.rejoinSeconds * 1000u;
        slot.lastActivity = t;
        slot.joinedAt = t;
        slot.budget = FrameBudget{t};
    }
    current = c.current;
    playersLeft = c.playersLeft;
    deals = c.deals;
    generator = c.generator;
    // The game goes on where it stood: no state is entered anew.
    while (!stack_.empty()) stack_.pop_back();
    stack_.push_back(&play);
    play.restoreTurn(*this, c);
    dirty_ = true;
    // The observer hears gameResumed rather than gameStarted, so a GameRecorder keeps the progress
    // it was given through resumeFrom.
    if (observer_) observer_->gameResumed();
    return true;
}

void _StatePlay::captureTurn(const Server& server, Checkpoint& into) const {
    const std::uint32_t t = server.clock().nowMs();
    into.turnOver = turnOver;
    into.lostPlayer = lostPlayer_;
    into.stealsLeft = stealsLeft;
    // Each age is how long before t its clock started: a turn begun at 5000 ms and captured at
    // 9000 ms stores 4000.
    into.turnAgeMs = elapsedMs(turnStartedAt_, t);
    into.auctionAgeMs = elapsedMs(auctionOpenedAt_, t);
    into.bailAgeMs = elapsedMs(bailOfferedAt_, t);
    into.conspiracyAgeMs = elapsedMs(conspiracyOpenedAt_, t);
}

void _StatePlay::restoreTurn(Server& server, const Checkpoint& from) {
    const std::uint32_t t = server.now();
    turnOver = from.turnOver;
    lostPlayer_ = from.lostPlayer;
    stealsLeft = from.stealsLeft;
    // Each start is set back from the new clock's reading by its age, so that turn is again 4000
    // ms old right after restore, whatever the new clock reads.
    turnStartedAt_ = t - from.turnAgeMs;
    auctionOpenedAt_ = t - from.auctionAgeMs;
    bailOfferedAt_ = t - from.bailAgeMs;
    conspiracyOpenedAt_ = t - from.conspiracyAgeMs;
}

}  // namespace tolvane::server
