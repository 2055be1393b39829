// The slot table, the state stack and the sends every state shares.
#include "server.h"

#include <algorithm>
#include <span>
#include <utility>

#include "frames.h"

namespace tolvane::server {

Server::Server(ServerHost& host, Clock& clock, Mt19937 gen) : generator(gen), host_(host), clock_(clock) {
    const GameConfig defaults = defaultConfig();
    rules = defaults.rules;
    port = defaults.port;
}

void Server::start() {
    popState();
    pushState(init);
}

void Server::tick() {
    if (State* s = top()) s->update(*this);
    if (State* s = top()) s->receive(*this);
    if (State* s = top()) s->afterReceive(*this);
}

void Server::pushState(State& state) {
    stack_.push_back(&state);
    dirty_ = true;
    if (observer_) {
        if (&state == &lobby) observer_->lobbyOpened();
        if (&state == &play) observer_->gameStarted();
        if (&state == &result) observer_->gameOver(current);
    }
    state.enter(*this);
}

void Server::popState() {
    if (stack_.empty()) return;
    stack_.back()->exit(*this);
    stack_.pop_back();
}

void Server::changeState(State& state) {
    popState();
    pushState(state);
}

void Server::send(int i, const Message& m) {
    PlayerSlot& s = slots[static_cast<std::size_t>(i)];
    if (!s.connection) {
        if (!s.absent) s.dead = true;
        return;
    }
    if (!s.connection->send(m)) s.dead = true;
}

void Server::broadcast(const Message& m) {
    for (int i = 0; i < count; ++i) send(i, m);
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
    const std::uint32_t t = now();
    if (elapsedMs(s.lastActivity, t) <= kKeepAliveMs) return true;
    if (!s.connection || !s.connection->send(makeMessage(MsgKeepAlive))) {
        s.dead = true;
        return false;
    }
    s.lastActivity = t;
    return true;
}

bool Server::renewBudget(int i) {
    PlayerSlot& s = slots[static_cast<std::size_t>(i)];
    const std::uint32_t t = now();
    const std::uint32_t passed = elapsedMs(s.budgetSince, t);
    if (passed < 1000) {
        // Over budget within a second: counted once for that second.
        if (!s.overBudget) {
            s.overBudget = true;
            if (s.floodedSeconds < kCounterMax) ++s.floodedSeconds;
            if (limits.floodSeconds > 0 && s.floodedSeconds >= limits.floodSeconds && !s.dead) {
                s.dead = true;
                if (observer_) observer_->droppedForFlooding(i, s.floodedSeconds);
            }
        }
        return false;
    }
    // A second with frames to spare in between ends a run of flooded ones.
    if (!s.overBudget || passed >= 2000) s.floodedSeconds = 0;
    s.overBudget = false;
    s.budgetSince = t;
    s.framesCounted = 0;
    return true;
}

void Server::serviceQueue(bool gameRunning) {
    // Every waiting connection is taken at once, as in the lobby.
    for (int k = 0; k < kAcceptsPerPass; ++k) {
        std::unique_ptr<Peer> connection = host_.accept();
        if (!connection) break;
        if (queue.size() >= limits.queueSize) {
            if (observer_) observer_->queued(0);
            continue;  // closed
        }
        queue.push_back(Queued{std::move(connection), FrameReader()});
        const auto place = static_cast<std::uint8_t>(queue.size());
        if (!queue.back().connection->send(FrameBuilder(MsgQueued).byte(place).byte(gameRunning ? 1 : 0))) {
            queue.pop_back();
            continue;
        }
        if (observer_) observer_->queued(place);
    }
    // A queued connection is read only to see whether it went away; what it
    // sent waits for its seat (bounded as a seat's bytes are).
    bool moved = false;
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->connection->receive(it->reader)) {
            ++it;
            continue;
        }
        it = queue.erase(it);
        moved = true;
    }
    if (moved) tellQueuePlaces(gameRunning);
}

void Server::tellQueuePlaces(bool gameRunning) {
    std::uint8_t place = 0;
    for (Queued& q : queue) q.connection->send(FrameBuilder(MsgQueued).byte(++place).byte(gameRunning ? 1 : 0));
}

void Server::seatQueue() {
    bool seated = false;
    while (!queue.empty() && count < maxPlayers()) {
        Queued next = std::move(queue.front());
        queue.pop_front();
        lobby.addPlayer(*this, std::move(next.connection));
        slots[static_cast<std::size_t>(count - 1)].reader = std::move(next.reader);
        seated = true;
    }
    if (seated) tellQueuePlaces(false);
}

void Server::touch(int i) {
    slots[static_cast<std::size_t>(i)].lastActivity = now();
    dirty_ = true;
}

void Server::removePlayer(int a) {
    if (a < 0 || a >= count) return;
    if (observer_) observer_->playerLeaving(a);
    const int last = count - 1;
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
    for (int i = 0; i < count;) {
        if (slots[static_cast<std::size_t>(i)].dead) {
            removePlayer(i);
            removed = true;
            continue;  // look again at the slot that moved in
        }
        ++i;
    }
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
    if (top() == nullptr) return std::nullopt;
    if (!started) return 0;
    const std::uint32_t t = now();
    std::optional<std::uint32_t> due;
    // Mirrors keepAlive(): a probe goes out once the silence exceeds kKeepAliveMs.
    const auto probe = [&](int i) {
        const std::uint32_t silent = elapsedMs(slots[static_cast<std::size_t>(i)].lastActivity, t);
        const std::uint32_t left = silent > kKeepAliveMs ? 0 : kKeepAliveMs + 1 - silent;
        if (!due || left < *due) due = left;
    };
    // In a game only the current player is probed; elsewhere every slot is.
    if (inGame()) {
        if (current < count) probe(current);
        if (const auto clock = play.msUntilClock(*this); clock && (!due || *clock < *due)) due = clock;
    } else if (inLobby() || onResultScreen()) {
        for (int i = 0; i < count; ++i) probe(i);
    }
    return due;
}

}  // namespace tolvane::server
