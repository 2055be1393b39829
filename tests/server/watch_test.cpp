// Watching a game from the queue: a watcher is sent the table as it stands,
// then exactly the frames broadcast to every player, cannot act, is seated
// first come first served at the next lobby, and its going away leaves the
// game as it would have been without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frames.h"
#include "game_invariants.h"
#include "server_harness.h"
#include "status_screen.h"

namespace tolvane::testing {
namespace {

using server::statusScreen;
using Types = std::vector<std::uint8_t>;

// Frames as their wire bytes, so two runs can be compared whole.
std::vector<std::vector<std::uint8_t>> wireOf(const std::vector<Message>& frames) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const Message& m : frames) out.emplace_back(m.data(), m.data() + m.size());
    return out;
}

bool holdsType(const std::vector<Message>& frames, std::uint8_t type) { return !ofType(frames, type).empty(); }

// Player 0 builds the Palace under freeConfig and wins.
void winWithAPalace(ServerHarness& h) {
    for (std::uint8_t b : {std::uint8_t{Guild}, std::uint8_t{Harbor}, std::uint8_t{Manufacture}, std::uint8_t{Walls},
                           std::uint8_t{Palace}})
        h.player(0).send(MsgBuild, {b});
    h.pass();
}

TEST(Watch, AWatcherSeesTheTableAsItStandsThenWhatEveryPlayerSees) {
    // A player who vanishes leaves at once, so that the last slot moves.
    ServerHarness h(freeConfig("StartCards 4\nRejoinSeconds 0\n"));
    h.startGame(4);
    // An auction open with a bid: both were broadcast, so the watcher is told.
    h.player(0).send(MsgAuctionOpen, {1, 0xFF, 0, 0});  // a Wood for a Stone
    h.player(2).send(MsgAuctionBid, {0, 1, 0, 0});
    h.pass();
    ASSERT_EQ(h.server.deals.auction.auctioneer, 0);
    TestPlayer& watcher = h.connect();
    h.pass();
    EXPECT_EQ(watcher.takeTypes(), Types{MsgQueued});
    EXPECT_NE(statusScreen(h.server).find("\nWaiting for a seat: 1, watching: 0\n"), std::string::npos);
    watcher.send(MsgWatch);
    h.pass();
    EXPECT_EQ(h.server.watchers(), 1);
    EXPECT_TRUE(h.server.dirty()) << "the status screen shows the watchers";
    EXPECT_NE(statusScreen(h.server).find("\nWaiting for a seat: 1, watching: 1\n"), std::string::npos);

    const std::vector<Message> table = watcher.take();
    ASSERT_EQ(typesOf(table), (Types{MsgRules, MsgGameStart, MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo,
                                     MsgTurnStart, MsgAuctionOpen, MsgAuctionBid}));
    EXPECT_EQ(payloadOf(table[0]), payloadOf(FrameBuilder(MsgRules).record(h.server.rules)));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table[static_cast<std::size_t>(2 + i)].at(0), 4);
        EXPECT_EQ(table[static_cast<std::size_t>(2 + i)].at(1), i);
        EXPECT_EQ(recordOf(table[static_cast<std::size_t>(2 + i)]), h.record(i)) << "player " << i;
    }
    EXPECT_EQ(table[6].at(0), 0) << "player 0's turn";
    const AuctionRecord opened = AuctionRecord::decode(table[7].payload());
    EXPECT_EQ(opened.auctioneer, 0);
    EXPECT_EQ(opened.offers[0], (Amounts{1, -1, 0, 0}));
    EXPECT_EQ(opened.offers[2], (Amounts{-1, -1, -1, -1})) << "opened with the lot alone";
    EXPECT_EQ(AuctionRecord::decode(table[8].payload()), h.server.deals.auction) << "then the bids";

    // From now on the watcher gets what player 2, who takes part in no deal
    // below, gets: every broadcast, and none of the frames meant for one
    // player (the actions left, a moved player's new index, a bail offer).
    for (int i = 0; i < 4; ++i) h.player(i).take();
    h.player(0).send(MsgBuild, {Guild});
    h.pass();
    h.player(1).wire().vanished = true;  // the last slot, player 3, moves into slot 1
    h.pass();
    ASSERT_EQ(h.server.count, 3);
    h.endTurn();
    ASSERT_EQ(h.server.current, 1);
    h.record(0).jailed = 1;  // so that player 3, now slot 1, can offer bail to player 0
    h.player(3).send(MsgBailOffer, {0, 1, 0, 0, 0});
    h.pass();

    const std::vector<Message> watched = watcher.take();
    EXPECT_EQ(wireOf(watched), wireOf(h.player(2).take()));
    EXPECT_TRUE(holdsType(watched, MsgTurnStart));
    EXPECT_TRUE(holdsType(watched, MsgAuctionClose));
    for (std::uint8_t type : {MsgActions, MsgYourIndex, MsgBailOffer, MsgOfferEcho})
        EXPECT_FALSE(holdsType(watched, type)) << "type " << int{type};
    const std::vector<Message> jailed = h.player(0).take();
    const std::vector<Message> moved = h.player(3).take();
    EXPECT_TRUE(holdsType(jailed, MsgActions) && holdsType(jailed, MsgBailOffer)) << "private frames were sent";
    EXPECT_TRUE(holdsType(moved, MsgYourIndex) && holdsType(moved, MsgOfferEcho));
}

// Watchers beyond limits.watchers are refused and just wait; a watcher's
// every request is refused and reaches nobody; when a watcher leaves, the
// next may watch. A MsgWatch with no game running is refused.
TEST(Watch, TheLimitAndAWatchersRequestsAreRefused) {
    ServerHarness h(freeConfig("Watchers 1\n"));
    h.startGame(2);
    TestPlayer& first = h.connect();
    TestPlayer& second = h.connect();
    h.pass();
    first.send(MsgWatch);
    second.send(MsgWatch);
    h.pass();
    EXPECT_EQ(h.server.watchers(), 1);
    EXPECT_TRUE(holdsType(first.take(), MsgGameStart));
    EXPECT_EQ(second.takeTypes(), Types{MsgQueued}) << "no game frames beyond the limit";
    EXPECT_EQ(h.refusals.queuedSeen, (std::vector<RefusalSeen>{{2, MsgWatch, Refusal::WatchersFull}}));
    EXPECT_FALSE(second.wire().closedByServer) << "it waits for its seat";

    struct Case {
        const char* what;
        Message request;
    };
    const Case cases[] = {
        {"build", makeMessage(MsgBuild, {Guild})},         {"end the turn", makeMessage(MsgEndTurn)},
        {"bid", makeMessage(MsgAuctionBid, {0, 1, 0, 0})}, {"chat", makeMessage(MsgChat, {3})},
        {"relay", makeMessage(MsgRelay, {1, 2, 3})},       {"get ready", makeMessage(MsgReady, {1})},
        {"take a name", makeMessage(MsgName, {'W', 0})},
    };
    const PlayerRecord before = h.record(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.refusals.queuedSeen.clear();
        first.sendFrame(c.request);
        h.pass();
        EXPECT_EQ(h.refusals.queuedSeen, (std::vector<RefusalSeen>{{1, c.request.type(), Refusal::WatcherCannotAct}}));
        EXPECT_TRUE(h.player(1).take().empty()) << "nothing reached the table";
        EXPECT_TRUE(first.take().empty());
    }
    EXPECT_EQ(h.record(0), before);
    EXPECT_EQ(h.server.current, 0);

    // Keeping alive and asking again are no refusals, and send nothing.
    h.refusals.queuedSeen.clear();
    first.send(MsgKeepAlive);
    first.send(MsgWatch);
    h.pass();
    EXPECT_TRUE(h.refusals.queuedSeen.empty());
    EXPECT_TRUE(first.take().empty());

    first.send(MsgQuit);
    h.pass();
    EXPECT_TRUE(first.wire().closedByServer);
    EXPECT_EQ(h.refusals.left, (std::vector<QueueLeft>{{1, true, QueueExit::Quit}}));
    const std::vector<Message> places = ofType(second.take(), MsgQueued);
    ASSERT_FALSE(places.empty());
    EXPECT_EQ(payloadOf(places.back()), (std::vector<std::uint8_t>{1, 1})) << "moved up";
    second.send(MsgWatch);
    h.pass();
    EXPECT_EQ(h.server.watchers(), 1);
    EXPECT_TRUE(holdsType(second.take(), MsgGameStart));

    // On the result screen the watcher is told the winner; there is no game
    // left to start watching.
    winWithAPalace(h);
    ASSERT_TRUE(h.server.onResultScreen());
    EXPECT_TRUE(holdsType(second.take(), MsgGameOver));
    TestPlayer& late = h.connect();
    h.pass();
    h.refusals.queuedSeen.clear();
    late.send(MsgWatch);
    h.pass();
    EXPECT_EQ(h.refusals.queuedSeen, (std::vector<RefusalSeen>{{2, MsgWatch, Refusal::UnexpectedMessage}}));
    EXPECT_EQ(h.server.watchers(), 1);
}

// The queue is seated first come, first served whether one watched or not;
// a watcher seated is a newcomer like any other and plays the next game, and
// what it sent for its seat before it watched (its name) is kept. A queued
// connection that never watches sees nothing but its place.
TEST(Watch, AWatcherIsSeatedInTurnAtTheNextLobbyAndPlays) {
    ServerHarness h(freeConfig("MaxPlayers 3\n"));
    h.startGame(2);
    TestPlayer& watcher = h.connect();
    TestPlayer& waiter = h.connect();
    h.pass();
    watcher.send(MsgName, {'W', 'a', 't', 'c', 'h', 'e', 'r', 0});
    watcher.send(MsgWatch);
    h.pass();
    ASSERT_EQ(h.server.watchers(), 1);
    winWithAPalace(h);
    ASSERT_TRUE(h.server.onResultScreen());
    EXPECT_TRUE(holdsType(watcher.take(), MsgGameOver));
    h.player(0).send(MsgReady, {1});
    h.player(1).send(MsgReady, {1});
    h.passes(3);

    ASSERT_TRUE(h.server.inLobby());
    ASSERT_EQ(h.server.count, 3) << "one free seat: the first in the queue";
    EXPECT_EQ(h.record(2).nameView(), "Watcher");
    EXPECT_EQ(h.server.queue.size(), 1u);
    EXPECT_EQ(h.server.watchers(), 0);
    // The ready flags of the result screen, then its seat: no MsgLobby
    // before its index, as for any newcomer.
    const Types seated = watcher.takeTypes();
    const auto index = std::find(seated.begin(), seated.end(), MsgYourIndex);
    ASSERT_NE(index, seated.end());
    EXPECT_EQ(std::find(seated.begin(), index, MsgLobby), index);
    EXPECT_NE(std::find(index, seated.end(), MsgLobby), seated.end());
    const std::vector<Message> waited = waiter.take();
    EXPECT_EQ(ofType(waited, MsgQueued).size(), waited.size()) << "nothing but its place";
    EXPECT_EQ(payloadOf(waited.back()), (std::vector<std::uint8_t>{1, 0}));

    for (int i = 0; i < 3; ++i) h.player(i).send(MsgReady, {1});
    h.passes(2);
    ASSERT_TRUE(h.server.inGame());
    h.endTurn();
    h.endTurn();
    ASSERT_EQ(h.server.current, 2);
    h.refusals.seen.clear();
    watcher.send(MsgBuild, {Guild});
    h.pass();
    EXPECT_TRUE(h.refusals.seen.empty());
    EXPECT_EQ(h.record(2).bld[Guild], 1);
}

// The same seeded game is played with no watcher, with one that stays, one
// that vanishes and one whose sends fail mid-game: every player receives the
// very same frames, and the game's invariants hold after every pass.
TEST(Watch, AWatcherThatGoesAwayLeavesTheGameAsItWouldHaveBeen) {
    enum class Watcher { None, Stays, Vanishes, SendsFail };
    const auto play = [](Watcher mode) {
        ServerHarness h(freeConfig("StartCards 2\n"));
        h.startGame(3);
        GameInvariants invariants(h.server);
        h.server.setObserver(&invariants);
        const auto pass = [&] {
            h.pass();
            invariants.afterPass();
        };
        TestPlayer* watcher = mode == Watcher::None ? nullptr : &h.connect();
        pass();
        if (watcher) watcher->send(MsgWatch);
        pass();
        for (int turn = 0; turn < 6; ++turn) {
            if (turn == 2 && mode == Watcher::Vanishes) watcher->wire().vanished = true;
            if (turn == 2 && mode == Watcher::SendsFail) watcher->wire().failSends = true;
            TestPlayer& current = h.player(h.server.current);
            current.send(MsgAuctionOpen, {1, 0xFF, 0, 0});
            pass();
            h.player((h.server.current + 1) % 3).send(MsgAuctionBid, {0, 1, 0, 0});
            pass();
            current.send(MsgBuild, {Guild});
            pass();
            current.send(MsgEndTurn);
            pass();
            pass();
        }
        EXPECT_EQ(invariants.broken(), "");
        EXPECT_EQ(invariants.turnsChecked(), 6u);
        EXPECT_TRUE(h.server.inGame());
        EXPECT_EQ(h.server.watchers(), mode == Watcher::Stays ? 1 : 0);
        EXPECT_EQ(h.server.queue.size(), mode == Watcher::Stays ? 1u : 0u);
        if (watcher && mode != Watcher::Stays) {
            EXPECT_TRUE(watcher->wire().closedByServer);
        }
        std::vector<std::vector<std::vector<std::uint8_t>>> seen;
        for (int i = 0; i < 3; ++i) seen.push_back(wireOf(h.player(i).take()));
        return seen;
    };
    const auto alone = play(Watcher::None);
    for (Watcher mode : {Watcher::Stays, Watcher::Vanishes, Watcher::SendsFail}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(play(mode), alone);
    }
}

// A queued connection is read within the frame budget a seat has, and one
// that stays over it is dropped from the queue.
TEST(Watch, AQueuedConnectionIsHeldToTheFrameBudget) {
    ServerHarness h(freeConfig("FramesPerSecond 20 FloodSeconds 3\n"));
    h.startGame(2);
    TestPlayer& flooder = h.connect();
    h.pass();
    flooder.send(MsgWatch);
    h.pass();
    ASSERT_EQ(h.server.watchers(), 1);
    h.refusals.queuedSeen.clear();
    int passes = 0;
    int handled = 0;
    while (!flooder.wire().closedByServer && passes < 100) {
        for (int k = 0; k < 30; ++k) flooder.send(MsgBuild, {Guild});
        h.pass();
        ++passes;
        handled += static_cast<int>(h.refusals.queuedSeen.size());
        h.refusals.queuedSeen.clear();
    }
    EXPECT_TRUE(flooder.wire().closedByServer);
    // Three seconds flooded in a row, ten passes each: dropped within the
    // fourth, having been handled at most twice the budget a second.
    EXPECT_LE(passes, 40);
    EXPECT_LE(handled, 2 * 20 * (passes / 10 + 1));
    EXPECT_EQ(h.refusals.left, (std::vector<QueueLeft>{{1, true, QueueExit::Flooded}}));
    EXPECT_EQ(h.server.watchers(), 0);
    EXPECT_TRUE(h.server.inGame());
}

}  // namespace
}  // namespace tolvane::testing
