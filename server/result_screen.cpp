// The result screen: the winner is announced, and the next game starts with
// the same players once every one of them has acknowledged.
#include "frames.h"
#include "server.h"

namespace tolvane::server {

void _StateResult::enter(Server& server) {
    for (int i = 0; i < server.count; ++i) server.slots[static_cast<std::size_t>(i)].record.ready = 0;
    server.broadcast(FrameBuilder(MsgGameOver).byte(static_cast<std::uint8_t>(server.current)));
    server.markDirty();
}

void _StateResult::update(Server& server) {
    server.serviceQueue(false);
    for (int i = 0; i < server.count; ++i) server.keepAlive(i);
    if (server.count == 0) return;
    for (int i = 0; i < server.count; ++i)
        if (!server.slots[static_cast<std::size_t>(i)].record.ready) return;
    // Someone waits for a free seat: the table goes back to the lobby, which
    // seats the queue, instead of straight into the next game.
    if (!server.queue.empty() && server.count < server.maxPlayers()) {
        server.changeState(server.lobby);
        server.broadcast(makeMessage(MsgLobby));
        return;
    }
    server.changeState(server.play);
}

void _StateResult::receive(Server& server) {
    for (int i = 0; i < server.count; ++i) {
        server.pull(i);
        PlayerSlot& slot = server.slots[static_cast<std::size_t>(i)];
        Message m;
        while (server.nextFrame(i, m)) {
            if (m.type() != MsgReady) {
                server.reportRefusal(i, m.type(), Refusal::UnexpectedMessage);
                continue;
            }
            // Any MsgReady acknowledges, whatever its flag.
            if (!slot.record.ready) {
                slot.record.ready = 1;
                server.broadcastAllPlayerInfo();
            }
            server.touch(i);
        }
    }
}

}  // namespace tolvane::server
