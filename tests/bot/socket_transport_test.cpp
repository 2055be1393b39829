// The bot's TCP connection over loopback: a server that closes is noticed on
// the next read, a frame that cannot be sent ends the connection, and the
// frames that arrived before the end are still handed out.
#include "socket_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace tolvane::bot {
namespace {

using namespace std::chrono_literals;

struct LoopbackServer {
    LoopbackServer() : listener(*Listener::listenOn(0, 8, true)) {}

    HostEntry entry() const { return {"127.0.0.1", listener.port(), true, "test"}; }

    // The connection the transport just made.
    Connection accepted() {
        for (int i = 0; i < 400; ++i) {
            if (std::optional<Connection> c = listener.accept()) return std::move(*c);
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "no connection arrived";
        return {};
    }

    Listener listener;
};

TEST(SocketTransport, TheServerClosingIsNoticedAfterTheLastFrames) {
    LoopbackServer server;
    SocketTransport transport;
    ASSERT_TRUE(transport.connect(server.entry()));
    Connection peer = server.accepted();
    ASSERT_TRUE(peer.send(makeMessage(MsgTurnStart, {2})));
    ASSERT_TRUE(peer.send(makeMessage(MsgGameOver, {1})));
    peer.close();

    std::vector<std::uint8_t> types;
    Message m;
    for (int i = 0; i < 400 && !transport.closed(); ++i) {
        while (transport.receive(m)) types.push_back(m.type());
        std::this_thread::sleep_for(5ms);
    }
    while (transport.receive(m)) types.push_back(m.type());
    EXPECT_TRUE(transport.closed());
    EXPECT_EQ(types, (std::vector<std::uint8_t>{MsgTurnStart, MsgGameOver}));
    EXPECT_FALSE(transport.receive(m));
    EXPECT_TRUE(transport.closed()) << "stays ended until the next connect";

    ASSERT_TRUE(transport.connect(server.entry()));
    EXPECT_FALSE(transport.closed());
    Connection again = server.accepted();
    transport.send(makeMessage(MsgReady, {1}));
    FrameReader reader;
    for (int i = 0; i < 400 && !reader.next(m); ++i) {
        again.receive(reader);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(m.type(), MsgReady);
}

TEST(SocketTransport, AFrameThatCannotBeSentEndsTheConnection) {
    LoopbackServer server;
    SocketTransport transport;
    ASSERT_TRUE(transport.connect(server.entry()));
    server.accepted().close();
    // The first frame may still be taken by the kernel; the peer's reset
    // makes a later one fail. Nothing is read here: only sends tell.
    for (int i = 0; i < 400 && !transport.closed(); ++i) {
        transport.send(makeMessage(MsgChat, {1}));
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(transport.closed());
}

}  // namespace
}  // namespace tolvane::bot
