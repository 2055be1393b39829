// The result screen and the next game, and players leaving in the middle of
// a game: slot moves, new indices, deals that follow or end, the lobby.
#include <gtest/gtest.h>

#include <algorithm>

#include "server_harness.h"
#include "status_screen.h"

namespace tolvane::testing {

using namespace tolvane::server;
namespace {

// Players who leave a game are removed at once, seats not held (held seats
// are tested in rejoin_test.cpp).
const std::string kRemovedAtOnce = "RejoinSeconds 0\n";

using Types = std::vector<std::uint8_t>;

void winWithPalace(ServerHarness& h) {
    const int c = h.server.current;
    for (std::uint8_t b : {std::uint8_t{Guild}, std::uint8_t{Harbor}, std::uint8_t{Manufacture}, std::uint8_t{Walls},
                           std::uint8_t{Palace}})
        h.player(c).send(MsgBuild, {b});
    h.pass();
}

TEST(ResultScreen, AcknowledgementsStartTheNextGame) {
    ServerHarness h(freeConfig());
    h.startGame(3);
    h.endTurn();
    winWithPalace(h);
    ASSERT_TRUE(h.server.onResultScreen());
    for (int i = 0; i < 3; ++i) {
        auto over = ofType(h.player(i).take(), MsgGameOver);
        ASSERT_EQ(over.size(), 1u);
        EXPECT_EQ(over[0].at(0), 1);
        EXPECT_EQ(h.record(i).ready, 0);
    }
    EXPECT_NE(statusScreen(h.server).find("Player 2  Ready: no"), std::string::npos);

    h.player(0).send(MsgReady, {0});  // any MsgReady acknowledges
    h.player(0).send(MsgReady, {1});  // a second one changes nothing
    h.player(0).send(MsgBuild, {0});  // game messages are dropped
    h.pass();
    EXPECT_EQ(h.record(0).ready, 1);
    EXPECT_EQ(h.takeRefusal(), Refusal::UnexpectedMessage);
    EXPECT_EQ(h.player(1).takeTypes(), (Types{MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo}));

    // One leaves, the last acknowledges: the game restarts with the two.
    h.player(1).wire().vanished = true;
    h.player(2).send(MsgReady, {1});
    h.pass();
    EXPECT_EQ(h.server.count, 2);
    EXPECT_TRUE(h.server.onResultScreen());
    h.pass();
    ASSERT_TRUE(h.server.inGame());
    EXPECT_EQ(h.server.current, 0);
    auto got = h.player(2).take();
    EXPECT_EQ(ofType(got, MsgYourIndex).size(), 1u);
    EXPECT_EQ(ofType(got, MsgGameStart).size(), 1u);
    EXPECT_EQ(h.record(1).bld[Palace], 0) << "fresh hands";
    EXPECT_EQ(h.record(1).res[Wood], 3);
}

TEST(ResultScreen, SilentPlayerIsProbedAndRemovedWhenTheProbeFails) {
    ServerHarness h(freeConfig());
    h.startGame(3);
    winWithPalace(h);
    ASSERT_TRUE(h.server.onResultScreen());
    for (int i = 0; i < 3; ++i) h.player(i).take();
    h.player(0).send(MsgReady, {1});
    h.player(1).send(MsgReady, {1});
    h.passes(51);
    EXPECT_EQ(h.player(2).takeTypes(),
              (std::vector<std::uint8_t>{MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo,
                                         MsgPlayerInfo, MsgKeepAlive}));
    EXPECT_TRUE(h.server.onResultScreen()) << "the silent player holds up the next game";
    h.player(2).wire().failSends = true;
    h.passes(51);
    EXPECT_EQ(h.server.count, 2);
    EXPECT_TRUE(h.server.inGame());
}

TEST(LeavingDuringAGame, LastSlotMovesAndIndicesFollow) {
    ServerHarness h(freeConfig(kRemovedAtOnce));
    h.startGame(3);
    h.endTurn();
    h.endTurn();  // player 2's turn
    h.player(2).send(MsgAuctionOpen, {1, 0, 0, 0});
    h.pass();
    h.player(0).send(MsgAuctionBid, {0, 0, 0, 0});
    h.pass();
    for (int i = 0; i < 3; ++i) h.player(i).take();

    // Player 1's connection fails during a broadcast.
    h.player(1).wire().failSends = true;
    h.player(2).send(MsgPeek);
    h.pass();
    ASSERT_EQ(h.server.count, 2);
    EXPECT_TRUE(h.player(1).wire().closedByServer);
    EXPECT_EQ(h.server.current, 1) << "the current player moved from slot 2 to 1";
    EXPECT_EQ(h.server.deals.auction.auctioneer, 1);
    EXPECT_EQ(h.server.deals.auction.offers[1], (Amounts{1, 0, 0, 0}));
    EXPECT_EQ(h.server.deals.auction.offers[0], (Amounts{0, 0, 0, 0}));
    EXPECT_EQ(h.server.deals.auction.offers[2], (Amounts{-1, -1, -1, -1}));
    auto moved = h.player(2).take();
    ASSERT_EQ(typesOf(moved), (Types{MsgActions, MsgPlayerInfo, MsgTurnStart, MsgYourIndex, MsgPlayerInfo,
                                     MsgPlayerInfo, MsgPlayerInfo}));
    EXPECT_EQ(moved[2].at(0), 1) << "the turn's new index";
    EXPECT_EQ(moved[3].at(0), 1);
    EXPECT_EQ(moved[5].at(0), 2) << "the new count";
    EXPECT_EQ(moved[6].at(1), 1);

    // The moved player goes on with its turn under its new index and settles.
    h.player(2).send(MsgAuctionClose, {0});
    h.pass();
    EXPECT_EQ(ofType(h.player(0).take(), MsgAuctionClose).size(), 1u);
    EXPECT_EQ(h.record(1).res[Wood], 4);
}

// Peers learn whose turn it is only from MsgTurnStart. When the current
// player's slot moves, everybody hears the turn's new index at once; the
// moved player hears it before its own new index, so it does not take it for
// a fresh start of its own turn. The turn goes on as it was: no draws, the
// same actions left, the player's auction still open.
TEST(LeavingDuringAGame, TheNewIndexOfAMovedCurrentPlayerIsAnnounced) {
    ServerHarness h(freeConfig(kRemovedAtOnce));
    h.startGame(4);
    h.endTurn();
    h.endTurn();
    h.endTurn();  // player 3's turn
    h.player(3).send(MsgAuctionOpen, {1, 0, 0, 0});
    h.pass();
    const PlayerRecord mover = h.record(3);
    const int actionsLeft = h.server.slots[3].actionsLeft;
    for (int i = 0; i < 4; ++i) h.player(i).take();
    h.player(1).wire().vanished = true;
    h.pass();  // player 3 moves into slot 1
    ASSERT_EQ(h.server.current, 1);
    for (int i : {0, 2, 3}) {
        SCOPED_TRACE(i);
        const Types got = h.player(i).takeTypes();
        ASSERT_EQ(std::count(got.begin(), got.end(), MsgTurnStart), 1);
        if (i == 3) {
            EXPECT_LT(std::find(got.begin(), got.end(), MsgTurnStart), std::find(got.begin(), got.end(), MsgYourIndex));
        }
    }
    EXPECT_EQ(payloadOf(ofType(h.player(0).wire().outbound, MsgTurnStart).back()), (std::vector<std::uint8_t>{1}));
    h.pass();
    EXPECT_TRUE(ofType(h.player(0).take(), MsgTurnStart).empty()) << "announced once";
    EXPECT_EQ(h.record(1), mover) << "no new draws";
    EXPECT_EQ(h.server.slots[1].actionsLeft, actionsLeft);
    EXPECT_EQ(h.server.deals.auction.auctioneer, 1);
    h.player(3).send(MsgAuctionClose, {0xFF});
    h.pass();
    EXPECT_EQ(h.server.slots[1].actionsLeft, actionsLeft - 1) << "the turn goes on";
    EXPECT_EQ(h.takeRefusal(), Refusal::None);
}

TEST(LeavingDuringAGame, RemovedCurrentPlayerPassesTheTurnAndEndsItsDeals) {
    ServerHarness h(freeConfig(kRemovedAtOnce));
    h.startGame(3);
    h.player(0).send(MsgAuctionOpen, {1, 0, 0, 0});
    h.pass();
    for (int i = 0; i < 3; ++i) h.player(i).take();
    h.player(0).wire().vanished = true;
    h.pass();
    ASSERT_EQ(h.server.count, 2);
    EXPECT_EQ(h.server.playersLeft, 2);
    EXPECT_EQ(h.server.deals.auction.auctioneer, -1);
    auto got = h.player(1).take();
    ASSERT_FALSE(ofType(got, MsgAuctionClose).empty());
    EXPECT_EQ(ofType(got, MsgAuctionClose)[0].at(0), 0xFF);
    h.pass();
    // Player 2 now sits in slot 0, where the turn goes next.
    EXPECT_EQ(h.server.current, 0);
    EXPECT_EQ(h.record(0).nameView(), "Player 3");
    auto turn = ofType(h.player(2).take(), MsgTurnStart);
    ASSERT_EQ(turn.size(), 1u);
    EXPECT_EQ(turn[0].at(0), 0);
}

TEST(LeavingDuringAGame, BailAndConspiracyEndWithTheirParties) {
    ServerHarness h(freeConfig(kRemovedAtOnce + "CostGuild 1 1 1 1"));
    h.startGame(4);
    h.record(1).jailed = 1;
    h.record(3).bld[Guild] = 1;
    h.player(0).send(MsgBailOffer, {1, 1, 0, 0, 0});
    h.player(0).send(MsgConspiracyOpen, {Guild, 3});
    h.pass();
    for (int i = 0; i < 4; ++i) h.player(i).take();
    h.player(3).wire().vanished = true;   // the conspiracy's target
    h.player(1).wire().failSends = true;  // the jailed player
    h.player(0).send(MsgPeek);
    h.pass();
    EXPECT_EQ(h.server.count, 2);
    EXPECT_FALSE(h.server.deals.bailPending);
    EXPECT_EQ(h.server.deals.conspirator, -1);
    auto got = h.player(0).take();
    auto answer = ofType(got, MsgBailAnswer);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].length(), 1) << "a refusal";
    auto decided = ofType(got, MsgConspiracyDecide);
    ASSERT_EQ(decided.size(), 1u);
    EXPECT_EQ(decided[0].at(0), 0) << "called off";
}

TEST(LeavingDuringAGame, TooFewPlayersReturnToTheLobby) {
    ServerHarness h(freeConfig(kRemovedAtOnce));
    h.startGame(2);
    h.player(1).wire().vanished = true;
    h.pass();
    EXPECT_TRUE(h.server.inLobby());
    EXPECT_EQ(h.server.count, 1);
    EXPECT_EQ(h.player(0).takeTypes(), (Types{MsgLobby, MsgPlayerInfo}));
    EXPECT_EQ(h.record(0).res[Wood], 0) << "the lobby clears the game fields";

    // A newcomer joins and both get ready: a fresh game.
    TestPlayer& late = h.join();
    h.player(0).send(MsgReady, {1});
    late.send(MsgReady, {1});
    h.passes(2);
    EXPECT_TRUE(h.server.inGame());
}

}  // namespace
}  // namespace tolvane::testing
