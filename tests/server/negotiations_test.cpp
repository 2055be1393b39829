// Deals between players: auctions, bail and conspiracies.
#include <gtest/gtest.h>

#include <algorithm>

#include "server_harness.h"

namespace tolvane::testing {

using namespace tolvane::server;
namespace {

using Types = std::vector<std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

// Narrows an amount to one wire byte; a negative amount such as -1 wraps to 0xFF under the
// unsigned conversion, so lots and bids can carry it.
std::uint8_t b(int v) { return static_cast<std::uint8_t>(v); }

// Draws nothing, so every holding is set by the test.
std::string quietConfig(const std::string& extra = "") {
    // Five actions per turn is why the tests expect 5 left after a free step and 4 after a paid
    // one; extra options go ahead of the closing newline.
    return "StartCards 0 CardsPerTurn 0 ActionsPerTurn 5 " + extra + "\n";
}

// Drains every inbox, so the next take() returns only frames produced after this point.
void takeAll(ServerHarness& h, int players) {
    for (int i = 0; i < players; ++i) h.player(i).take();
}

// Each case opens, bids on and closes one auction, then compares both parties' holdings and cash
// with the expected outcome.
TEST(Auction, SettlesInCashOrInKind) {
    // lot is what player 0 puts up and bid is what player 1 offers; the remaining fields are the
    // two players' holdings and cash once the close goes through.
    struct Case {
        std::string config;
        Amounts lot;
        Amounts bid;
        std::array<std::uint8_t, 4> sellerRes;
        int sellerCash;
        std::array<std::uint8_t, 4> buyerRes;
        int buyerCash;
    };
    // In the second case, with both cash options off, the goods change hands: the seller ends with
    // 3 Wood and 2 Iron, and the buyer with 7 Wood and no Iron.
    const Case cases[] = {
        // Default prices 1, 2, 2, 3: the auctioneer gets 3 for the Iron, the winner 2 for the Wood.
        {"", {2, 0, 0, 0}, {0, 0, 0, 1}, {3, 0, 0, 1}, 3, {5, 0, 0, 0}, 2},
        {"BuyInCash 0 SellInCash 0", {2, 0, 0, -1}, {0, 0, 0, 1}, {3, 0, 0, 2}, 0, {7, 0, 0, 0}, 0},
    };
    // A fresh harness per case keeps holdings, cash and auction state from leaking between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        ServerHarness h(quietConfig(c.config));
        // Three players, so player 2 is a bystander and can show what gets broadcast.
        h.startGame(3);
        h.record(0).res = {5, 0, 0, 1};
        h.record(1).res = {5, 0, 0, 1};
        // The -1 in the second case's lot reaches the server as 0xFF.
        h.player(0).send(MsgAuctionOpen, {b(c.lot[0]), b(c.lot[1]), b(c.lot[2]), b(c.lot[3])});
        // Nothing the players send is handled until a pass runs.
        h.pass();
        // Player 2 takes no part, so the open frame it receives proves the open is broadcast.
        auto opened = ofType(h.player(2).take(), MsgAuctionOpen);
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_EQ(opened[0].length(), 33);
        AuctionRecord record = AuctionRecord::decode(opened[0].payload());
        EXPECT_EQ(record.auctioneer, 0);
        EXPECT_EQ(record.offers[0], c.lot);
        // Player 1 has not bid yet, so its offer slot still holds -1 in every field.
        EXPECT_EQ(record.offers[1], (Amounts{-1, -1, -1, -1}));
        EXPECT_EQ(h.server.slots[0].actionsLeft, 5) << "opening is free";

        h.player(1).send(MsgAuctionBid, {b(c.bid[0]), b(c.bid[1]), b(c.bid[2]), b(c.bid[3])});
        h.pass();
        auto bids = ofType(h.player(0).take(), MsgAuctionBid);
        ASSERT_EQ(bids.size(), 1u);
        // The bid frame carries the whole auction record, and the bidder's offer sits in its own
        // slot, offers[1].
        EXPECT_EQ(AuctionRecord::decode(bids[0].payload()).offers[1], c.bid);

        // The one-byte payload names the accepted bidder, here player 1.
        h.player(0).send(MsgAuctionClose, {1});
        h.pass();
        auto closed = ofType(h.player(2).take(), MsgAuctionClose);
        ASSERT_EQ(closed.size(), 1u);
        // Onlookers receive the winner's index as the close payload.
        EXPECT_EQ(payloadOf(closed[0]), Bytes{1});
        EXPECT_EQ(h.record(0).res, c.sellerRes);
        EXPECT_EQ(h.record(0).cash, c.sellerCash);
        EXPECT_EQ(h.record(1).res, c.buyerRes);
        EXPECT_EQ(h.record(1).cash, c.buyerCash);
        // Closing costs the auctioneer one action, 5 down to 4, unlike opening.
        EXPECT_EQ(h.server.slots[0].actionsLeft, 4);
        // An auctioneer of -1 means no auction is open any more.
        EXPECT_EQ(h.server.deals.auction.auctioneer, -1);
    }
}

TEST(Auction, LotMustBeHeldAndNameAWantWithoutBuyInCash) {
    struct Case {
        std::string config;
        Amounts lot;
        bool opens;
        Refusal why;
    };
    // A lot with no -1 field is refused with LotWantsNothing under BuyInCash 0 but opens under the
    // default configuration.
    const Case cases[] = {
        {"BuyInCash 0", {1, 0, 0, 0}, false, Refusal::LotWantsNothing},
        {"BuyInCash 0", {1, 0, 0, -1}, true, Refusal::None},
        {"", {1, 0, 0, 0}, true, Refusal::None},
        {"", {1, 0, 0, -1}, true, Refusal::None},
        {"", {6, 0, 0, 0}, false, Refusal::NotHeld},  // more Wood than held
    };
    for (const Case& c : cases) {
        ServerHarness h(quietConfig(c.config));
        h.startGame(2);
        // Player 0 holds exactly 5 Wood, so a lot of 6 is refused with NotHeld.
        h.record(0).res = {5, 0, 0, 0};
        h.player(0).send(MsgAuctionOpen, {b(c.lot[0]), b(c.lot[1]), b(c.lot[2]), b(c.lot[3])});
        h.pass();
        // Player 1 sees the open frame only when the server accepts the lot.
        EXPECT_EQ(ofType(h.player(1).take(), MsgAuctionOpen).size(), c.opens ? 1u : 0u);
        // takeRefusal reports Refusal::None when the pass refused nothing.
        EXPECT_EQ(h.takeRefusal(), c.why);
    }
}

// Three players: player 0 puts 2 Wood up, player 1 bids its 1 Iron.
void openAuctionWithABid(ServerHarness& h) {
    // The open and the bid go out before a single pass; the bid finds the auction open because
    // player 0's frame is read before player 1's.
    h.startGame(3);
    h.record(0).res = {2, 0, 0, 0};
    h.record(1).res = {0, 0, 0, 1};
    h.player(0).send(MsgAuctionOpen, {2, 0, 0, 0});
    h.player(1).send(MsgAuctionBid, {0, 0, 0, 1});
    h.pass();
}

TEST(Auction, ClosesWithoutSaleUnlessTheBidStands) {
    // Each setup breaks the sale in one way, yet the close must still go through as an
    // unsuccessful auction.
    enum Setup { NoSale, NonBidder, BidNoLongerHeld, LotNoLongerHeld, SelfAccepted, OutOfRange };
    for (Setup setup : {NoSale, NonBidder, BidNoLongerHeld, LotNoLongerHeld, SelfAccepted, OutOfRange}) {
        SCOPED_TRACE(setup);
        ServerHarness h(quietConfig());
        openAuctionWithABid(h);
        // 1 names player 1, the only player who bid.
        std::uint8_t accepted = 1;
        // 0xFF names no bidder at all, so the auction closes without a sale.
        if (setup == NoSale) accepted = 0xFF;
        // Player 2 is seated but made no bid.
        if (setup == NonBidder) accepted = 2;
        // The bid promised 1 Iron that player 1 no longer holds.
        if (setup == BidNoLongerHeld) h.record(1).res[Iron] = 0;
        // The lot asks for 2 Wood, but player 0 now holds 1.
        if (setup == LotNoLongerHeld) h.record(0).res[Wood] = 1;
        if (setup == SelfAccepted) accepted = 0;
        // 5 lies outside the seat range of a three-player table.
        if (setup == OutOfRange) accepted = 5;
        // These copies are the baseline for proving that the failed close moved nothing.
        const PlayerRecord seller = h.record(0), buyer = h.record(1);
        // Drains the open and bid frames so that only the close frame is left to find.
        takeAll(h, 3);
        h.player(0).send(MsgAuctionClose, {accepted});
        h.pass();
        auto closed = ofType(h.player(1).take(), MsgAuctionClose);
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_EQ(payloadOf(closed[0]), Bytes{0xFF}) << "everybody sees an unsuccessful auction";
        EXPECT_EQ(h.record(0), seller);
        EXPECT_EQ(h.record(1), buyer);
        EXPECT_EQ(h.server.slots[0].actionsLeft, 4) << "the close still costs the action";
        EXPECT_EQ(h.takeRefusal(), Refusal::None) << "a close without a sale is still a close";
    }
}

TEST(Auction, OnlyTheAuctioneerClosesIt) {
    ServerHarness h(quietConfig());
    h.startGame(2);
    h.record(0).res = {2, 0, 0, 0};
    h.player(0).send(MsgAuctionClose, {0xFF});  // nothing to close yet
    h.pass();
    EXPECT_TRUE(ofType(h.player(1).take(), MsgAuctionClose).empty());
    // Player 0 never opened an auction, so the close is refused and nothing is broadcast.
    EXPECT_EQ(h.takeRefusal(), Refusal::NoOpenAuction);
    h.player(0).send(MsgAuctionOpen, {1, 0, 0, 0});
    h.pass();
    // Ending the turn ends player 0's auction as well.
    h.endTurn();
    takeAll(h, 2);
    // An auction ends with its auctioneer's turn, so none is left to close;
    // were one still held by another player, it would not be this one's.
    h.player(1).send(MsgAuctionClose, {0xFF});
    h.pass();
    EXPECT_EQ(h.takeRefusal(), Refusal::NoOpenAuction);
    // Forces an open auction held by player 0 directly into server state, so the NotTheAuctioneer
    // check is the one reached.
    h.server.deals.auction.auctioneer = 0;
    h.player(1).send(MsgAuctionClose, {0xFF});
    h.pass();
    EXPECT_TRUE(ofType(h.player(0).take(), MsgAuctionClose).empty());
    // The refused close leaves player 1 with its full 5 actions.
    EXPECT_EQ(h.server.slots[1].actionsLeft, 5);
    EXPECT_EQ(h.server.deals.auction.auctioneer, 0);
    EXPECT_EQ(h.takeRefusal(), Refusal::NotTheAuctioneer);
}

// However the auctioneer's turn passes, every player still at the table sees
// the auction close without a sale once, before the next turn starts, and the
// closing moves nothing and costs no action.
TEST(Auction, EndsUnsoldWhenTheTurnPasses) {
    // Each way of losing the turn must lead to the same unsold close.
    enum How { EndsTurn, UsesLastAction, ProbeFails, Leaves };
    struct Case {
        const char* name;
        How how;
        int actionsLeftAfter;  // the auctioneer's, when it is still at the table
    };
    // -1 means the auctioneer is no longer at the table, so its record and actions are not
    // compared.
    const Case cases[] = {
        {"ends its turn", EndsTurn, 5},
        {"uses its last action", UsesLastAction, 0},
        {"its probe fails", ProbeFails, -1},
        {"leaves", Leaves, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerHarness h(quietConfig());
        openAuctionWithABid(h);
        const PlayerRecord seller = h.record(0), bidder = h.record(1);
        takeAll(h, 3);
        switch (c.how) {
            case EndsTurn:
                h.player(0).send(MsgEndTurn);
                break;
            case UsesLastAction:
                // With only one action left, the next action uses up the turn.
                h.server.slots[0].actionsLeft = 1;
                h.player(0).send(MsgBuyResources, {0, 0, 0, 0});  // free, but an action
                break;
            case ProbeFails:
                // Sends on player 0's connection now fail, so a keep-alive probe to it cannot go
                // through.
                h.player(0).wire().failSends = true;
                // Moving the clock one keep-alive interval forward makes the server probe, and the
                // probe fails.
                h.clock.advance(kKeepAliveMs);
                break;
            case Leaves:
                h.player(0).wire().vanished = true;
                break;
        }
        // Two passes give each way time to hand the turn on.
        h.passes(2);
        EXPECT_EQ(h.server.deals.auction.auctioneer, -1);
        // The withdrawn bid slot returns to all -1.
        EXPECT_EQ(h.server.deals.auction.offers[1], (Amounts{-1, -1, -1, -1}));
        for (int i : {1, 2}) {
            SCOPED_TRACE(i);
            const std::vector<Message> got = h.player(i).take();
            const std::vector<Message> closes = ofType(got, MsgAuctionClose);
            ASSERT_EQ(closes.size(), 1u);
            EXPECT_EQ(payloadOf(closes[0]), Bytes{0xFF});
            const Types seen = typesOf(got);
            // find returns end() when a type is missing; since the close was found, it must come
            // before any turn start.
            EXPECT_LT(std::find(seen.begin(), seen.end(), MsgAuctionClose),
                      std::find(seen.begin(), seen.end(), MsgTurnStart));
        }
        // Only a player still at the table has a record and a count of actions worth checking.
        if (c.actionsLeftAfter >= 0) {
            EXPECT_EQ(h.record(0), seller);
            EXPECT_EQ(h.record(1), bidder);
            EXPECT_EQ(h.server.slots[0].actionsLeft, c.actionsLeftAfter);
            // The turn has moved on from player 0 to player 1.
            EXPECT_EQ(h.server.current, 1);
        }
        EXPECT_EQ(h.takeRefusal(), Refusal::None);
    }
}

// Player 1 is jailed; player 0, whose turn it is, offers bail.
struct BailFixture {
    // Player 1 holds 4 each of the first two resources, enough to pay a bail price.
    explicit BailFixture(const std::string& extra) : h(quietConfig(extra)) {
        h.startGame(3);
        h.record(1).jailed = 1;
        h.record(1).res = {4, 4, 0, 0};
        takeAll(h, 3);
    }
    // Byte 0 names the jailed player, here player 1, and the four asked amounts follow.
    void offer(Bytes asked = {1, 0, 0, 0}) {
        h.player(0).sendFrame(makeMessage(MsgBailOffer, {1, asked[0], asked[1], asked[2], asked[3]}));
        h.pass();
    }
    ServerHarness h;
};

TEST(Bail, OfferIsForwardedAndEchoed) {
    BailFixture f("BailBustChance 0");
    f.offer({2, 0, 1, 0});
    auto jailed = f.h.player(1).take();
    // The jailed player gets the offer itself and then a player-info update.
    ASSERT_EQ(typesOf(jailed), (Types{MsgBailOffer, MsgPlayerInfo}));
    EXPECT_EQ(payloadOf(jailed[0]), (Bytes{0, 2, 0, 1, 0})) << "[0] names the player who offers";
    auto offerer = f.h.player(0).take();
    // The offerer gets an echo of its offer, then its actions, then a player-info update.
    ASSERT_EQ(typesOf(offerer), (Types{MsgOfferEcho, MsgActions, MsgPlayerInfo}));
    EXPECT_EQ(payloadOf(offerer[0]), (Bytes{0, 2, 0, 1, 0}));
    // The actions frame marks bail as available to the offerer.
    EXPECT_EQ(offerer[1].at(0) & ActionBail, ActionBail);
    // Making the offer costs nothing.
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 5);
    EXPECT_TRUE(f.h.server.deals.bailPending);

    EXPECT_EQ(f.h.takeRefusal(), Refusal::None);

    struct Case {
        std::uint8_t j;
        Refusal why;
    };
    // Seat 2 is not jailed, seat 3 does not exist at three players, and seat 0 is the offerer
    // itself.
    for (const Case& c : {Case{2, Refusal::NotJailed}, Case{3, Refusal::BadIndex}, Case{0, Refusal::BadIndex}}) {
        SCOPED_TRACE(static_cast<int>(c.j));
        f.h.player(0).send(MsgBailOffer, {c.j, 1, 0, 0, 0});
        f.h.pass();
        EXPECT_TRUE(ofType(f.h.player(2).take(), MsgBailOffer).empty());
        EXPECT_TRUE(ofType(f.h.player(0).take(), MsgOfferEcho).empty());
        EXPECT_EQ(f.h.takeRefusal(), c.why);
    }
}

TEST(Bail, JailedPlayerAccepts) {
    struct Case {
        const char* config;
        int result;
    };
    // A bust chance of 0 always frees the prisoner, with result 1; a chance of 100 always busts,
    // with result 0.
    for (const Case& c : {Case{"BailBustChance 0", 1}, Case{"BailBustChance 100", 0}}) {
        SCOPED_TRACE(c.config);
        BailFixture f(c.config);
        f.offer();
        // Byte 0 names the offerer; bytes 1 to 4 are the payment, taken from the jailed player's
        // holdings.
        f.h.player(1).send(MsgBailAnswer, {0, 2, 1, 0, 0});
        f.h.pass();
        auto seen = ofType(f.h.player(2).take(), MsgBailAnswer);
        ASSERT_EQ(seen.size(), 1u);
        // In the copy onlookers see, the byte that held the first payment amount, 2, is replaced
        // by the result.
        EXPECT_EQ(payloadOf(seen[0]), (Bytes{0, b(c.result), 1, 0, 0})) << "[1] carries the result";
        // Player 0 held nothing before, so it ends with exactly the payment.
        EXPECT_EQ(f.h.record(0).res, (std::array<std::uint8_t, 4>{2, 1, 0, 0})) << "the payment stands either way";
        EXPECT_EQ(f.h.record(1).jailed, c.result == 1 ? 0 : 1);
        // A bust sends the offerer to jail in the prisoner's place.
        EXPECT_EQ(f.h.record(0).jailed, c.result == 0 ? 1 : 0);
        // Success costs one action, 5 down to 4, while a bust leaves none.
        EXPECT_EQ(f.h.server.slots[0].actionsLeft, c.result == 1 ? 4 : 0);
        EXPECT_FALSE(f.h.server.deals.bailPending);
    }
}

TEST(Bail, RefusalAndEmptyPaymentStillCostAnAction) {
    BailFixture f("BailBustChance 0");
    f.offer();
    f.h.player(2).send(MsgBailAnswer, {0});  // not a party: ignored
    f.h.pass();
    EXPECT_EQ(f.h.takeRefusal(), Refusal::NotABailParty);
    EXPECT_TRUE(f.h.server.deals.bailPending);
    // A one-byte answer is a refusal.
    f.h.player(1).send(MsgBailAnswer, {0});
    f.h.pass();
    auto offerer = f.h.player(0).take();
    ASSERT_EQ(ofType(offerer, MsgBailAnswer).size(), 1u);
    // The offerer is told of the refusal, and the payload is the single byte 0.
    EXPECT_EQ(payloadOf(ofType(offerer, MsgBailAnswer)[0]), Bytes{0});
    EXPECT_EQ(ofType(f.h.player(1).take(), MsgBailAnswer).size(), 1u);
    // A refusal reaches only the two parties, while an acceptance is broadcast.
    EXPECT_TRUE(ofType(f.h.player(2).take(), MsgBailAnswer).empty());
    // Refusing still costs the offerer an action.
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 4);
    EXPECT_FALSE(f.h.server.deals.bailPending);

    f.h.player(1).send(MsgBailAnswer, {0, 1, 0, 0, 0});  // nothing pending any more
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(2).take(), MsgBailAnswer).empty());
    EXPECT_EQ(f.h.takeRefusal(), Refusal::NoBailPending);

    f.offer();
    // An all-zero payment is carried out as an invalid deal.
    f.h.player(1).send(MsgBailAnswer, {0, 0, 0, 0, 0});
    f.h.pass();
    auto seen = ofType(f.h.player(2).take(), MsgBailAnswer);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].at(1), 0xFF) << "an empty payment is an invalid deal";
    EXPECT_EQ(f.h.takeRefusal(), Refusal::None) << "the answer itself was carried out";
    EXPECT_EQ(f.h.record(1).jailed, 1);
    // Two answered bail deals cost one action each: 5, then 4, then 3.
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 3);
}

TEST(Bail, CurrentPlayerAcceptsOnlyTheCounterOfferMade) {
    BailFixture f("BailBustChance 0");
    // The asked price of 3 and 3 is what the counter-offer undercuts.
    f.offer({3, 3, 0, 0});
    // Byte 0 addresses the counter-offer to player 0, and the amounts follow.
    f.h.player(1).send(MsgCounterOffer, {0, 1, 1, 0, 0});
    f.h.player(1).send(MsgCounterOffer, {0, 9, 0, 0, 0});  // not held: dropped
    f.h.pass();
    EXPECT_EQ(f.h.takeRefusal(), Refusal::NotHeld);
    auto offerer = ofType(f.h.player(0).take(), MsgCounterOffer);
    ASSERT_EQ(offerer.size(), 1u);
    // Byte 0 of the forwarded frame is rewritten from the addressee to the sender, player 1.
    EXPECT_EQ(payloadOf(offerer[0]), (Bytes{1, 1, 1, 0, 0}));
    auto echo = ofType(f.h.player(1).take(), MsgOfferEcho);
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(payloadOf(echo[0]), (Bytes{1, 1, 1, 0, 0}));

    // More than was offered, or from someone else's pocket: refused, free.
    f.h.player(0).send(MsgBailAnswer, {1, 3, 3, 0, 0});
    // Byte 0 names player 2, which is not a party to this bail.
    f.h.player(0).send(MsgBailAnswer, {2, 1, 1, 0, 0});
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(1).take(), MsgBailAnswer).empty());
    // Refused answers cost no action.
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 5);
    // The refusals are logged in the order their frames were sent.
    EXPECT_EQ(f.h.takeRefusals(), (std::vector<Refusal>{Refusal::NotTheCounterOffer, Refusal::NotABailParty}));

    // Accepting exactly the counter-offer frees player 1.
    f.h.player(0).send(MsgBailAnswer, {1, 1, 1, 0, 0});
    f.h.pass();
    auto seen = ofType(f.h.player(2).take(), MsgBailAnswer);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(payloadOf(seen[0]), (Bytes{1, 1, 1, 0, 0}));
    EXPECT_EQ(f.h.record(1).jailed, 0);
    // Player 1 had 4 and 4 and paid 1 and 1, leaving 3 and 3.
    EXPECT_EQ(f.h.record(1).res, (std::array<std::uint8_t, 4>{3, 3, 0, 0}));
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 4);
}

TEST(CounterOffer, OutOfRangeAddresseeIsDropped) {
    BailFixture f("");
    // 7 is outside the seat range of a three-player table, so the counter-offer is dropped without
    // an echo.
    f.h.player(1).send(MsgCounterOffer, {7, 1, 0, 0, 0});
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(1).take(), MsgOfferEcho).empty());
    EXPECT_EQ(f.h.takeRefusal(), Refusal::BadIndex);
}

// Three players; player 2 owns a Guild; default costs (destroyValue 16).
struct ConspiracyFixture {
    ConspiracyFixture() : h(quietConfig("")) {
        h.startGame(3);
        // Gives the target the building the default open frame names.
        h.record(2).bld[Guild] = 1;
        // 8 Wood each, so the two pledges together can reach 16.
        h.record(0).res = {8, 0, 0, 0};
        h.record(1).res = {8, 0, 0, 0};
        takeAll(h, 3);
    }
    // Bytes are the building, the target, and then one invitation flag per seat, 0 through 2.
    void open(Bytes payload = {Guild, 2, 1, 1, 0}) {
        h.player(0).sendFrame(makeMessage(MsgConspiracyOpen, std::span<const std::uint8_t>(payload)));
        h.pass();
    }
    ServerHarness h;
};

TEST(Conspiracy, OpenReachesTheInvited) {
    ConspiracyFixture f;
    f.open();
    for (int i : {0, 1}) {
        auto got = ofType(f.h.player(i).take(), MsgConspiracyOpen);
        ASSERT_EQ(got.size(), 1u) << i;
        ASSERT_EQ(got[0].length(), 43);
        ConspiracyRecord r = ConspiracyRecord::decode(got[0].payload());
        // Invitation slots past the three seated players read 0xFF.
        EXPECT_EQ(r.invited, (std::array<std::uint8_t, 8>{1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(r.initiator, 0);
        EXPECT_EQ(r.target, 2);
        EXPECT_EQ(r.building, Guild);
    }
    // The target is not invited, so it is not told.
    EXPECT_TRUE(ofType(f.h.player(2).take(), MsgConspiracyOpen).empty());
    // Opening a conspiracy is free.
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 5);

    EXPECT_EQ(f.h.takeRefusal(), Refusal::None);

    struct Case {
        Bytes payload;
        Refusal why;
    };
    const Case cases[] = {
        {{Palace, 2}, Refusal::NotTargetable},
        {{Tower, 2}, Refusal::TargetLacksBuilding},
        {{Guild, 3}, Refusal::BadIndex},  // no such target
        {{7, 2}, Refusal::BadIndex},      // no such building
    };
    for (const Case& c : cases) {
        f.open(c.payload);
        EXPECT_TRUE(ofType(f.h.player(0).take(), MsgConspiracyOpen).empty());
        EXPECT_EQ(f.h.takeRefusal(), c.why);
    }
}

TEST(Conspiracy, CarriedOutWithEnoughPledges) {
    ConspiracyFixture f;
    f.open();
    // Player 0 pledges all 8 of its Wood.
    f.h.player(0).send(MsgConspiracyPledge, {8, 0, 0, 0});
    f.h.pass();
    auto pledged = ofType(f.h.player(2).take(), MsgConspiracyPledge);
    ASSERT_EQ(pledged.size(), 1u) << "pledges go to all";
    EXPECT_EQ(ConspiracyRecord::decode(pledged[0].payload()).pledges[0], (Amounts{8, 0, 0, 0}));

    f.h.player(0).send(MsgConspiracyDecide, {1});  // one pledge is not enough
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(2).take(), MsgConspiracyDecide).empty());
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 5);
    EXPECT_EQ(f.h.takeRefusal(), Refusal::TooFewPledgers);

    f.h.player(1).send(MsgConspiracyPledge, {9, 0, 0, 0});  // not held: dropped
    f.h.player(1).send(MsgConspiracyPledge, {7, 0, 0, 0});  // 15 in all: too little
    f.h.pass();
    // The refused 9 leaves player 1's pledge at 7.
    EXPECT_EQ(f.h.takeRefusal(), Refusal::NotHeld);
    f.h.player(0).send(MsgConspiracyDecide, {1});
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(2).take(), MsgConspiracyDecide).empty());
    EXPECT_EQ(f.h.takeRefusal(), Refusal::PledgesTooSmall);

    // This replaces player 1's earlier pledge of 7, since pledges[1] then reads 8, and 8 + 8 = 16
    // meets the cost.
    f.h.player(1).send(MsgConspiracyPledge, {8, 0, 0, 0});
    f.h.pass();  // slot 0 is read before slot 1
    f.h.player(0).send(MsgConspiracyDecide, {1});
    f.h.pass();
    auto decided = ofType(f.h.player(2).take(), MsgConspiracyDecide);
    ASSERT_EQ(decided.size(), 1u);
    // One result byte precedes the record, which is why the decode starts at payload() + 1.
    ASSERT_EQ(decided[0].length(), 44);
    EXPECT_EQ(decided[0].at(0), 1);
    EXPECT_EQ(ConspiracyRecord::decode(decided[0].payload() + 1).pledges[1], (Amounts{8, 0, 0, 0}));
    // The Guild is destroyed, and both pledges are taken in full.
    EXPECT_EQ(f.h.record(2).bld[Guild], 0);
    EXPECT_EQ(f.h.record(0).res[Wood], 0);
    EXPECT_EQ(f.h.record(1).res[Wood], 0);
    // Carrying out the conspiracy costs one action.
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 4);

    EXPECT_EQ(f.h.takeRefusal(), Refusal::None);

    // The pledges are spent: deciding again does nothing.
    f.h.record(2).bld[Guild] = 1;
    // The Guild is restored by hand, so a decide that went through would show as the building
    // removed again.
    f.h.player(0).send(MsgConspiracyDecide, {1});
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(2).take(), MsgConspiracyDecide).empty());
    EXPECT_EQ(f.h.record(2).bld[Guild], 1);
    EXPECT_EQ(f.h.takeRefusal(), Refusal::NoOpenConspiracy);
}

TEST(Conspiracy, PledgesNoLongerHeldDoNotCount) {
    ConspiracyFixture f;
    f.open();
    f.h.player(0).send(MsgConspiracyPledge, {8, 0, 0, 0});
    f.h.player(1).send(MsgConspiracyPledge, {8, 0, 0, 0});
    f.h.pass();
    // At 7 Wood, player 1 no longer covers its pledge of 8; only one pledger counts, so the
    // refusal is TooFewPledgers rather than PledgesTooSmall.
    f.h.record(1).res[Wood] = 7;
    f.h.player(0).send(MsgConspiracyDecide, {1});
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(2).take(), MsgConspiracyDecide).empty());
    EXPECT_EQ(f.h.record(2).bld[Guild], 1);
    EXPECT_EQ(f.h.takeRefusal(), Refusal::TooFewPledgers);
}

TEST(Conspiracy, DestroyNeedsPerResourceWithoutDestroyAny) {
    // With DestroyAny 0, each resource is checked on its own rather than by total value.
    ServerHarness h(quietConfig("DestroyAny 0"));
    h.startGame(3);
    h.record(2).bld[Tower] = 1;
    h.record(0).res = {2, 2, 0, 0};
    h.record(1).res = {0, 0, 2, 2};
    h.player(0).send(MsgConspiracyOpen, {Tower, 2});
    h.player(0).send(MsgConspiracyPledge, {2, 2, 0, 0});
    // Together the pledges are 2, 2, 2 and 1; the next pledge shows that 2 of every resource
    // suffices.
    h.player(1).send(MsgConspiracyPledge, {0, 0, 2, 1});
    h.pass();
    h.player(0).send(MsgConspiracyDecide, {1});
    h.pass();
    EXPECT_EQ(h.record(2).bld[Tower], 1) << "one Iron short";
    EXPECT_EQ(h.takeRefusal(), Refusal::PledgesTooSmall);
    // Replaces player 1's pledge, bringing the Iron up to 2.
    h.player(1).send(MsgConspiracyPledge, {0, 0, 2, 2});
    h.pass();
    h.player(0).send(MsgConspiracyDecide, {1});
    h.pass();
    EXPECT_EQ(h.record(2).bld[Tower], 0);
}

TEST(Conspiracy, FirstDeclineIsRecordedAndCallingOffCosts) {
    ConspiracyFixture f;
    f.open();
    takeAll(f.h, 3);
    f.h.player(2).send(MsgConspiracyDecide, {0});  // not invited: ignored
    f.h.pass();
    EXPECT_EQ(f.h.takeRefusal(), Refusal::NotInvited);
    // Player 1 is invited, so its decline is accepted.
    f.h.player(1).send(MsgConspiracyDecide, {0});
    f.h.pass();
    auto got = ofType(f.h.player(0).take(), MsgConspiracyPledge);
    ASSERT_EQ(got.size(), 1u);
    ConspiracyRecord r = ConspiracyRecord::decode(got[0].payload());
    // -2 in player 1's slot records the decline, while the uninvited player 2's slot stays -1.
    EXPECT_EQ(r.pledges[1][0], -2);
    EXPECT_EQ(r.pledges[2][0], -1);
    EXPECT_TRUE(ofType(f.h.player(2).take(), MsgConspiracyPledge).empty()) << "only the invited hear of it";
    EXPECT_EQ(f.h.server.deals.conspiracy.initiator, -1);

    // Only the first decline is recorded.
    f.h.player(1).send(MsgConspiracyDecide, {0});
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(0).take(), MsgConspiracyPledge).empty()) << "a second decline changes nothing";
    EXPECT_EQ(f.h.takeRefusal(), Refusal::NoOpenConspiracy);

    // The initiator calls the conspiracy off with 0: it is broadcast, it costs an action and the
    // Guild stays.
    f.h.player(0).send(MsgConspiracyDecide, {0});
    f.h.pass();
    auto decided = ofType(f.h.player(2).take(), MsgConspiracyDecide);
    ASSERT_EQ(decided.size(), 1u);
    EXPECT_EQ(decided[0].at(0), 0);
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 4);
    EXPECT_EQ(f.h.record(2).bld[Guild], 1);
}

}  // namespace
}  // namespace tolvane::testing
