// The socket layer over loopback: whole frames both ways, closed peers noticed.
#include "net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tolvane;

namespace {

// Polls until a frame arrives or a second has gone by.
bool receiveFrame(Connection& c, FrameReader& r, Message& m) {
    // 200 tries, 5 ms apart, come to about one second. The same reader is passed on each try, so a
    // frame arriving in parts is put together across calls.
    for (int i = 0; i < 200; ++i) {
        c.receive(r);
        if (r.next(m)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

TEST(Net, LoopbackRoundTrip) {
    // Port 0 lets the system pick a free port; port() then reports the one actually bound.
    auto listener = Listener::listenOn(0, 8, true);
    ASSERT_TRUE(listener);
    ASSERT_NE(listener->port(), 0);
    auto client = Connection::connectTo("127.0.0.1", listener->port(), 1000);
    ASSERT_TRUE(client);
    std::optional<Connection> server;
    // accept returns nothing when no connection is waiting instead of blocking, so it is polled
    // until the client's connection shows up.
    for (int i = 0; i < 200 && !server; ++i) {
        server = listener->accept();
        if (!server) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(server);
    EXPECT_FALSE(listener->accept());  // nothing else waits

    ASSERT_TRUE(client->send(makeMessage(MsgChat, {3})));
    FrameReader r;
    Message m;
    ASSERT_TRUE(receiveFrame(*server, r, m));
    EXPECT_EQ(m.type(), MsgChat);
    EXPECT_EQ(m.at(0), 3);

    client->close();
    FrameReader r2;
    Connection::ReadResult result = Connection::ReadResult::Open;
    // receive keeps reporting Open while nothing has arrived; the loop ends as soon as it reports
    // anything else. Closing the client must then show as Closed.
    for (int i = 0; i < 200 && result == Connection::ReadResult::Open; ++i) {
        result = server->receive(r2);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(result, Connection::ReadResult::Closed);
}

// Names are resolved (only loopback ones here); each failure says why.
TEST(Net, ConnectsByNameOrAddressAndSaysWhyNot) {
    auto open = Listener::listenOn(0, 8, true);
    ASSERT_TRUE(open);
    std::uint16_t closed;
    {
        auto l = Listener::listenOn(0, 8, true);
        ASSERT_TRUE(l);
        closed = l->port();
    }
    struct Case {
        const char* host;
        std::uint16_t port;
        std::optional<ConnectFailure> failure;  // nothing: it connects
    };
    const Case cases[] = {
        {"127.0.0.1", open->port(), std::nullopt},       {"localhost", open->port(), std::nullopt},
        {"127.0.0.1", closed, ConnectFailure::Refused},  {"localhost", closed, ConnectFailure::Refused},
        {"", open->port(), ConnectFailure::UnknownHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + ":" + std::to_string(c.port));
        // Preset to Failed, so a match with the expected failure shows that connectTo wrote it.
        ConnectFailure failure = ConnectFailure::Failed;
        const std::optional<Connection> connection = Connection::connectTo(c.host, c.port, 500, &failure);
        EXPECT_EQ(connection.has_value(), !c.failure.has_value());
        if (c.failure) {
            EXPECT_EQ(failure, *c.failure);
        }
        // Accepts and drops every connection the successful cases made, so none stays pending on
        // the open listener for the next case.
        while (open->accept()) {
        }
    }
}
