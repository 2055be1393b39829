#include "negotiation_models.h"

#include "client_fixture.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

class NegotiationModelsTest : public ClientFixture {};

TEST_F(NegotiationModelsTest, AuctionWithCashPaymentsNeedsOnlyALot) {
    own().res = {2, 0, 1, 0};
    AuctionModel auction(state);
    EXPECT_EQ(state.auction.auctioneer, -2);
    EXPECT_FALSE(auction.showsWanted());
    EXPECT_EQ(auction.spinMax(Wood), 2);
    EXPECT_FALSE(auction.cancel().has_value());  // never opened: nothing to close

    auction.setAmount(Wood, 5);
    EXPECT_EQ(auction.amount(Wood), 2);
    EXPECT_TRUE(auction.auctionEnabled());
    const Message open = auction.open();
    EXPECT_EQ(open.type(), MsgAuctionOpen);
    EXPECT_EQ(payloadOf(open), bytes({2, 0, 0, 0}));
    EXPECT_EQ(state.auction.auctioneer, -1);
    EXPECT_FALSE(auction.auctionEnabled());
    auction.setAmount(Clay, 1);
    EXPECT_FALSE(auction.auctionEnabled());  // one auction per dialog

    AuctionRecord bids;
    bids.auctioneer = 0;
    bids.offers[0] = {2, 0, 0, 0};
    bids.offers[1] = {0, 1, 0, 1};  // 2 + 3 in cash
    bids.offers[2] = {-2, 0, 0, 0};
    auction.handleMessage(FrameBuilder(MsgAuctionBid).record(bids));
    EXPECT_EQ(state.auction, bids);
    ASSERT_EQ(auction.rows().size(), 2u);
    EXPECT_EQ(auction.rows()[0].offer, "5$");
    EXPECT_TRUE(auction.rows()[0].acceptEnabled);
    EXPECT_EQ(auction.rows()[1].offer, "No interest");
    EXPECT_FALSE(auction.rows()[1].acceptEnabled);

    EXPECT_EQ(payloadOf(auction.accept(0)), bytes({1}));
    ASSERT_TRUE(auction.cancel().has_value());
    EXPECT_EQ(auction.cancel()->type(), MsgAuctionClose);
    EXPECT_EQ(payloadOf(*auction.cancel()), bytes({-1}));
}

TEST_F(NegotiationModelsTest, AuctionForResourcesNamesWhatIsWanted) {
    state.rules.buyInCash = 0;
    own().res = {3, 3, 3, 3};
    AuctionModel auction(state);
    EXPECT_TRUE(auction.showsWanted());
    auction.setAmount(Wood, 2);
    EXPECT_FALSE(auction.auctionEnabled());  // nothing wanted yet

    auction.setWanted(Wood, true);  // a resource is offered or wanted, not both
    EXPECT_EQ(auction.amount(Wood), 0);
    EXPECT_FALSE(auction.fieldEnabled(Wood));
    EXPECT_FALSE(auction.auctionEnabled());
    auction.setWanted(Wood, false);
    EXPECT_TRUE(auction.fieldEnabled(Wood));
    EXPECT_EQ(auction.amount(Wood), 0);

    auction.setAmount(Stone, 1);
    auction.setWanted(Iron, true);
    EXPECT_TRUE(auction.auctionEnabled());
    EXPECT_EQ(payloadOf(auction.open()), bytes({0, 1, 0, -1}));

    AuctionRecord bids;
    bids.auctioneer = 0;
    bids.offers[2] = {0, 0, 0, 2};
    auction.handleMessage(FrameBuilder(MsgAuctionBid).record(bids));
    EXPECT_EQ(auction.rows()[0].offer, "No offer");
    EXPECT_FALSE(auction.rows()[0].acceptEnabled);
    EXPECT_EQ(auction.rows()[1].offer, "2 Iron");
    EXPECT_EQ(payloadOf(auction.accept(1)), bytes({2}));
}

TEST_F(NegotiationModelsTest, AuctioneerIsToldWhatIsMissingBeforeTheLotCanGoOut) {
    struct Case {
        bool buyInCash;
        int offered;  // Wood put up
        bool wantIron;
        bool open;
        const char* hint;
    };
    const Case cases[] = {
        {false, 0, false, false, "Choose what to offer and tick what you want in return"},
        {false, 0, true, false, "Choose what to offer"},
        {false, 1, false, false, "Tick what you want in return"},
        {false, 1, true, false, ""},
        {true, 0, false, false, "Choose what to offer"},
        {true, 1, false, false, ""},
        {true, 1, false, true, "The lot is out: accept a bid, or Cancel to end without a sale"},
    };
    own().res = {2, 0, 0, 0};
    for (const Case& c : cases) {
        state.rules.buyInCash = c.buyInCash;
        AuctionModel auction(state);
        auction.setAmount(Wood, c.offered);
        auction.setWanted(Iron, c.wantIron);
        if (c.open) auction.open();
        EXPECT_EQ(auction.hint(), c.hint) << c.buyInCash << c.offered << c.wantIron;
        EXPECT_EQ(auction.auctionEnabled(), std::string(c.hint).empty());
    }
}

TEST_F(NegotiationModelsTest, BidderSeesTheLotAndTheBids) {
    state.rules.sellInCash = 0;
    state.rules.buyInCash = 0;
    own().res = {0, 4, 0, 1};
    state.auction.clear();
    state.auction.auctioneer = 1;
    state.auction.offers[1] = {2, 0, 1, -1};
    AuctionOfferModel offer(state);
    EXPECT_EQ(offer.heading(), "Bob is auctioning ressources");
    EXPECT_EQ(offer.valueText(), "for a total value of $4");
    EXPECT_TRUE(offer.showsLot());
    EXPECT_EQ(offer.lotCells(), (std::array<std::string, 4>{"2", "0", "1", "wanted"}));
    ASSERT_EQ(offer.rows().size(), 2u);
    EXPECT_EQ(offer.rows()[0].player.name, "Ann");
    EXPECT_EQ(offer.rows()[1].player.name, "Cyd");
    EXPECT_EQ(offer.spinMax(Stone), 4);
    EXPECT_FALSE(offer.fieldEnabled(Wood));
    EXPECT_FALSE(offer.fieldEnabled(Stone));  // 0 in the lot: not wanted
    EXPECT_TRUE(offer.fieldEnabled(Iron));

    AuctionRecord bids = state.auction;
    bids.offers[0] = {0, 0, 0, 1};
    bids.offers[2] = {-2, 0, 0, 0};
    EXPECT_FALSE(offer.handleMessage(FrameBuilder(MsgAuctionBid).record(bids)).close);
    EXPECT_EQ(offer.rows()[0].bid, "1 Iron");
    EXPECT_EQ(offer.rows()[1].bid, "No interest");
    bids.offers[0] = {0, 0, 0, 0};  // a bid of nothing is a bid
    offer.handleMessage(FrameBuilder(MsgAuctionBid).record(bids));
    EXPECT_EQ(offer.rows()[0].bid, "nothing");
    bids.offers[2] = {-1, -1, -1, -1};  // an unset bid keeps the last text
    offer.handleMessage(FrameBuilder(MsgAuctionBid).record(bids));
    EXPECT_EQ(offer.rows()[1].bid, "No interest");

    EXPECT_EQ(payloadOf(AuctionOfferModel::offer({0, 0, 0, 1})), bytes({0, 0, 0, 1}));
    EXPECT_EQ(AuctionOfferModel::cancel().type(), MsgAuctionBid);
    EXPECT_EQ(payloadOf(AuctionOfferModel::cancel()), bytes({-2, 0, 0, 0}));
    EXPECT_TRUE(offer.handleMessage(makeMessage(MsgAuctionClose, {0})).close);
}

TEST_F(NegotiationModelsTest, BidderWithCashPaymentsMayOfferAnything) {
    state.auction.auctioneer = 2;
    state.auction.offers[2] = {1, 1, 0, 0};
    AuctionOfferModel offer(state);
    EXPECT_FALSE(offer.showsLot());
    EXPECT_EQ(offer.valueText(), "for a total value of $3");
    for (int k = 0; k < kResourceCount; ++k) EXPECT_TRUE(offer.fieldEnabled(k));
}

TEST_F(NegotiationModelsTest, OfferingFaceChoosesAJailedPlayer) {
    addPlayer("Cyd");
    state.players[2].jailed = 1;
    state.players[3].jailed = 1;
    BailModel bail(state);
    ASSERT_TRUE(bail.offering());
    EXPECT_EQ(bail.heading(), "You're offering to bail out");
    EXPECT_EQ(bail.choices(), (std::vector<std::string>{"Cyd", "Cyd"}));
    EXPECT_EQ(bail.spinMax(Wood), 99);
    EXPECT_FALSE(bail.sendEnabled());
    EXPECT_EQ(payloadOf(bail.sendOffer()), bytes({255, 0, 0, 0, 0}));  // nobody chosen yet

    bail.choose("Cyd");
    EXPECT_EQ(bail.counterpart(), 3);  // the highest index of that name
    EXPECT_FALSE(bail.choiceEnabled());
    EXPECT_EQ(bail.offerCaption(), "Cyd's offer:");
    bail.setAmount(Iron, 2);
    EXPECT_TRUE(bail.sendEnabled());
    EXPECT_EQ(bail.sendOffer().type(), MsgBailOffer);
    EXPECT_EQ(payloadOf(bail.sendOffer()), bytes({3, 0, 0, 0, 2}));

    bail.handleMessage(makeMessage(MsgCounterOffer, {3, 1, 0, 0, 0}));
    EXPECT_EQ(bail.offerText(), "1 Wood");
    EXPECT_TRUE(bail.acceptEnabled());
    EXPECT_EQ(payloadOf(*bail.accept()), bytes({3, 1, 0, 0, 0}));
    EXPECT_EQ(payloadOf(*bail.cancel()), bytes({3}));

    const DialogReaction r = bail.handleMessage(makeMessage(MsgBailAnswer, {3, 1, 0, 0, 0}));
    EXPECT_TRUE(r.close);
    EXPECT_EQ(r.logLine, "Ann bailed Cyd out of jail\n");
}

TEST_F(NegotiationModelsTest, ReceivingFaceAnswersTheCurrentPlayer) {
    state.currentPlayer = 1;
    own().jailed = 1;
    own().res = {0, 2, 0, 0};
    BailModel bail(state);
    ASSERT_FALSE(bail.offering());
    EXPECT_EQ(bail.heading(), "Bob is offering to bail you out");
    EXPECT_EQ(bail.offerCaption(), "Bob's offer:");
    EXPECT_EQ(bail.spinMax(Stone), 2);
    EXPECT_FALSE(bail.cancel().has_value());  // no counterpart yet: just close

    bail.handleMessage(makeMessage(MsgBailOffer, {1, 0, 0, 0, 0}));
    EXPECT_EQ(bail.counterpart(), 1);
    EXPECT_FALSE(bail.acceptEnabled());  // an offer of nothing

    bail.setAmount(Stone, 1);
    EXPECT_EQ(bail.sendOffer().type(), MsgCounterOffer);
    EXPECT_EQ(payloadOf(bail.sendOffer()), bytes({1, 0, 1, 0, 0}));

    bail.handleMessage(makeMessage(MsgBailOffer, {1, 0xFF, 0, 0, 3}));
    EXPECT_TRUE(bail.acceptEnabled());
    EXPECT_FALSE(bail.accept().has_value());  // a negative first amount is never accepted

    const DialogReaction refused = bail.handleMessage(makeMessage(MsgBailAnswer, {1}));
    EXPECT_TRUE(refused.close);
    EXPECT_EQ(refused.logLine, "Bail offer was refused\n");
    // The line names the player who bails, not the jailed own player.
    EXPECT_EQ(bail.handleMessage(makeMessage(MsgBailAnswer, {0, 1, 0, 0, 0})).logLine, "Bob bailed Ann out of jail\n");
    const DialogReaction caught = bail.handleMessage(makeMessage(MsgBailAnswer, {0, 0, 0, 0, 0}));
    EXPECT_EQ(caught.logLine, "Bob got caught trying to bail Ann out of jail\n");
    EXPECT_FALSE(bail.handleMessage(makeMessage(MsgOfferEcho, {0, 1, 0, 0, 0})).close);
}

TEST_F(NegotiationModelsTest, BailOfferNamingNoPlayerAtTheTableIsIgnored) {
    state.currentPlayer = 1;
    own().jailed = 1;
    for (const Message& offer :
         {makeMessage(MsgBailOffer, {3, 1, 0, 0, 0}), makeMessage(MsgBailOffer, {255, 1, 0, 0, 0}),
          makeMessage(MsgCounterOffer, {8, 1, 0, 0, 0})}) {
        BailModel bail(state);
        EXPECT_FALSE(bail.handleMessage(offer).close);
        EXPECT_EQ(bail.counterpart(), -1) << int(offer.at(0));
        EXPECT_EQ(bail.offerText(), "");
        EXPECT_FALSE(bail.acceptEnabled());
    }
}

}  // namespace
}  // namespace tolvane::testing
