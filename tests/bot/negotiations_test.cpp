// Auctions, bail deals and conspiracies from the bot's side.
#include <gtest/gtest.h>

#include "bot_fixture.h"

namespace tolvane::testing {

using namespace tolvane::bot;
namespace {

// Zero-initialised so any byte encode leaves unwritten is 0 rather than garbage.
std::array<std::uint8_t, AuctionRecord::kSize> encoded(const AuctionRecord& a) {
    std::array<std::uint8_t, AuctionRecord::kSize> buf{};
    a.encode(buf.data());
    return buf;
}

std::array<std::uint8_t, ConspiracyRecord::kSize> encoded(const ConspiracyRecord& c) {
    std::array<std::uint8_t, ConspiracyRecord::kSize> buf{};
    c.encode(buf.data());
    return buf;
}

// Reads four consecutive signed bytes starting at offset as one set of amounts.
Amounts amountsOf(const Message& m, int offset) {
    return {m.signedAt(offset), m.signedAt(offset + 1), m.signedAt(offset + 2), m.signedAt(offset + 3)};
}

// ---- Another player's auction ----

struct Bidder : BotFixture {
    // The bot sits at index 1 while Ann holds the turn, and a Guild is chosen so spare and lacking
    // resources are judged against its cost.
    Bidder() {
        startGame({player("Ann"), player("Me"), player("Ben")}, 1);
        bot->TEST_gameModel().currentPlayer = 0;
        bot->TEST_chooseBuilding(Guild);  // costs one of each
    }
    void open(Amounts lot) {
        AuctionRecord a;
        a.auctioneer = 0;
        a.offers[0] = lot;
        // Kept so a test can change offers and echo the whole record back as the server would.
        auction = a;
        deliver(makeMessage(MsgAuctionOpen, encoded(a)));
    }
    AuctionRecord auction;
};
struct BidderTest : Bidder, ::testing::Test {};

TEST_F(BidderTest, PassesOnceWhenTheLotIsOfNoUse) {
    // Exactly a Guild's cost, so the lot neither fills a gap nor can be paid from spare.
    bot->TEST_gameModel().players[1].res = {1, 1, 1, 1};  // nothing spare, nothing lacking
    open({2, 0, 0, 0});
    bot->tick();
    bot->tick();
    auto bids = net.sentOf(MsgAuctionBid);
    ASSERT_EQ(bids.size(), 1u);
    EXPECT_EQ(bids[0].length(), 4);
    // A pass is a four-byte bid of -2 in the first slot.
    EXPECT_EQ(amountsOf(bids[0], 0), (Amounts{-2, 0, 0, 0}));
    // The server's echo of the bot's own pass must not trigger a second pass.
    auction.offers[1] = {-2, 0, 0, 0};
    deliver(makeMessage(MsgAuctionBid, encoded(auction)));
    bot->tick();
    bot->tick();
    EXPECT_EQ(net.sentOf(MsgAuctionBid).size(), 1u);
}

TEST_F(BidderTest, BidsWhatItCanSpareUpToTheLotsValue) {
    struct Case {
        bool buyInCash;
        Amounts bid;
    };
    // Spare Stone and Iron, lacking Wood; the lot offers 9 Wood and asks for Iron.
    for (const Case& c : {Case{false, {0, 0, 0, 2}}, Case{true, {0, 1, 0, 2}}}) {
        Bidder t;
        t.bot->TEST_gameModel().rules.buyInCash = c.buyInCash;
        t.bot->TEST_gameModel().players[1].res = {0, 3, 1, 3};
        t.open({9, 0, 0, -1});
        t.bot->tick();
        t.bot->tick();
        const auto bids = t.net.sentOf(MsgAuctionBid);
        ASSERT_EQ(bids.size(), 1u);
        EXPECT_EQ(amountsOf(bids[0], 0), c.bid) << "BuyInCash " << c.buyInCash;
    }
}

// ---- The bot's own auction ----

struct Auctioneer : BotFixture {
    // The bot is index 0, holds the turn and has its own auction open: 3 Wood offered for 1 Iron.
    Auctioneer() {
        startGame({player("Me"), player("Ann"), player("Ben")}, 0);
        bot->TEST_gameModel().currentPlayer = 0;
        bot->TEST_gameModel().awaitingReply = true;
        auction.auctioneer = 0;
        auction.offers[0] = {3, 0, 0, -1};
        deliver(makeMessage(MsgAuctionOpen, encoded(auction)));
        // One tick takes in the opening; clearing the sent frames leaves each test counting only
        // what follows.
        bot->tick();
        net.sent.clear();
    }
    // Sets Ann's and Ben's offers in the record, delivers it as a bid frame and lets the bot read
    // it.
    void bids(Amounts ann, Amounts ben) {
        auction.offers[1] = ann;
        auction.offers[2] = ben;
        deliver(makeMessage(MsgAuctionBid, encoded(auction)));
        bot->tick();
    }
    bool hasEmotionAbout(const std::string& reason) const {
        for (const auto& e : bot->emotionEngine().character().emotions)
            if (e.reason == reason) return true;
        return false;
    }
    AuctionRecord auction;
};
struct AuctioneerTest : Auctioneer, ::testing::Test {};

TEST_F(AuctioneerTest, ClosesAtOnceWhenEveryonePassed) {
    ASSERT_TRUE(bot->isCurrentState(bot->stateAuctionWait));
    bids({-2, 0, 0, 0}, {-1, -1, -1, -1});
    bot->tick();
    // Ben's all -1 offer counts as no answer yet, so Ann's pass alone closes nothing.
    EXPECT_TRUE(net.sent.empty()) << "Ben has not answered yet";
    bids({-2, 0, 0, 0}, {-2, 0, 0, 0});
    bot->tick();
    ASSERT_EQ(net.sentOf(MsgAuctionClose).size(), 1u);
    // A close naming -1 means no winner.
    EXPECT_EQ(net.sentOf(MsgAuctionClose)[0].signedAt(0), -1);
    // The clock never moved: an auction everyone passed on closes without waiting out a period.
    EXPECT_EQ(clock.nowMs(), 0u);
    EXPECT_TRUE(bot->gameModel().awaitingReply);
    EXPECT_TRUE(hasEmotionAbout("Auction Fail"));
    bot->tick();
    EXPECT_EQ(net.sentOf(MsgAuctionClose).size(), 1u);
}

TEST_F(AuctioneerTest, WithoutBidsClosesAfterFiveWaitingPeriods) {
    for (int i = 0; i < 5; ++i) {
        // 2499 ms plus 1 ms makes each period exactly 2500 ms, checking that no frame leaves just
        // before or at a period's end.
        clock.advance(2499);
        bot->tick();
        clock.advance(1);
        bot->tick();
        EXPECT_TRUE(net.sent.empty()) << "period " << i;
    }
    // Only the tick after the fifth full period closes the auction, and a close by time raises no
    // "Auction Fail" feeling.
    bot->tick();
    ASSERT_EQ(net.sentOf(MsgAuctionClose).size(), 1u);
    EXPECT_EQ(net.sentOf(MsgAuctionClose)[0].signedAt(0), -1);
    EXPECT_FALSE(hasEmotionAbout("Auction Fail"));
}

TEST_F(AuctioneerTest, EqualBidsGoToTheBetterLikedBidder) {
    bids({0, 0, 0, 1}, {0, 0, 0, 1});
    bot->tick();  // the bids keep the auction open
    // Zeroing the remaining waiting periods makes the next tick close instead of waiting for more
    // bids.
    bot->stateAuctionWait.waitRounds = 0;
    bot->tick();
    ASSERT_EQ(net.sentOf(MsgAuctionClose).size(), 1u);
    EXPECT_EQ(net.sentOf(MsgAuctionClose)[0].signedAt(0), 1) << "equal liking: the earlier bidder";

    // A second, untouched fixture, so only the added liking for Ben differs from the first half.
    Auctioneer liked;
    liked.bot->TEST_emotionEngine().updateRelation("Ben", 0.5f, emotionPoint(Joy));
    liked.bids({0, 0, 0, 1}, {0, 0, 0, 1});
    liked.bot->tick();
    liked.bot->stateAuctionWait.waitRounds = 0;
    liked.bot->tick();
    ASSERT_EQ(liked.net.sentOf(MsgAuctionClose).size(), 1u);
    EXPECT_EQ(liked.net.sentOf(MsgAuctionClose)[0].signedAt(0), 2);
}

// Ann's single Wood and Ben's empty bid are both worth less than the lot, so the close names no
// winner.
TEST_F(AuctioneerTest, BidsWorthLessThanTheLotDoNotQualify) {
    bids({1, 0, 0, 0}, {0, 0, 0, 0});
    bot->tick();
    bot->stateAuctionWait.waitRounds = 0;
    bot->tick();
    ASSERT_EQ(net.sentOf(MsgAuctionClose).size(), 1u);
    EXPECT_EQ(net.sentOf(MsgAuctionClose)[0].signedAt(0), -1);
}

// ---- Bail offered to the jailed bot ----

struct Jailed : BotFixture {
    // The bot is index 1, jailed while Ann holds the turn, and values resources against a Guild.
    Jailed() {
        startGame({player("Ann"), player("Me"), player("Ben")}, 1);
        bot->TEST_gameModel().currentPlayer = 0;
        bot->TEST_gameModel().players[1].jailed = 1;
        bot->TEST_chooseBuilding(Guild);
    }
    // Sets the bot's stock, delivers a bail offer from player 0 asking the given amounts, and
    // returns the one frame the bot answers with.
    Message answerTo(Amounts asked, std::array<std::uint8_t, 4> res) {
        bot->TEST_gameModel().players[1].res = res;
        deliver(amountsMessage(MsgBailOffer, {0, asked[0], asked[1], asked[2], asked[3]}));
        bot->tick();
        bot->tick();
        EXPECT_EQ(net.sent.size(), 1u);
        // An empty Message stands in when nothing was sent, so back() is never called on an empty
        // list after the expectation above fails.
        return net.sent.empty() ? Message{} : net.sent.back();
    }
};
struct JailedTest : Jailed, ::testing::Test {};

TEST_F(JailedTest, RefusesWithoutSpareResources) {
    const Message m = answerTo({1, 0, 0, 0}, {1, 1, 1, 1});
    EXPECT_EQ(m.type(), MsgBailAnswer);
    // A one-byte answer of 0 is a refusal.
    EXPECT_EQ(m.length(), 1);
    EXPECT_EQ(m.at(0), 0);
}

TEST_F(JailedTest, AcceptsAFairPriceAndCountersAHighOne) {
    // With 4 of each, 3 per resource are spare above the Guild's cost, so asking 1 Wood is
    // accepted with the amounts echoed after a leading byte.
    Message m = answerTo({1, 0, 0, 0}, {4, 4, 4, 4});
    EXPECT_EQ(m.type(), MsgBailAnswer);
    EXPECT_EQ(m.length(), 5);
    EXPECT_EQ(amountsOf(m, 1), (Amounts{1, 0, 0, 0}));

    Jailed high;
    // Asking 3 Iron on top is countered: the frame names player 0 and offers the 1 Wood alone.
    m = high.answerTo({1, 0, 0, 3}, {4, 4, 4, 4});
    EXPECT_EQ(m.type(), MsgCounterOffer);
    EXPECT_EQ(m.at(0), 0);
    EXPECT_EQ(amountsOf(m, 1), (Amounts{1, 0, 0, 0}));
}

// ---- Bail offered by the bot ----

struct Requester : BotFixture {
    // The bot lacks the one Wood a Guild needs while jailed Ann holds 3 of each, so its first
    // decision offers her bail for that Wood.
    Requester() {
        startGame({player("Me", {0, 1, 1, 1}), player("Ann", {3, 3, 3, 3}), player("Ben")}, 0);
        GameModel& g = bot->TEST_gameModel();
        g.players[1].jailed = 1;
        g.currentPlayer = 0;
        g.actionsLeft = 2;
        g.actionFlags = ActionEndTurn | ActionBail;
        bot->tick();  // decides to offer bail for the Wood it lacks
    }
};
struct RequesterTest : Requester, ::testing::Test {};

TEST_F(RequesterTest, GivesUpAfterFiveWaitingPeriodsAndDoesNotOfferAgainThisTurn) {
    ASSERT_EQ(net.sentOf(MsgBailOffer).size(), 1u) << log.text();
    const Message offer = net.sentOf(MsgBailOffer)[0];
    EXPECT_EQ(offer.at(0), 1);
    EXPECT_EQ(amountsOf(offer, 1), (Amounts{1, 0, 0, 0}));
    EXPECT_TRUE(bot->isCurrentState(bot->stateBail));
    // Five periods of 2500 ms pass with no reply and no refusal yet; the refusal waits for the
    // tick after.
    for (int i = 0; i < 5; ++i) {
        clock.advance(2500);
        bot->tick();
    }
    EXPECT_TRUE(net.sentOf(MsgBailAnswer).empty());
    bot->tick();
    ASSERT_EQ(net.sentOf(MsgBailAnswer).size(), 1u);
    EXPECT_EQ(net.sentOf(MsgBailAnswer)[0].length(), 1);
    // The bot records that bail was tried with player 1, which keeps it from offering her again
    // this turn.
    EXPECT_TRUE(bot->gameModel().bailTried[1]);
    // The server's echo of the refusal and its answer to the action.
    deliver(amountsMessage(MsgBailAnswer, {1}));
    // One action left after the failed deal; the bot must now end its turn, not offer bail again.
    deliver(makeMessage(MsgActions, {ActionEndTurn | ActionBail, 1}));
    bot->tick();
    bot->tick();
    EXPECT_EQ(net.sentOf(MsgBailOffer).size(), 1u);
    EXPECT_EQ(net.sent.back().type(), MsgEndTurn);
}

TEST_F(RequesterTest, TakesACounterOfferWorthMoreThanADraw) {
    // The first byte names player 1; the rest are the counter's amounts.
    deliver(amountsMessage(MsgCounterOffer, {1, 1, 0, 0, 0}));  // worth 1: too little
    bot->tick();
    bot->tick();
    EXPECT_TRUE(net.sentOf(MsgBailAnswer).empty());
    deliver(amountsMessage(MsgCounterOffer, {1, 2, 0, 1, 0}));  // worth 4
    bot->tick();
    bot->tick();
    ASSERT_EQ(net.sentOf(MsgBailAnswer).size(), 1u);
    const Message m = net.sentOf(MsgBailAnswer)[0];
    EXPECT_EQ(m.length(), 5);
    EXPECT_EQ(m.at(0), 1);
    EXPECT_EQ(amountsOf(m, 1), (Amounts{2, 0, 1, 0}));
    // Accepting the counter returns the bot to its play state.
    EXPECT_TRUE(bot->isCurrentState(bot->statePlay));
}

// The server answers a bail deal of the current player with the deal's frames
// first and MsgActions last; a bot must not act before that last frame, even
// when the two arrive in different passes.
TEST(RequesterWaits, NothingIsDoneBeforeTheServerHasAnsweredTheEndOfABailDeal) {
    struct Case {
        const char* what;
        std::vector<Message> counter;  // the jailed player's counter-offer, which the bot accepts, if any
        std::vector<Message> deal;     // the frames that end the deal, before MsgActions
    } cases[] = {
        {"the bot accepts a counter-offer",
         {amountsMessage(MsgCounterOffer, {1, 2, 0, 1, 0})},
         {amountsMessage(MsgBailAnswer, {1, 0, 2, 0, 1, 0}), playerInfo(3, 0, player("Me", {2, 1, 2, 1}))}},
        {"the jailed player refuses", {}, {amountsMessage(MsgBailAnswer, {0})}},
        {"the jailed player accepts the offer", {}, {amountsMessage(MsgBailAnswer, {0, 0, 1, 0, 0, 0})}},
    };
    // Each case starts from a fresh Requester that has just sent its bail offer.
    for (const Case& c : cases) {
        Requester f;
        ASSERT_EQ(f.net.sentOf(MsgBailOffer).size(), 1u);
        f.deliver(makeMessage(MsgActions, {ActionEndTurn | ActionBail, 2}));  // the answer to the offer
        f.bot->tick();
        for (const Message& m : c.counter) f.deliver(m);
        f.bot->tick();
        // Clearing here leaves only what the bot sends from now on; with a counter that is its
        // acceptance and nothing else.
        f.net.sent.clear();
        // The acceptance, if any, is all the bot sends until the deal's frames...
        for (int pass = 0; pass < 3; ++pass) f.bot->tick();
        for (const Message& m : c.deal) f.deliver(m);
        for (int pass = 0; pass < 3; ++pass) f.bot->tick();
        std::vector<std::uint8_t> types;
        for (const Message& m : f.net.sent) types.push_back(m.type());
        const std::vector<std::uint8_t> answer =
            c.counter.empty() ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{MsgBailAnswer};
        EXPECT_EQ(types, answer) << c.what;
        // ...and MsgActions have come.
        f.deliver(makeMessage(MsgActions, {ActionEndTurn, 1}));
        f.bot->tick();
        f.bot->tick();
        EXPECT_GT(f.net.sent.size(), answer.size()) << c.what << ": the bot acts once answered";
    }
}

TEST_F(AuctioneerTest, FramesOfAnotherDealTakeNoActionWhileTheOwnAuctionIsOpen) {
    bot->TEST_gameModel().actionsLeft = 2;
    bot->TEST_gameModel().actionFlags = ActionEndTurn | ActionBuild | ActionAuction;
    bot->TEST_gameModel().players[0].res = {5, 5, 5, 5};
    bot->TEST_chooseBuilding(Guild);
    deliver(makeMessage(MsgActions, {ActionEndTurn | ActionBuild | ActionAuction, 2}));  // the answer to the opening
    // A bail deal another player left open ends, and the server sends the
    // current player its actions again.
    deliver(amountsMessage(MsgBailAnswer, {2, 0, 1, 0, 0, 0}));
    deliver(makeMessage(MsgActions, {ActionEndTurn | ActionBuild | ActionAuction, 2}));
    // Eight periods outlast the five the open auction waits, so the close falls inside the loop
    // and must come before any other frame.
    for (int period = 0; period < 8; ++period) {
        bot->tick();
        clock.advance(kWaitPeriodMs);
    }
    std::vector<std::uint8_t> types;
    for (const Message& m : net.sent) types.push_back(m.type());
    EXPECT_EQ(types, std::vector<std::uint8_t>{MsgAuctionClose}) << "the auction is closed before anything else";
}

// ---- Conspiracies ----

struct Conspiracy : BotFixture {
    // The bot is index 2 with 3 of each resource; Ann plots against Tom's single Guild and invites
    // players 0 and 2.
    Conspiracy() {
        startGame({player("Ann"), player("Tom", {}, {1, 0, 0, 0, 0, 0, 0}),
                   player("Me", {3, 3, 3, 3}, {1, 0, 0, 0, 0, 0, 0})},
                  2);
        bot->TEST_gameModel().currentPlayer = 0;
        bot->TEST_chooseBuilding(Guild);
        plot.initiator = 0;
        plot.target = 1;
        plot.building = Guild;
        plot.invited = {1, 0, 1, 0, 0, 0, 0, 0};
    }
    // Hides BotFixture::deliver so every plot frame carries the current record under the given
    // type.
    void deliver(std::uint8_t type) { BotFixture::deliver(makeMessage(type, encoded(plot))); }
    ConspiracyRecord plot;
};
struct ConspiracyTest : Conspiracy, ::testing::Test {};

TEST_F(ConspiracyTest, PledgesOnceAndAnswersOnlyChangedPledges) {
    deliver(MsgConspiracyOpen);
    bot->tick();
    bot->tick();
    ASSERT_EQ(net.sentOf(MsgConspiracyPledge).size(), 1u);
    // The first pledge offers 2 of each of its 3 held.
    EXPECT_EQ(amountsOf(net.sentOf(MsgConspiracyPledge)[0], 0), (Amounts{2, 2, 2, 2}));
    plot.pledges[2] = {2, 2, 2, 2};
    // An echo of the bot's own pledge changes nothing it did not already know, so it sends no new
    // pledge.
    deliver(MsgConspiracyPledge);  // the server's record of its own pledge
    bot->tick();
    bot->tick();
    EXPECT_EQ(net.sentOf(MsgConspiracyPledge).size(), 1u);
    plot.pledges[0] = {0, 0, 0, 1};
    deliver(MsgConspiracyPledge);
    bot->tick();
    bot->tick();
    ASSERT_EQ(net.sentOf(MsgConspiracyPledge).size(), 2u);
    // Once Ann pledges 1 Iron, the bot answers with a new pledge, {1, 1, 2, 2}.
    EXPECT_EQ(amountsOf(net.sentOf(MsgConspiracyPledge)[1], 0), (Amounts{1, 1, 2, 2}));
}

TEST_F(ConspiracyTest, DeclinesOnceAgainstAStrongerTarget) {
    // Two Guilds and a Harbor make Tom too strong, so the bot's one decide frame carries 0.
    bot->TEST_gameModel().players[1].bld = {2, 1, 0, 0, 0, 0, 0};
    deliver(MsgConspiracyOpen);
    bot->tick();
    bot->tick();
    ASSERT_EQ(net.sentOf(MsgConspiracyDecide).size(), 1u);
    EXPECT_EQ(net.sentOf(MsgConspiracyDecide)[0].at(0), 0);
    // The server marks the bot's slot as declined; that echo must not draw a second decide or any
    // pledge.
    plot.pledges[2][0] = ConspiracyRecord::kDeclined;
    deliver(MsgConspiracyPledge);
    bot->tick();
    bot->tick();
    EXPECT_EQ(net.sentOf(MsgConspiracyDecide).size(), 1u);
    EXPECT_TRUE(net.sentOf(MsgConspiracyPledge).empty());
}

TEST_F(ConspiracyTest, NeverPledgesAgainstItself) {
    // The bot itself is the target: it decides once and never pledges.
    plot.target = 2;
    deliver(MsgConspiracyOpen);
    bot->tick();
    bot->tick();
    EXPECT_TRUE(net.sentOf(MsgConspiracyPledge).empty());
    ASSERT_EQ(net.sentOf(MsgConspiracyDecide).size(), 1u);
}

}  // namespace
}  // namespace tolvane::testing
