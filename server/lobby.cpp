// Start-up and the lobby: players join, rename themselves and get ready; the
// game starts when enough of them are ready.
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "frames.h"
#include "server.h"
#include "text.h"

namespace tolvane::server {

void _StateInit::update(Server& server) {
    GameConfig config = defaultConfig();
    server.configProblems = server.host().readConfig(config).problems;
    server.rules = config.rules;
    server.limits = config.limits;
    server.port = config.port;
    server.listening = server.host().listen(config.port);
    server.started = true;
    server.changeState(server.lobby);
}

void _StateConnect::enter(Server& server) {
    for (int i = 0; i < server.count; ++i) server.slots[static_cast<std::size_t>(i)].clearGameFields();
    server.markDirty();
}

void _StateConnect::update(Server& server) {
    std::vector<std::unique_ptr<Peer>> arrived;
    for (int k = 0; k < kAcceptsPerPass; ++k) {
        std::unique_ptr<Peer> connection = server.host().accept();
        if (!connection) break;
        arrived.push_back(std::move(connection));
    }
    server.clock().sleepMs(100);
    // Those who waited while a game ran come first, then those promised a
    // seat, in the order they arrived.
    server.seatQueue();
    std::vector<std::unique_ptr<Peer>> promised = std::move(promised_);
    promised_.clear();
    for (std::unique_ptr<Peer>& connection : promised) {
        if (server.count < server.maxPlayers())
            addPlayer(server, std::move(connection));
        else
            promised_.push_back(std::move(connection));  // the seat is not free yet
    }
    for (std::unique_ptr<Peer>& connection : arrived) {
        if (promised_.empty() && server.count < server.maxPlayers()) {
            addPlayer(server, std::move(connection));
            continue;
        }
        // A full table: a seat held by a connection that is not a player
        // goes to the newcomer; otherwise the newcomer is closed at once.
        const int idle = idleSeat(server);
        if (idle < 0) continue;
        if (server.observer()) server.observer()->seatReclaimed(idle);
        server.slots[static_cast<std::size_t>(idle)].dead = true;
        promised_.push_back(std::move(connection));
    }
    for (int i = 0; i < server.count; ++i) server.keepAlive(i);

    if (server.count < server.minPlayers()) return;
    for (int i = 0; i < server.count; ++i)
        if (!server.slots[static_cast<std::size_t>(i)].record.ready) return;
    server.changeState(server.play);
}

void _StateConnect::addPlayer(Server& server, std::unique_ptr<Peer> connection) {
    const int n = server.count;
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(n)];
    slot = PlayerSlot{};
    slot.connection = std::move(connection);
    slot.lastActivity = server.now();
    slot.joinedAt = slot.lastActivity;
    slot.budget.since = slot.lastActivity;
    char name[32];
    std::snprintf(name, sizeof name, "Player %d", n + 1);
    slot.record.setName(name);

    server.send(n, FrameBuilder(MsgYourIndex).byte(static_cast<std::uint8_t>(n)));
    // The names of those already here, each in its fixed field.
    for (int j = 0; j < n; ++j)
        server.send(n, FrameBuilder(MsgName)
                           .byte(static_cast<std::uint8_t>(j))
                           .nameField(server.slots[static_cast<std::size_t>(j)].record.name));
    server.send(n, FrameBuilder(MsgRules).record(server.rules));
    server.issueToken(n);

    server.count = n + 1;
    if (server.observer()) server.observer()->playerJoined(n);
    server.broadcastAllPlayerInfo();
    server.markDirty();
    server.send(n, makeMessage(MsgLobby));
}

void _StateConnect::receive(Server& server) {
    for (int i = 0; i < server.count; ++i) {
        server.pull(i);
        Message m;
        while (server.nextFrame(i, m)) server.reportRefusal(i, m.type(), handle(server, i, m));
    }
}

int _StateConnect::idleSeat(Server& server) const {
    const std::uint16_t limit = server.limits.lobbySeconds;
    if (limit == 0) return -1;
    const std::uint32_t now = server.now();
    int chosen = -1;
    for (int i = 0; i < server.count; ++i) {
        const PlayerSlot& s = server.slots[static_cast<std::size_t>(i)];
        if (s.dead || s.showedUp || elapsedMs(s.joinedAt, now) < limit * 1000u) continue;
        if (chosen < 0 ||
            elapsedMs(s.joinedAt, now) > elapsedMs(server.slots[static_cast<std::size_t>(chosen)].joinedAt, now))
            chosen = i;
    }
    return chosen;
}

Refusal _StateConnect::handle(Server& server, int i, const Message& m) {
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(i)];
    Refusal why = Refusal::None;
    switch (m.type()) {
        case MsgQuit:
            slot.dead = true;
            break;
        case MsgName:
            why = rename(server, i, m);
            if (why == Refusal::None) slot.showedUp = true;
            break;
        case MsgReady: {
            slot.showedUp = true;
            const std::uint8_t ready = m.at(0) != 0 ? 1 : 0;
            if (ready != slot.record.ready) {
                slot.record.ready = ready;
                server.broadcastPlayerInfo(i);
            }
            break;
        }
        case MsgRejoin:
            // No seat is held in the lobby: the connection stays a newcomer.
            server.send(i, rejoinRefusedFrame());
            why = Refusal::RejoinRefused;
            break;
        default:
            why = Refusal::UnexpectedMessage;
            break;
    }
    // Whatever it was, the player was heard from.
    server.touch(i);
    return why;
}

namespace {

// The name a MsgName payload carries: its bytes up to the first NUL (the
// client and the bot send one at the end), or nothing when the name is not
// fit to show. Every program shows a name through displayText (UTF-8, else
// Latin-1), so whatever that reading turns into a control character (C0, DEL,
// or C1, which a Latin-1 reading makes of the bytes 0x80..0x9F) is refused:
// exactly what printableText would have to replace. Other bytes stay as sent.
// Bytes after the NUL are refused too, since they would travel unseen in the
// name field of every PlayerRecord.
std::optional<std::string_view> showableName(std::string_view payload) {
    const std::size_t end = payload.find('\0');
    const std::string_view name = payload.substr(0, end);
    if (end != std::string_view::npos && payload.find_first_not_of('\0', end) != std::string_view::npos)
        return std::nullopt;
    if (printableText(name) != displayText(name)) return std::nullopt;
    return name;
}

}  // namespace

Refusal _StateConnect::rename(Server& server, int i, const Message& m) {
    if (m.rawLength() < 0) return Refusal::MalformedFrame;
    if (m.rawLength() >= kNameFieldSize) return Refusal::NameTooLong;
    const std::optional<std::string_view> name = showableName(
        std::string_view(reinterpret_cast<const char*>(m.payload()), static_cast<std::size_t>(m.length())));
    if (!name) return Refusal::NameHasControlCharacters;
    if (server.observer()) server.observer()->playerRenamed(i, *name);
    server.slots[static_cast<std::size_t>(i)].record.setName(*name);
    server.broadcastPlayerInfo(i);
    return Refusal::None;
}

}  // namespace tolvane::server
