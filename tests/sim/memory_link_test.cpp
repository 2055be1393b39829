// In-memory links as each program sees them: connecting through the host,
// frames both ways, and what is left of a link that one side closed.
#include "memory_link.h"

#include <gtest/gtest.h>

namespace tolvane::sim {
namespace {

// The numeric flag defaults to true; passing false gives an entry holding a host name, which the
// memory host never resolves and so refuses.
bot::HostEntry entry(const std::string& address, std::uint16_t port, bool numeric = true) {
    return bot::HostEntry{address, port, numeric};
}

// Copies a message's whole frame as raw bytes, so frames can be compared byte for byte or written
// in pieces.
std::vector<std::uint8_t> bytesOf(const Message& m) { return {m.data(), m.data() + m.size()}; }

// A connect succeeds only when the entry is numeric, its address is the host's own and its port is
// listening; an accepted connection waits for exactly one accept, so the second accept always
// yields nullptr.
TEST(MemoryHost, ConnectsOnlyToItsAddressAndListeningPort) {
    struct Case {
        const char* name;
        bool listen;
        bot::HostEntry target;
        bool accepted;
    };
    const Case cases[] = {
        {"address and port match", true, entry("10.1.2.3", 9100), true},
        {"other port", true, entry("10.1.2.3", 9101), false},
        {"other address", true, entry("127.0.0.1", 9100), false},
        {"a name, never resolved", true, entry("10.1.2.3", 9100, false), false},
        {"nothing listens yet", false, entry("10.1.2.3", 9100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first argument is the configuration source, left empty; a fresh host per case keeps
        // one case's listener or waiting connection out of the next.
        MemoryHost host(std::string(), "10.1.2.3");
        if (c.listen) {
            ASSERT_TRUE(host.listen(9100));
        }
        LinkTransport transport(host);
        EXPECT_EQ(transport.connect(c.target), c.accepted);
        EXPECT_EQ(host.waiting(), c.accepted ? 1u : 0u);
        EXPECT_EQ(host.accept() != nullptr, c.accepted);
        EXPECT_EQ(host.accept(), nullptr);
    }
}

// Empty text keeps the defaults (port 8080, two players); text in config.cfg form overrides line
// by line, and "MaxPlayers many" is one problem while the other two lines still apply; a whole
// GameConfig is taken as given, with no problems.
TEST(MemoryHost, ReadsTheConfigurationGivenInMemory) {
    GameConfig given = defaultConfig();
    given.port = 9200;
    given.rules.minPlayers = 5;
    struct Case {
        const char* name;
        ConfigSource source;
        std::uint16_t port;
        std::uint8_t minPlayers;
        std::size_t problems;
    };
    const Case cases[] = {
        {"no text keeps the defaults", std::string(), 8080, 2, 0},
        {"text as in config.cfg", std::string("Port 9300\nMinPlayers 4\nMaxPlayers many\n"), 9300, 4, 1},
        {"a whole configuration", given, 9200, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryHost host(c.source);
        GameConfig config = defaultConfig();
        const ConfigReport report = host.readConfig(config);
        EXPECT_EQ(config.port, c.port);
        EXPECT_EQ(config.rules.minPlayers, c.minPlayers);
        EXPECT_EQ(report.problems.size(), c.problems);
    }
}

// A connected pair: the bot's transport and the server's peer.
struct Pair {
    // Listening comes before connecting, since a connect to a port nobody listens on is refused;
    // accept then takes the one waiting connection.
    Pair() {
        host.listen(8080);
        connected = transport.connect(entry("127.0.0.1", 8080));
        peer = host.accept();
    }
    MemoryHost host;
    // Declared after host because it holds the host by reference, and members are built in
    // declaration order.
    LinkTransport transport{host};
    bool connected = false;
    std::unique_ptr<server::Peer> peer;
};

TEST(Link, CarriesWholeFramesInOrderAndBytesAsWritten) {
    Pair p;
    ASSERT_TRUE(p.connected);
    ASSERT_TRUE(p.peer);
    const Message name = makeMessage(MsgName, {'A', 'b', 0});
    p.transport.send(makeMessage(MsgReady, {1}));
    p.transport.send(name);
    // Half a frame, as a fuzzer or a broken program might write it, then its rest.
    const std::vector<std::uint8_t> chat = bytesOf(makeMessage(MsgChat, {7}));
    // Writes raw bytes past the framing: only the chat frame's first byte reaches the server now.
    p.transport.link()->writeToServer(std::span(chat).first(1));
    FrameReader reader;
    ASSERT_TRUE(p.peer->receive(reader));
    Message m;
    ASSERT_TRUE(reader.next(m));
    EXPECT_EQ(m.type(), MsgReady);
    ASSERT_TRUE(reader.next(m));
    EXPECT_EQ(bytesOf(m), bytesOf(name));
    // The lone chat byte stays buffered in the reader: no whole frame yet, so next gives nothing.
    EXPECT_FALSE(reader.next(m));
    p.transport.link()->writeToServer(std::span(chat).subspan(1));
    ASSERT_TRUE(p.peer->receive(reader));
    ASSERT_TRUE(reader.next(m));
    // The rest completes the frame, and the reader yields it with exactly the bytes written.
    EXPECT_EQ(bytesOf(m), chat);

    ASSERT_TRUE(p.peer->send(makeMessage(MsgYourIndex, {2})));
    ASSERT_TRUE(p.peer->send(makeMessage(MsgLobby)));
    ASSERT_TRUE(p.transport.receive(m));
    EXPECT_EQ(m.type(), MsgYourIndex);
    EXPECT_EQ(m.at(0), 2);
    ASSERT_TRUE(p.transport.receive(m));
    EXPECT_EQ(m.type(), MsgLobby);
    // With nothing pending, receive returns false rather than waiting.
    EXPECT_FALSE(p.transport.receive(m));
}

// The quit frame sent before the close still reaches the server, but receive reports the link
// closed and any send to it fails.
TEST(Link, TheServerSeesABotThatWentAwayAsClosedAfterItsLastBytes) {
    Pair p;
    ASSERT_TRUE(p.peer);
    p.transport.send(makeMessage(MsgQuit));
    p.transport.close();
    FrameReader reader;
    EXPECT_FALSE(p.peer->receive(reader));
    Message m;
    ASSERT_TRUE(reader.next(m));
    EXPECT_EQ(m.type(), MsgQuit);
    EXPECT_FALSE(p.peer->send(makeMessage(MsgKeepAlive)));
}

TEST(Link, ABotDroppedByTheServerReadsWhatCameBeforeAndItsSendsVanish) {
    Pair p;
    ASSERT_TRUE(p.peer);
    Link* link = p.transport.link();
    ASSERT_TRUE(p.peer->send(makeMessage(MsgGameOver, {1})));
    // Destroying the peer closes the link from the server's side only.
    p.peer.reset();  // the server removes the slot
    EXPECT_TRUE(link->closedByServer());
    EXPECT_FALSE(link->closedByBot());
    Message m;
    ASSERT_TRUE(p.transport.receive(m));
    EXPECT_EQ(m.type(), MsgGameOver);
    EXPECT_FALSE(p.transport.receive(m));
    p.transport.send(makeMessage(MsgReady, {1}));
    // A send after the server dropped the link is discarded, not queued.
    EXPECT_EQ(link->pendingToServer(), 0u);
}

// A tap sees what the server sends, also on a link the bot has closed; one
// that names message types sees only frames of those types.
TEST(ServerFrameTap, SeesEveryFrameOrOnlyTheTypesItNames) {
    // The default form taps every frame; the list form hands ServerFrameTap the only types it
    // should see.
    struct Recorder final : ServerFrameTap {
        Recorder() = default;
        explicit Recorder(std::initializer_list<std::uint8_t> only) : ServerFrameTap(only) {}
        void serverSent(const server::Peer& to, const Message& m) override {
            seen.push_back(m.type());
            peers.push_back(&to);
        }
        std::vector<std::uint8_t> seen;
        std::vector<const server::Peer*> peers;
    };
    struct Case {
        const char* name;
        bool everything;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"every frame", true, {MsgLobby, MsgSteal, MsgPlayerInfo, MsgGameOver}},
        {"steals and game ends only", false, {MsgSteal, MsgGameOver}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        Recorder all;
        Recorder some{MsgSteal, MsgGameOver};
        // Both recorders exist in every round, but only the chosen one is installed, so the
        // expected list is checked against it alone.
        Recorder& tap = c.everything ? all : some;
        p.host.setTap(&tap);
        p.peer->send(makeMessage(MsgLobby));
        p.peer->send(makeMessage(MsgSteal, {0, 1, 2}));
        // The bot closes here, yet PlayerInfo and GameOver sent afterwards still appear in the
        // "every frame" list: the tap sees server sends on a closed link.
        p.transport.close();
        p.peer->send(makeMessage(MsgPlayerInfo, {0}));
        p.peer->send(makeMessage(MsgGameOver, {1}));
        EXPECT_EQ(tap.seen, c.expected);
        for (const server::Peer* to : tap.peers) EXPECT_EQ(to, p.peer.get());
        // The recorders are destroyed before p and its host, so the tap is cleared first and the
        // host is left holding no pointer to them.
        p.host.setTap(nullptr);
    }
}

// Connecting again replaces the old link: the first peer then reads as closed, while the newly
// accepted one is open.
TEST(LinkTransport, ANewConnectClosesTheLinkItReplaces) {
    MemoryHost host;
    host.listen(8080);
    LinkTransport transport(host);
    ASSERT_TRUE(transport.connect(entry("127.0.0.1", 8080)));
    std::unique_ptr<server::Peer> first = host.accept();
    ASSERT_TRUE(transport.connect(entry("127.0.0.1", 8080)));
    FrameReader reader;
    EXPECT_FALSE(first->receive(reader));
    EXPECT_TRUE(host.accept()->receive(reader));
}

// A cut ends the link for both sides; only a transport that reports the end
// tells its bot, the other looks open for ever as before.
TEST(Link, ACutEndsItForBothSidesAndAReportingTransportSaysSo) {
    // The second constructor argument decides whether the transport reports a link's end through
    // closed().
    for (const bool reports : {false, true}) {
        SCOPED_TRACE(reports ? "reports the end" : "keeps quiet");
        MemoryHost host;
        host.listen(8080);
        LinkTransport transport(host, reports);
        ASSERT_TRUE(transport.connect(entry("127.0.0.1", 8080)));
        std::unique_ptr<server::Peer> peer = host.accept();
        ASSERT_TRUE(peer->send(makeMessage(MsgKeepAlive)));
        EXPECT_FALSE(transport.closed());
        // After the cut, neither side can read or send, and the keep-alive already sent never
        // arrives.
        transport.link()->cut();
        EXPECT_EQ(transport.closed(), reports);
        FrameReader reader;
        EXPECT_FALSE(peer->receive(reader));
        EXPECT_FALSE(peer->send(makeMessage(MsgKeepAlive)));
        Message m;
        EXPECT_FALSE(transport.receive(m)) << "what was on its way is lost";
        // A new connection is open again.
        ASSERT_TRUE(transport.connect(entry("127.0.0.1", 8080)));
        // A fresh link resets closed() even on a reporting transport.
        EXPECT_FALSE(transport.closed());
    }
}

// dropWaiting closes only connections no accept has taken: the waiting transport sees a
// server-side close, while the accepted one stays open.
TEST(MemoryHost, ConnectionsWaitingWhenTheListenerGoesAreClosedUnaccepted) {
    MemoryHost host;
    host.listen(8080);
    LinkTransport accepted(host, true);
    LinkTransport waiting(host, true);
    ASSERT_TRUE(accepted.connect(entry("127.0.0.1", 8080)));
    std::unique_ptr<server::Peer> peer = host.accept();
    ASSERT_TRUE(waiting.connect(entry("127.0.0.1", 8080)));
    host.dropWaiting();
    EXPECT_EQ(host.waiting(), 0u);
    EXPECT_EQ(host.accept(), nullptr);
    EXPECT_TRUE(waiting.closed());
    EXPECT_TRUE(waiting.link()->closedByServer());
    EXPECT_FALSE(accepted.closed()) << "an accepted connection is the server's to close";
}

}  // namespace
}  // namespace tolvane::sim
