// The bot's game copy: belief arithmetic, and what each message changes.
#include <gtest/gtest.h>

#include "bot_fixture.h"

namespace tolvane::testing {

using namespace tolvane::bot;
namespace {

// A belief entry of -1 means the amount is unknown. Each case runs one of the three operations on
// one entry.
TEST(Belief, SubtractAddRaise) {
    struct Case {
        const char* what;
        // Each operation takes an entry and an amount and returns the new entry.
        std::int8_t (*op)(std::int8_t, int);
        int entry, n, expected;
    };
    const Case cases[] = {
        {"unknown stays unknown", beliefSubtract, -1, 2, -1},
        {"3 - 1", beliefSubtract, 3, 1, 2},
        {"1 - 2 forgets", beliefSubtract, 1, 2, -1},
        {"exactly to zero", beliefSubtract, 2, 2, 0},
        {"unknown counts as 0 when adding", beliefAdd, -1, 2, 2},
        {"plain add", beliefAdd, 3, 1, 4},
        {"add never wraps", beliefAdd, 120, 20, 127},
        {"raise to a bid", beliefRaise, 1, 3, 3},
        {"raise keeps more", beliefRaise, 5, 3, 5},
        {"raise an unknown", beliefRaise, -1, 0, 0},
    };
    // 120 + 20 would exceed the int8 range, so beliefAdd stops at 127.
    for (const auto& c : cases) EXPECT_EQ(c.op(static_cast<std::int8_t>(c.entry), c.n), c.expected) << c.what;
}

// Three players are seated. The bot is seat 0 and it is player 1's turn, so builds, steals and
// auctions below are credited to player 1.
struct HandlerTest : BotFixture, ::testing::Test {
    HandlerTest() {
        startGame({player("Ada"), player("Bob"), player("Cy")}, 0);
        bot->TEST_gameModel().currentPlayer = 1;
    }
    // run() queues one message and ticks, so each message is handled by the state current at that
    // moment.
    void run(const Message& m) {
        deliver(m);
        bot->tick();
    }
    std::int8_t belief(int p, int r) const { return bot->gameModel().resourceBelief[p][r]; }
};

TEST_F(HandlerTest, BuildLowersTheBuildersBeliefByTheCost) {
    bot->TEST_gameModel().rules.cost[Tower] = {2, 1, 0, 0};
    bot->TEST_gameModel().resourceBelief[1] = {-1, 3, 1, 4};
    // With a tower cost of {2,1,0,0}, Wood stays unknown, Stone goes from 3 to 2, and Clay and
    // Iron keep their values.
    run(makeMessage(MsgBuild, {Tower}));
    EXPECT_EQ(belief(1, Wood), -1);
    EXPECT_EQ(belief(1, Stone), 2);
    EXPECT_EQ(belief(1, Clay), 1);
    EXPECT_EQ(belief(1, Iron), 4);
    // A building index past the table changes nothing and does not crash.
    run(makeMessage(MsgBuild, {200}));
    // Stone is unchanged by the out-of-range build.
    EXPECT_EQ(belief(1, Stone), 2);
}

// The steal payload is resource, victim and result. Only a result of 1 moves a unit to the current
// player.
TEST_F(HandlerTest, StealMovesOneUnitOnlyWhenStolen) {
    bot->TEST_gameModel().resourceBelief[2][Clay] = 2;
    // A result of -1 (caught) or 0 (failed) leaves both beliefs as they were.
    run(amountsMessage(MsgSteal, {Clay, 2, -1}));  // caught
    run(amountsMessage(MsgSteal, {Clay, 2, 0}));   // failed
    EXPECT_EQ(belief(2, Clay), 2);
    EXPECT_EQ(belief(1, Clay), -1);
    run(amountsMessage(MsgSteal, {Clay, 2, 1}));
    // The victim's Clay drops from 2 to 1. The thief's unknown Clay counts as 0, so it becomes 1.
    EXPECT_EQ(belief(2, Clay), 1);
    EXPECT_EQ(belief(1, Clay), 1);
}

// The auctioneer's offer entry holds the lot, and each bidder's entry holds its bid. Bids raise
// beliefs, and the close moves both amounts.
TEST_F(HandlerTest, AuctionBidsRaiseBeliefsAndTheCloseMovesLotAndBid) {
    AuctionRecord a;
    a.auctioneer = 1;
    a.offers[1] = {2, 0, 0, -1};
    std::array<std::uint8_t, AuctionRecord::kSize> buf{};
    a.encode(buf.data());
    // Opening an auction moves the bot into the offer state.
    run(makeMessage(MsgAuctionOpen, buf));
    EXPECT_TRUE(bot->isCurrentState(bot->stateAuctionOffer));
    a.offers[2] = {0, 0, 0, 3};
    a.encode(buf.data());
    // Player 2's bid of 3 Iron raises player 2's Iron belief to at least 3.
    run(makeMessage(MsgAuctionBid, buf));
    EXPECT_EQ(belief(1, Wood), 2);
    EXPECT_EQ(belief(2, Iron), 3);
    // The close payload names the winner, seat 2.
    run(amountsMessage(MsgAuctionClose, {2}));
    EXPECT_TRUE(bot->isCurrentState(bot->statePlay));
    // The lot went from the auctioneer to the winner, the bid the other way.
    EXPECT_EQ(belief(1, Wood), 0);
    // The auctioneer's Wood goes from 2 to 0, while the winner's unknown Wood gains the lot: -1
    // counts as 0, plus 2 makes 2.
    EXPECT_EQ(belief(2, Wood), 2);
    EXPECT_EQ(belief(2, Iron), 0);
    // The winner pays the 3 Iron it bid, and the auctioneer's unknown Iron becomes 3.
    EXPECT_EQ(belief(1, Iron), 3);
}

TEST_F(HandlerTest, AuctionCloseWithoutWinnerChangesNoBelief) {
    bot->TEST_gameModel().auction.auctioneer = 1;
    bot->TEST_gameModel().auction.offers[1] = {2, 0, 0, 0};
    bot->TEST_gameModel().resourceBelief[1] = {4, 4, 4, 4};
    bot->changeState(bot->stateAuctionOffer);
    // awaitingReply is set so the test can show that the close clears it.
    bot->TEST_gameModel().awaitingReply = true;
    // A winner of -1 means no winner: the state and the flag reset, but no resources move.
    run(amountsMessage(MsgAuctionClose, {-1}));
    EXPECT_TRUE(bot->isCurrentState(bot->statePlay));
    EXPECT_FALSE(bot->gameModel().awaitingReply);
    EXPECT_EQ(bot->gameModel().resourceBelief[1], (Amounts{4, 4, 4, 4}));
}

// Bail and bail-offer are separate states. A counter-offer is stored in the bail state even while
// the bail-offer state is current.
TEST_F(HandlerTest, CounterOfferWhileJailedStillLandsInTheBailInstance) {
    // The first byte is the requester, followed by four amounts.
    run(amountsMessage(MsgBailOffer, {1, 0, 1, 0, 0}));
    EXPECT_TRUE(bot->isCurrentState(bot->stateBailOffer));
    EXPECT_EQ(bot->stateBailOffer.requester, 1);
    // Clearing offerArrived here shows that the counter-offer is not recorded in this state.
    bot->stateBailOffer.offerArrived = false;  // answered already
    run(amountsMessage(MsgCounterOffer, {1, 0, 0, 2, 0}));
    EXPECT_TRUE(bot->isCurrentState(bot->stateBailOffer));
    EXPECT_TRUE(bot->stateBail.offerArrived);
    // The four amounts after the player byte become the counter-offer.
    EXPECT_EQ(bot->stateBail.counterOffer, (Amounts{0, 0, 2, 0}));
}

// Seats 8 and 255 and an own index of 12 are refused, because they lie past the tables.
TEST_F(HandlerTest, IndicesPastTheTablesAndLongPayloadsAreIgnored) {
    const PlayerRecord before = bot->gameModel().players[1];
    run(playerInfo(3, 8, player("Intruder", {9, 9, 9, 9})));
    run(playerInfo(3, 255, player("Intruder")));
    run(makeMessage(MsgYourIndex, {12}));
    EXPECT_EQ(bot->gameModel().ownIndex, 0);
    EXPECT_EQ(bot->gameModel().players[1], before);
    // A player record with trailing bytes: the record is taken, the rest dropped.
    std::vector<std::uint8_t> payload(2 + PlayerRecord::kSize + 40, 0x55);
    // The payload is a player count of 3 and seat 2, then a full record followed by 40 filler
    // bytes.
    payload[0] = 3;
    payload[1] = 2;
    player("Cy", {1, 2, 3, 4}).encode(payload.data() + 2);
    run(makeMessage(MsgPlayerInfo, payload));
    EXPECT_EQ(bot->gameModel().players[2].res, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    // Seat 3 stays an empty record, so the filler bytes are not read as another player.
    EXPECT_EQ(bot->gameModel().players[3], PlayerRecord{});
    // Steals and closes naming players 8 and above touch nothing.
    bot->TEST_gameModel().currentPlayer = 10;
    // The thief is seat 10 and the victim seat 9, then seat 10 steals from seat 1. Neither frame
    // is applied.
    run(amountsMessage(MsgSteal, {0, 9, 1}));
    run(amountsMessage(MsgSteal, {0, 1, 1}));
    run(amountsMessage(MsgAuctionClose, {30}));
    // Seat 1's beliefs are all still unknown from start-up, which shows that no steal or close was
    // applied.
    EXPECT_EQ(bot->gameModel().resourceBelief[1], (Amounts{-1, -1, -1, -1}));
}

// Each case first resets seat 2 to Cy with one guild and a count of 3, then sends Dee's record cut
// to the given number of bytes.
TEST_F(HandlerTest, AFrameCutShortIsDroppedWhole) {
    // Dee's record would replace Cy's in seat 2 of four, sent cut after
    // `bytes` record bytes (name 0..19, flags and cash 20..22, resources
    // 23..26, buildings 27..33): only the whole record is taken, a shorter
    // one changes nothing, not even the player count before it.
    struct Case {
        const char* what;
        std::size_t bytes;
        std::string_view name;
        std::array<std::uint8_t, 4> res;
        std::uint8_t guilds;
        int count;
    };
    const Case cases[] = {
        {"nothing", 0, "Cy", {1, 2, 3, 4}, 1, 3},
        {"the name only", 20, "Cy", {1, 2, 3, 4}, 1, 3},
        {"all but the last building", PlayerRecord::kSize - 1, "Cy", {1, 2, 3, 4}, 1, 3},
        {"whole", PlayerRecord::kSize, "Dee", {7, 8, 9, 10}, 0, 4},
    };
    std::array<std::uint8_t, PlayerRecord::kSize> dee{};
    player("Dee", {7, 8, 9, 10}).encode(dee.data());
    for (const Case& c : cases) {
        // The reset makes every case start from the same seat 2 and player count.
        run(playerInfo(3, 2, player("Cy", {1, 2, 3, 4}, {1, 0, 0, 0, 0, 0, 0})));
        std::vector<std::uint8_t> payload(2 + c.bytes);
        payload[0] = 4;
        payload[1] = 2;
        // Only the first c.bytes bytes of Dee's record are copied after the count and seat bytes.
        std::copy_n(dee.begin(), c.bytes, payload.begin() + 2);
        run(makeMessage(MsgPlayerInfo, payload));
        const PlayerRecord& seat = bot->gameModel().players[2];
        EXPECT_EQ(seat.nameView(), c.name) << c.what;
        EXPECT_EQ(seat.res, c.res) << c.what;
        EXPECT_EQ(seat.bld[Guild], c.guilds) << c.what;
        // Only the whole record raises the count to 4. Every shorter frame leaves it at 3.
        EXPECT_EQ(bot->gameModel().playerCount, c.count) << c.what;
    }
    // The same rule for every type: a turn start with no player named, a
    // steal outcome without its result and an auction record one byte short.
    bot->TEST_gameModel().currentPlayer = 1;
    // A turn start with no payload names no player, so the current player stays 1.
    run(makeMessage(MsgTurnStart));
    EXPECT_EQ(bot->gameModel().currentPlayer, 1);
    const auto beliefs = bot->gameModel().resourceBelief;
    // The steal frame has a resource and a victim but no result byte, so no belief moves.
    run(makeMessage(MsgSteal, {0, 2}));
    EXPECT_EQ(bot->gameModel().resourceBelief, beliefs);
    const AuctionRecord before = bot->gameModel().auction;
    // The bid is one byte short of an auction record and is dropped.
    run(makeMessage(MsgAuctionBid, std::vector<std::uint8_t>(AuctionRecord::kSize - 1, 1)));
    EXPECT_EQ(bot->gameModel().auction, before);
}

// A turn start sets the current player from its payload, marks the first decision of the turn and
// clears the per-turn flags.
TEST_F(HandlerTest, TurnStartResetsTurnFlagsAndMarksTheFirstDecision) {
    bot->TEST_gameModel().bailTried[2] = true;
    bot->TEST_gameModel().auctionClosedThisTurn = true;
    bot->TEST_gameModel().firstDecisionOfTurn = false;
    bot->TEST_gameModel().awaitingReply = true;  // keeps the decision step from acting in this test
    // The payload byte names seat 0, the bot itself, as the current player.
    run(makeMessage(MsgTurnStart, {0}));
    EXPECT_EQ(bot->gameModel().currentPlayer, 0);
    EXPECT_TRUE(bot->gameModel().firstDecisionOfTurn);
    EXPECT_FALSE(bot->gameModel().bailTried[2]);
    EXPECT_FALSE(bot->gameModel().auctionClosedThisTurn);
}

// The initiator and two other players are invited. When the conspiracy is carried out, each
// pledger's belief drops by its pledge.
TEST_F(HandlerTest, ConspiracyCarriedOutLowersThePledgersBeliefs) {
    ConspiracyRecord c;
    c.initiator = 1;
    c.target = 0;
    c.building = Guild;
    // Seats 0 to 2 are invited, and the other five slots are not.
    c.invited = {1, 1, 1, 0, 0, 0, 0, 0};
    c.pledges[1] = {2, 0, 0, 0};
    c.pledges[2] = {0, 1, 0, 0};
    bot->TEST_gameModel().resourceBelief[1] = {3, 3, 3, 3};
    bot->TEST_gameModel().resourceBelief[2] = {3, 3, 3, 3};
    std::array<std::uint8_t, 1 + ConspiracyRecord::kSize> payload{};
    // The byte before the record is 1, which the test name reads as carried out.
    payload[0] = 1;
    c.encode(payload.data() + 1);
    bot->changeState(bot->stateConspireOffer);
    bot->TEST_gameModel().awaitingReply = true;
    // The decision also ends the offer state and returns the bot to play.
    run(makeMessage(MsgConspiracyDecide, payload));
    EXPECT_TRUE(bot->isCurrentState(bot->statePlay));
    // Player 1 pledged 2 Wood, so Wood drops from 3 to 1. Player 2 pledged 1 Stone, so Stone drops
    // from 3 to 2.
    EXPECT_EQ(bot->gameModel().resourceBelief[1], (Amounts{1, 3, 3, 3}));
    EXPECT_EQ(bot->gameModel().resourceBelief[2], (Amounts{3, 2, 3, 3}));
}

}  // namespace
}  // namespace tolvane::testing
