// The slot table, the state stack and the sends every state shares.
#include "server.h"

#include <algorithm>
#include <span>
#include <utility>

#include "frames.h"

namespace tolvane::server {

// The generator is taken by value, and the rules and port start from defaultConfig().
Server::Server(ServerHost& host, Clock& clock, Mt19937 gen) : generator(gen), host_(host), clock_(clock) {
    const GameConfig defaults = defaultConfig();
    rules = defaults.rules;
    port = defaults.port;
}

void Server::start() {
    // Whatever is on the stack gets its exit before start-up is pushed; on an empty stack popState
    // does nothing.
    popState();
    pushState(init);
}

void Server::tick() {
    // top() is read again before each step because update can change state (the result screen's
    // update calls changeState), so receive and afterReceive then run on the new state.
    if (State* s = top()) s->update(*this);
    if (State* s = top()) s->receive(*this);
    if (State* s = top()) s->afterReceive(*this);
}

void Server::pushState(State& state) {
    stack_.push_back(&state);
    dirty_ = true;
    // The observer hears of the new state before enter runs, so its notice comes before any frame
    // enter sends; for the result screen, current is the winner.
    if (observer_) {
        if (&state == &lobby) observer_->lobbyOpened();
        if (&state == &play) observer_->gameStarted();
        if (&state == &result) observer_->gameOver(current);
    }
    state.enter(*this);
}

void Server::popState() {
    if (stack_.empty()) return;
    // exit runs while the state is still on top, so top() and inGame() during exit still name the
    // leaving state.
    stack_.back()->exit(*this);
    stack_.pop_back();
}

void Server::changeState(State& state) {
    popState();
    pushState(state);
}

void Server::send(int i, const Message& m) {
    PlayerSlot& s = slots[static_cast<std::size_t>(i)];
    // Failing with no connection marks the slot dead but not connectionLost, so mayHold will not
    // hold it; a failed send marks both, which can lead to a held seat during a game.
    if (s.held) return;  // nobody to tell until the player is back
    if (!s.connection) {
        s.dead = true;
    } else if (!s.connection->send(m)) {
        s.dead = true;
        s.connectionLost = true;
    }
}

void Server::broadcast(const Message& m) {
    for (int i = 0; i < count; ++i) send(i, m);
    // Watchers get a copy only while at least one is counted.
    if (watchers_ > 0) sendToWatchers(m);
}

Message playerInfoFrame(int count, int i, const PlayerRecord& record) {
    return FrameBuilder(MsgPlayerInfo)
        .byte(static_cast<std::uint8_t>(count))
        .byte(static_cast<std::uint8_t>(i))
        .record(record)
        .message();
}

Message relayedWith(const Message& received, int k, std::uint8_t value) {
    Message m = received;
    // k is written without a bounds check, so callers keep it inside the received payload.
    m.payload()[k] = value;
    return m;
}

void Server::reportRefusal(int i, std::uint8_t msgType, Refusal why) {
    if (observer_ && why != Refusal::None) observer_->requestRefused(i, msgType, why);
}

void Server::broadcastPlayerInfo(int i) {
    broadcast(playerInfoFrame(count, i, slots[static_cast<std::size_t>(i)].record));
}

void Server::broadcastAllPlayerInfo() {
    for (int i = 0; i < count; ++i) broadcastPlayerInfo(i);
}

bool Server::keepAlive(int i) {
    if (i < 0 || i >= count) return true;
    PlayerSlot& s = slots[static_cast<std::size_t>(i)];
    if (s.held) return true;
    const std::uint32_t t = now();
    // Example: lastActivity 1000 and now 6000 gives 5000 ms, so no probe; at 6001 a probe goes out
    // and lastActivity becomes 6001.
    if (elapsedMs(s.lastActivity, t) <= kKeepAliveMs) return true;
    if (!s.connection || !s.connection->send(makeMessage(MsgKeepAlive))) {
        s.dead = true;
        // A missing connection is dead without being lost, so its seat is not held.
        s.connectionLost = s.connection != nullptr;
        return false;
    }
    s.lastActivity = t;
    return true;
}

bool Server::renewBudget(FrameBudget& budget, bool& flooded) {
    const std::uint32_t t = now();
    // Example with framesPerSecond 10 and since 0: the eleventh frame asked for at 400 ms sets
    // overBudget and counts one flooded second; later calls that second return false without
    // counting again. At 1200 ms the budget renews and the run stays at 1, but a renewal at 2000
    // ms or later, or after a second that never went over, resets it to 0.
    const std::uint32_t passed = elapsedMs(budget.since, t);
    if (passed < 1000) {
        // Over budget within a second: counted once for that second.
        if (!budget.overBudget) {
            budget.overBudget = true;
            if (budget.floodedSeconds < kCounterMax) ++budget.floodedSeconds;
            if (limits.floodSeconds > 0 && budget.floodedSeconds >= limits.floodSeconds) flooded = true;
        }
        return false;
    }
    // A second with frames to spare in between ends a run of flooded ones.
    if (!budget.overBudget || passed >= 2000) budget.floodedSeconds = 0;
    budget.overBudget = false;
    budget.since = t;
    budget.framesCounted = 0;
    return true;
}

void Server::serviceQueue(bool gameRunning) {
    // Every waiting connection is taken at once, as in the lobby.
    for (int k = 0; k < kAcceptsPerPass; ++k) {
        std::unique_ptr<Peer> connection = host_.accept();
        if (!connection) break;
        // Past limits.queueSize the connection is dropped at the end of this iteration, closing
        // it, and the observer gets place 0.
        if (queue.size() >= limits.queueSize) {
            if (observer_) observer_->queued(0);
            continue;  // closed
        }
        queue.push_back(Queued{std::move(connection), FrameReader(), FrameReader(), FrameBudget{now()}, false, {}});
        // Places count from 1: the size just after the push.
        const auto place = static_cast<std::uint8_t>(queue.size());
        if (!queue.back().connection->send(FrameBuilder(MsgQueued).byte(place).byte(gameRunning ? 1 : 0))) {
            // A connection that cannot hear its place is not kept or reported.
            queue.pop_back();
            continue;
        }
        if (observer_) observer_->queued(place);
        dirty_ = true;
    }
    for (std::size_t k = 0; k < queue.size(); ++k) readQueued(k);
    if (dropLeavers()) tellQueuePlaces(gameRunning);
}

void Server::tellQueuePlaces(bool gameRunning) {
    std::uint8_t place = 0;
    // Send results are not checked here.
    for (Queued& q : queue) q.connection->send(FrameBuilder(MsgQueued).byte(++place).byte(gameRunning ? 1 : 0));
}

void Server::seatQueue() {
    // Leavers are dropped first so none of them is seated.
    bool moved = dropLeavers();
    while (!queue.empty() && count < maxPlayers()) {
        Queued next = std::move(queue.front());
        queue.pop_front();
        if (next.watching) --watchers_;
        // addPlayer is expected to fill slot count-1, which the next lines rely on.
        lobby.addPlayer(*this, std::move(next.connection));
        // What it sent for its seat comes first, then what it has not been read for.
        FrameReader& reader = slots[static_cast<std::size_t>(count - 1)].reader;
        reader = std::move(next.held);
        reader.append(next.reader.unread());
        moved = true;
    }
    // Places are retold with gameRunning false.
    if (moved) tellQueuePlaces(false);
}

void Server::touch(int i) {
    slots[static_cast<std::size_t>(i)].lastActivity = now();
    dirty_ = true;
}

void Server::removePlayer(int a) {
    if (a < 0 || a >= count) return;
    if (observer_) observer_->playerLeaving(a);
    const int last = count - 1;
    // The game is told before count changes, with both indices, since the last slot is about to
    // take index a.
    if (inGame()) play.slotRemoved(*this, a, last);
    --count;
    // The removed player's connection is closed with its slot.
    if (a != last) slots[static_cast<std::size_t>(a)] = std::move(slots[static_cast<std::size_t>(last)]);
    slots[static_cast<std::size_t>(last)] = PlayerSlot{};
    if (a == last) return;  // nobody moved
    send(a, FrameBuilder(MsgYourIndex).byte(static_cast<std::uint8_t>(a)));
    broadcastPlayerInfo(a);
}

void Server::removeDeadPlayers() {
    // Called on every pass of the main loop; nearly always nobody died.
    const auto occupied = std::span(slots).first(static_cast<std::size_t>(count));
    if (std::none_of(occupied.begin(), occupied.end(), [](const PlayerSlot& s) { return s.dead; })) return;
    bool removed = false;
    // A held slot is no longer dead, so the index moves on; after a removal the same index is
    // checked again.
    for (int i = 0; i < count;) {
        if (mayHold(i)) {
            holdSeat(i);
            ++i;
            continue;
        }
        if (slots[static_cast<std::size_t>(i)].dead) {
            removePlayer(i);
            removed = true;
            continue;  // look again at the slot that moved in
        }
        ++i;
    }
    // Holding seats alone never sends the table back to the lobby.
    if (!removed) return;
    if (count < minPlayers()) {
        changeState(lobby);
        broadcast(makeMessage(MsgLobby));
    }
    broadcastAllPlayerInfo();
    dirty_ = true;
}

// ---- For drivers on a manual clock ----

std::optional<std::uint32_t> Server::msUntilDue() {
    // Nothing is due with no state on the stack.
    if (top() == nullptr) return std::nullopt;
    if (!started) return 0;
    const std::uint32_t t = now();
    std::optional<std::uint32_t> due;
    // Mirrors keepAlive(): a probe goes out once the silence exceeds kKeepAliveMs.
    const auto probe = [&](int i) {
        const std::uint32_t silent = elapsedMs(slots[static_cast<std::size_t>(i)].lastActivity, t);
        // Example: 3000 ms silent leaves 2001 ms, the probe going out at 5001 ms; past 5000 ms it
        // is 0.
        const std::uint32_t left = silent > kKeepAliveMs ? 0 : kKeepAliveMs + 1 - silent;
        if (!due || left < *due) due = left;
    };
    // In a game only the current player is probed; elsewhere every slot is.
    if (inGame()) {
        // A held current player has no connection to probe.
        if (current < count && !slots[static_cast<std::size_t>(current)].held) probe(current);
        // The game's own clock, if it has one running, can come first.
        if (const auto clock = play.msUntilClock(*this); clock && (!due || *clock < *due)) due = clock;
        for (int i = 0; i < count; ++i) {
            const PlayerSlot& s = slots[static_cast<std::size_t>(i)];
            if (!s.held) continue;
            // A held seat falls due when its rejoin time runs out.
            const std::uint32_t left = s.heldMsLeft(t);
            if (!due || left < *due) due = left;
        }
    } else if (inLobby() || onResultScreen()) {
        for (int i = 0; i < count; ++i) probe(i);
    }
    return due;
}

std::optional<std::uint32_t> Server::msUntilFramesAllowed() {
    // An unlimited frame rate never holds bytes back.
    if (limits.framesPerSecond == 0) return std::nullopt;
    const std::uint32_t t = now();
    std::optional<std::uint32_t> due;
    // Mirrors takeFrame(): a spent budget is renewed a second after it began.
    const auto consider = [&](const FrameReader& reader, const FrameBudget& budget) {
        // Only a reader with bytes waiting and its budget spent counts.
        if (reader.buffered() == 0 || budget.framesCounted < limits.framesPerSecond) return;
        const std::uint32_t passed = elapsedMs(budget.since, t);
        // Example: a budget begun at 200 ms, now 900 ms, renews in 300 ms.
        const std::uint32_t left = passed >= 1000 ? 0 : 1000 - passed;
        if (!due || left < *due) due = left;
    };
    for (int i = 0; i < count; ++i) {
        const PlayerSlot& s = slots[static_cast<std::size_t>(i)];
        // A held seat has no connection and no bytes to wait on.
        if (s.connection) consider(s.reader, s.budget);
    }
    for (const Queued& q : queue) consider(q.reader, q.budget);
    return due;
}

}  // namespace tolvane::server
