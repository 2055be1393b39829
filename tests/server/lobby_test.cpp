// The lobby: joining, names, ready flags, the start check, leaving, the
// player limit, keep-alive, and frames that arrive in pieces or make no sense.
#include <gtest/gtest.h>

#include "server_harness.h"
#include "status_screen.h"

namespace tolvane::testing {

using namespace tolvane::server;
namespace {

using Types = std::vector<std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

TEST(Lobby, StartUpReadsConfigAndListens) {
    ServerHarness h("Port 4321\nMinPlayers 3\n");
    EXPECT_EQ(h.host.listenedPort, 4321);
    EXPECT_TRUE(h.server.inLobby());
    EXPECT_EQ(h.server.rules.minPlayers, 3);

    ServerHarness defaults;
    EXPECT_EQ(defaults.host.listenedPort, 8080);
    EXPECT_EQ(defaults.server.rules.minPlayers, 2);
}

TEST(Lobby, JoiningSequence) {
    ServerHarness h;
    TestPlayer& first = h.join();
    std::vector<Message> got = first.take();
    ASSERT_EQ(typesOf(got), (Types{MsgYourIndex, MsgRules, MsgRejoinToken, MsgPlayerInfo, MsgLobby}));
    EXPECT_EQ(payloadOf(got[0]), (std::vector<std::uint8_t>{0}));
    ASSERT_EQ(got[1].length(), 104);
    EXPECT_EQ(Rules::decode(got[1].payload()), h.server.rules);
    EXPECT_EQ(got[2].length(), kRejoinTokenBytes);
    EXPECT_EQ(got[3].length(), 36);
    EXPECT_EQ(got[3].at(0), 1);  // count
    EXPECT_EQ(got[3].at(1), 0);  // index
    EXPECT_EQ(recordOf(got[3]).nameView(), "Player 1");

    first.send(MsgName, {'A', 'd', 'a', 0});
    h.pass();
    first.take();

    TestPlayer& second = h.join();
    got = second.take();
    ASSERT_EQ(typesOf(got),
              (Types{MsgYourIndex, MsgName, MsgRules, MsgRejoinToken, MsgPlayerInfo, MsgPlayerInfo, MsgLobby}));
    EXPECT_EQ(got[0].at(0), 1);
    // The earlier player's name field, never the joiner's own.
    EXPECT_EQ(got[1].length(), 21);
    EXPECT_EQ(got[1].at(0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[1].payload() + 1)), "Ada");
    EXPECT_EQ(recordOf(got[5]).nameView(), "Player 2");
    EXPECT_EQ(got[5].at(0), 2);
    // The first player sees both records.
    EXPECT_EQ(first.takeTypes(), (Types{MsgPlayerInfo, MsgPlayerInfo}));
}

TEST(Lobby, NamesUpToNineteenBytes) {
    ServerHarness h;
    TestPlayer& p = h.join();
    p.take();
    const std::string nineteen = "ABCDEFGHIJKLMNOPQRS";
    Message m = makeMessage(MsgName, std::span(reinterpret_cast<const std::uint8_t*>(nineteen.data()), 19));
    p.sendFrame(m);
    h.pass();
    auto got = p.take();
    ASSERT_EQ(typesOf(got), (Types{MsgPlayerInfo}));
    EXPECT_EQ(recordOf(got[0]).nameView(), nineteen);

    const std::string twenty = "TTTTTTTTTTTTTTTTTTTT";
    p.sendFrame(makeMessage(MsgName, std::span(reinterpret_cast<const std::uint8_t*>(twenty.data()), 20)));
    h.pass();
    EXPECT_TRUE(p.take().empty());
    EXPECT_EQ(h.record(0).nameView(), nineteen);
    EXPECT_EQ(h.takeRefusal(), Refusal::NameTooLong);

    p.send(MsgName, {});  // an empty name is still a name
    h.pass();
    EXPECT_EQ(p.takeTypes(), (Types{MsgPlayerInfo}));
    EXPECT_EQ(h.record(0).nameView(), "");
}

// Names travel as raw bytes and are shown as UTF-8, or else as Latin-1. A name
// that would show a control character under that reading (C0, DEL, C1), or
// hide bytes behind a NUL, is refused and the old name kept; any other byte
// is kept as it came.
TEST(Lobby, NamesWithControlCharactersAreRefused) {
    struct Case {
        const char* what;
        Bytes payload;
        std::string name;  // the name afterwards; "Player 1" when refused
        Refusal why;
    };
    const Case cases[] = {
        {"terminated", {'A', 'd', 'a', 0}, "Ada", Refusal::None},
        {"two terminators", {'A', 'd', 'a', 0, 0}, "Ada", Refusal::None},
        {"UTF-8", {'Z', 'o', 0xC3, 0xAB, 0}, "Zo\xC3\xAB", Refusal::None},
        {"Latin-1", {'Z', 'o', 0xEB, 0}, "Zo\xEB", Refusal::None},
        {"UTF-8 no-break space, just past C1",
         {'A', 0xC2, 0xA0, 'B'},
         "A\xC2\xA0"
         "B",
         Refusal::None},
        {"escape", {'E', 0x1B, '[', '2', 'J', 0}, "Player 1", Refusal::NameHasControlCharacters},
        {"tab", {'A', '\t', 'B'}, "Player 1", Refusal::NameHasControlCharacters},
        {"newline at the end", {'A', 'B', '\n', 0}, "Player 1", Refusal::NameHasControlCharacters},
        {"DEL", {'A', 0x7F}, "Player 1", Refusal::NameHasControlCharacters},
        {"C1 in UTF-8", {'A', 0xC2, 0x9B, 'B'}, "Player 1", Refusal::NameHasControlCharacters},
        {"C1 read as Latin-1", {'A', 0x9B, 'B'}, "Player 1", Refusal::NameHasControlCharacters},
        {"bytes hidden behind a NUL", {'B', 'o', 0, 'b'}, "Player 1", Refusal::NameHasControlCharacters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerHarness h;
        TestPlayer& p = h.join();
        TestPlayer& other = h.join();
        p.take();
        other.take();
        p.sendFrame(makeMessage(MsgName, std::span<const std::uint8_t>(c.payload)));
        h.pass();
        EXPECT_EQ(h.takeRefusal(), c.why);
        EXPECT_EQ(h.record(0).nameView(), c.name);
        const auto infos = ofType(other.take(), MsgPlayerInfo);
        ASSERT_EQ(infos.size(), c.why == Refusal::None ? 1u : 0u) << "the others hear only of a new name";
        if (!infos.empty()) {
            EXPECT_EQ(recordOf(infos[0]).nameView(), c.name);
        }
    }
}

TEST(Lobby, ReadyIsBroadcastOnlyOnChange) {
    ServerHarness h("MinPlayers 3\n");
    TestPlayer& a = h.join();
    TestPlayer& b = h.join();
    a.take();
    b.take();
    a.send(MsgReady, {1});
    a.send(MsgReady, {7});
    h.pass();
    EXPECT_EQ(b.takeTypes(), (Types{MsgPlayerInfo}));
    EXPECT_EQ(h.record(0).ready, 1);
    a.send(MsgReady, {0});
    h.pass();
    EXPECT_EQ(b.takeTypes(), (Types{MsgPlayerInfo}));
    EXPECT_EQ(h.record(0).ready, 0);
}

TEST(Lobby, GameStartsWhenEnoughPlayersAreReady) {
    ServerHarness h;
    TestPlayer& a = h.join();
    a.send(MsgReady, {1});
    h.passes(3);
    EXPECT_TRUE(h.server.inLobby()) << "one player is not enough";

    TestPlayer& b = h.join();
    h.pass();
    EXPECT_TRUE(h.server.inLobby()) << "the newcomer is not ready yet";
    b.send(MsgReady, {1});
    h.pass();  // read
    EXPECT_TRUE(h.server.inLobby());
    h.pass();  // the next update starts the game
    EXPECT_TRUE(h.server.inGame());
    EXPECT_EQ(ofType(b.take(), MsgGameStart).size(), 1u);
}

// A burst of connections cannot keep a player out: every waiting connection
// is taken in one pass, in the order they arrived.
TEST(Lobby, EveryWaitingConnectionIsTakenInOnePass) {
    ServerHarness h;
    TestPlayer& a = h.connect();
    TestPlayer& b = h.connect();
    h.pass();
    EXPECT_EQ(h.server.count, 2);
    EXPECT_EQ(ofType(a.take(), MsgYourIndex)[0].at(0), 0);
    EXPECT_EQ(ofType(b.take(), MsgYourIndex)[0].at(0), 1);
}

// At a full table, a seat held by a connection that never named itself or
// got ready within LobbySeconds goes to a newcomer; players keep theirs.
TEST(Lobby, ASeatHeldByNoPlayerGoesToANewcomer) {
    struct Case {
        const char* name;
        std::string config;
        std::uint32_t waitMs;  // before the newcomer comes
        bool silentShowsUp;    // the silent connection sends its name
        bool newcomerSeated;
    };
    const Case cases[] = {
        {"silent past the limit", "MaxPlayers 2 LobbySeconds 30\n", 30'000, false, true},
        {"silent within the limit", "MaxPlayers 2 LobbySeconds 30\n", 29'000, false, false},
        {"named itself", "MaxPlayers 2 LobbySeconds 30\n", 30'000, true, false},
        {"the limit turned off", "MaxPlayers 2 LobbySeconds 0\n", 30'000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerHarness h(c.config);
        TestPlayer& player = h.join();
        player.send(MsgName, {'A', 'd', 'a', 0});
        TestPlayer& silent = h.join();
        if (c.silentShowsUp) silent.send(MsgName, {'B', 'o', 0});
        h.pass();
        // Keep-alive probes are answered by the connection, as a real one's are.
        h.clock.advance(c.waitMs - 100);
        TestPlayer& newcomer = h.connect();
        h.passes(3);
        EXPECT_EQ(h.server.count, 2);
        EXPECT_FALSE(player.wire().closedByServer);
        EXPECT_EQ(silent.wire().closedByServer, c.newcomerSeated);
        EXPECT_EQ(newcomer.wire().closedByServer, !c.newcomerSeated);
        if (c.newcomerSeated) {
            const std::vector<Message> indices = ofType(newcomer.take(), MsgYourIndex);
            ASSERT_FALSE(indices.empty());
            EXPECT_EQ(indices.back().at(0), 1);
        }
    }
}

// A connection that comes during a game is taken at once and told its place
// in the queue; what it sends waits for its seat, and when the game is over
// the table goes back to the lobby, where the queue is seated first come,
// first served. A full queue closes newcomers.
TEST(Lobby, ConnectionsDuringAGameQueueForTheNextLobby) {
    ServerHarness h(freeConfig("QueueSize 2\n"));
    h.startGame(2);
    TestPlayer& first = h.connect();
    TestPlayer& second = h.connect();
    TestPlayer& third = h.connect();
    first.send(MsgName, {'Q', 'u', 'e', 'e', 'n', 'i', 'e', 0});
    h.pass();
    EXPECT_TRUE(h.server.inGame());
    EXPECT_EQ(h.server.count, 2);
    const auto placeOf = [](TestPlayer& p) {
        const std::vector<Message> q = ofType(p.take(), MsgQueued);
        return q.empty() ? -1 : q.back().at(0) * 10 + q.back().at(1);
    };
    EXPECT_EQ(placeOf(first), 11) << "first in the queue, a game running";
    EXPECT_EQ(placeOf(second), 21);
    EXPECT_TRUE(third.wire().closedByServer) << "the queue holds two";
    // The second one gives up: the first stays first.
    second.wire().vanished = true;
    h.pass();
    EXPECT_EQ(h.server.queue.size(), 1u);

    // Player 0 builds the Palace; both players get ready on the result screen.
    for (std::uint8_t b : {std::uint8_t{Guild}, std::uint8_t{Harbor}, std::uint8_t{Manufacture}, std::uint8_t{Walls},
                           std::uint8_t{Palace}})
        h.player(0).send(MsgBuild, {b});
    h.pass();
    ASSERT_TRUE(h.server.onResultScreen());
    h.player(0).send(MsgReady, {1});
    h.player(1).send(MsgReady, {1});
    h.passes(3);
    EXPECT_TRUE(h.server.inLobby()) << "back to the lobby to seat the queue";
    ASSERT_EQ(h.server.count, 3);
    EXPECT_EQ(h.record(2).nameView(), "Queenie") << "its name, sent while it waited, was kept";
    EXPECT_TRUE(h.server.queue.empty());
}

TEST(Lobby, MinPlayersZeroCountsAsOne) {
    ServerHarness h("MinPlayers 0\n");
    h.passes(3);
    EXPECT_TRUE(h.server.inLobby()) << "no game without players";
    TestPlayer& a = h.join();
    a.send(MsgReady, {1});
    h.passes(2);
    EXPECT_TRUE(h.server.inGame());
}

TEST(Lobby, LeavingMovesTheLastSlotAndClearsReady) {
    ServerHarness h("MinPlayers 2\n");
    TestPlayer& a = h.join();
    TestPlayer& b = h.join();
    TestPlayer& c = h.join();
    c.send(MsgReady, {1});
    h.pass();
    for (int i = 0; i < 3; ++i) h.player(i).take();

    a.send(MsgQuit);
    h.pass();
    EXPECT_TRUE(a.wire().closedByServer);
    ASSERT_EQ(h.server.count, 2);
    EXPECT_EQ(h.record(0).nameView(), "Player 3");
    auto got = c.take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].type(), MsgYourIndex);
    EXPECT_EQ(got[0].at(0), 0);
    // Enough players remain: no return to the lobby, ready flags stay.
    EXPECT_TRUE(ofType(got, MsgLobby).empty());
    EXPECT_EQ(h.record(0).ready, 1);

    b.send(MsgQuit);
    h.pass();
    ASSERT_EQ(h.server.count, 1);
    got = c.take();
    EXPECT_EQ(typesOf(got), (Types{MsgLobby, MsgPlayerInfo}));
    EXPECT_EQ(h.record(0).ready, 0) << "below MinPlayers everybody must get ready again";
    EXPECT_EQ(got[1].at(0), 1);

    c.wire().vanished = true;
    h.pass();
    EXPECT_EQ(h.server.count, 0);
    EXPECT_TRUE(h.server.inLobby());
    EXPECT_NE(statusScreen(h.server).find("Awaiting connection"), std::string::npos);
}

TEST(Lobby, ConnectionsBeyondTheLimitAreClosed) {
    struct Case {
        std::string config;
        int limit;
    };
    for (const Case& c : {Case{"", 8}, Case{"MaxPlayers 3\n", 3}, Case{"MaxPlayers 200\n", 8}}) {
        SCOPED_TRACE(c.config);
        ServerHarness h(c.config);
        for (int i = 0; i < c.limit; ++i) h.join();
        TestPlayer& extra = h.join();
        EXPECT_EQ(h.server.count, c.limit);
        EXPECT_TRUE(extra.wire().closedByServer);
        EXPECT_TRUE(extra.take().empty());
        EXPECT_FALSE(h.player(0).wire().closedByServer);
    }
}

TEST(Lobby, KeepAliveProbesSilentPlayersAcrossClockWrap) {
    ServerHarness h("", 1, 0xFFFFF000u);  // the millisecond clock wraps during this test
    TestPlayer& a = h.join();
    TestPlayer& b = h.join();
    a.take();
    b.take();
    // A lobby pass takes 200 ms: the lobby sleeps 100 ms after each accept.
    for (int i = 0; i < 22; ++i) {
        b.send(MsgChat, {0});  // b keeps talking (and is ignored: chat is a game message)
        h.pass();
    }
    EXPECT_TRUE(a.take().empty()) << "4.5 s of silence is not enough";
    EXPECT_TRUE(b.take().empty());
    h.passes(4);
    EXPECT_EQ(a.takeTypes(), (Types{MsgKeepAlive}));
    EXPECT_TRUE(b.take().empty());

    a.wire().failSends = true;
    h.passes(30);
    EXPECT_EQ(h.server.count, 1) << "a failed probe removes the player";
    EXPECT_EQ(h.record(0).nameView(), "Player 2");
}

TEST(Lobby, FramesSplitOrGarbledAreHandledInOrder) {
    ServerHarness h;
    TestPlayer& a = h.join();
    TestPlayer& b = h.join();
    a.take();
    // A name split across two reads, then unknown types, a negative length and
    // a frame for another state; the last frame must still be read.
    a.sendBytes({MsgName, 4, 'B', 'o'});
    h.pass();
    EXPECT_EQ(h.record(0).nameView(), "Player 1");
    a.sendBytes({'b', 0, 99, 2, 1, 2, 4, 0, 200, 0x80, MsgBuild, 1, 3, MsgReady, 1, 1});
    h.pass();
    EXPECT_EQ(h.record(0).nameView(), "Bob");
    EXPECT_EQ(h.record(0).ready, 1);
    EXPECT_EQ(h.server.count, 2);
    EXPECT_EQ(h.takeRefusals(), std::vector<Refusal>(4, Refusal::UnexpectedMessage));
    a.sendBytes({MsgName, 0x80});  // a name frame without a payload
    h.pass();
    EXPECT_EQ(h.record(0).nameView(), "Bob");
    EXPECT_EQ(h.takeRefusal(), Refusal::MalformedFrame);

    // A peer that vanishes in the middle of a frame is dropped; the other stays.
    b.sendBytes({MsgName, 10, 'x'});
    b.wire().vanished = true;
    h.pass();
    EXPECT_EQ(h.server.count, 1);
    EXPECT_EQ(h.record(0).nameView(), "Bob");
}

TEST(StatusScreen, ReportsAFailedListenOnlyOnceStartUpHasRun) {
    FakeHost host;
    host.config = "Port 9001\n";
    host.listenFails = true;
    ManualClock clock;
    Server server(host, clock, Mt19937(1));
    server.start();
    EXPECT_EQ(statusScreen(server).find("Not listening"), std::string::npos) << "nothing was tried yet";
    server.tick();
    EXPECT_NE(statusScreen(server).find("Not listening: port 9001 could not be opened"), std::string::npos);
}

TEST(StatusScreen, ListsPlayersAndNeutralisesControlCharacters) {
    ServerHarness h;
    EXPECT_EQ(statusScreen(h.server).rfind("Awaiting connection", 0), 0u);
    TestPlayer& a = h.join();
    h.join();
    // MsgName refuses such a name; the screen must not trust that alone.
    h.record(0).setName("E\x1b[2J\x9bx");
    a.send(MsgReady, {1});
    h.pass();
    EXPECT_TRUE(h.server.dirty());
    const std::string screen = statusScreen(h.server);
    EXPECT_EQ(screen.rfind("E?[2J?x  Ready: yes\nPlayer 2  Ready: no\n", 0), 0u) << screen;
    h.server.clearDirty();
    h.pass();
    EXPECT_FALSE(h.server.dirty()) << "nothing changed";
}

}  // namespace
}  // namespace tolvane::testing
