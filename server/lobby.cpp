// Start-up and the lobby: players join, rename themselves and get ready; the
// game starts when enough of them are ready.
#include <cstdio>

#include "server.h"

namespace tolvane::server {

void _StateInit::update(Server& server) {
    GameConfig config = defaultConfig();
    server.configProblems = server.host().readConfig(config).problems;
    server.rules = config.rules;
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
    std::unique_ptr<Peer> connection = server.host().accept();
    server.clock().sleepMs(100);
    if (connection) {
        // Beyond the limit a connection is taken from the backlog and closed.
        if (server.count < server.maxPlayers()) addPlayer(server, std::move(connection));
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
    char name[32];
    std::snprintf(name, sizeof name, "Player %d", n + 1);
    slot.record.setName(name);

    server.send(n, makeMessage(MsgYourIndex, {static_cast<std::uint8_t>(n)}));
    for (int j = 0; j < n; ++j) {
        Message m = makeMessage(MsgName);
        m.bytes[1] = 1 + kNameFieldSize;
        m.payload()[0] = static_cast<std::uint8_t>(j);
        const auto& other = server.slots[static_cast<std::size_t>(j)].record.name;
        std::copy(other.begin(), other.end(), m.payload() + 1);
        server.send(n, m);
    }
    Message rules = makeMessage(MsgRules);
    rules.bytes[1] = Rules::kSize;
    server.rules.encode(rules.payload());
    server.send(n, rules);

    server.count = n + 1;
    server.broadcastAllPlayerInfo();
    server.markDirty();
    server.send(n, makeMessage(MsgLobby));
}

void _StateConnect::receive(Server& server) {
    for (int i = 0; i < server.count; ++i) {
        server.pull(i);
        Message m;
        while (server.slots[static_cast<std::size_t>(i)].reader.next(m)) handle(server, i, m);
    }
}

void _StateConnect::handle(Server& server, int i, const Message& m) {
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(i)];
    switch (m.type()) {
        case MsgQuit:
            slot.dead = true;
            break;
        case MsgName:
            if (m.rawLength() >= 0 && m.rawLength() < kNameFieldSize) {
                slot.record.setName(
                    std::string_view(reinterpret_cast<const char*>(m.payload()), static_cast<std::size_t>(m.length())));
                server.broadcastPlayerInfo(i);
            }
            break;
        case MsgReady: {
            const std::uint8_t ready = m.at(0) != 0 ? 1 : 0;
            if (ready != slot.record.ready) {
                slot.record.ready = ready;
                server.broadcastPlayerInfo(i);
            }
            break;
        }
        default:
            break;
    }
    server.touch(i);
}

}  // namespace tolvane::server
