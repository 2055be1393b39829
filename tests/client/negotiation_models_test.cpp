/*
 * Tests the client's auction and bail dialog models against the shared game state from
 * ClientFixture. Each test sets rules, holdings, jail flags and the current player on `state`,
 * builds a model, and checks its texts, which fields and buttons are enabled, and the payloads of
 * the messages it builds. Incoming frames go through handleMessage, which updates the auction
 * record or the bail counterpart. It returns a DialogReaction whose close flag and optional
 * logLine tell the window what to do. Models read and write the same `state` (open() changes
 * state.auction), so a case that changes rules builds a fresh model.
 */
#include "negotiation_models.h"

#include "client_fixture.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

// An empty subclass gives these tests their own suite name while reusing the fixture's state,
// own() and the players named Ann, Bob and Cyd at indexes 0, 1 and 2.
class NegotiationModelsTest : public ClientFixture {};

TEST_F(NegotiationModelsTest, AuctionWithCashPaymentsNeedsOnlyALot) {
    // The own player holds 2 Wood and 1 Clay, and spinMax for Wood follows that holding, so the
    // later request for 5 Wood is clamped to 2.
    own().res = {2, 0, 1, 0};
    AuctionModel auction(state);
    // The record reads -2 before the lot goes out and -1 after open(), so open() is what moves it.
    EXPECT_EQ(state.auction.auctioneer, -2);
    EXPECT_FALSE(auction.showsWanted());
    EXPECT_EQ(auction.spinMax(Wood), 2);
    EXPECT_FALSE(auction.cancel().has_value());  // never opened: nothing to close

    auction.setAmount(Wood, 5);
    EXPECT_EQ(auction.amount(Wood), 2);
    EXPECT_TRUE(auction.auctionEnabled());
    // The payload is the four amounts in resource order: the clamped 2 Wood and nothing else.
    const Message open = auction.open();
    EXPECT_EQ(open.type(), MsgAuctionOpen);
    EXPECT_EQ(payloadOf(open), bytes({2, 0, 0, 0}));
    EXPECT_EQ(state.auction.auctioneer, -1);
    // After open(), auctionEnabled stays false even when another amount is set, so the same model
    // never offers a second open.
    EXPECT_FALSE(auction.auctionEnabled());
    auction.setAmount(Clay, 1);
    EXPECT_FALSE(auction.auctionEnabled());  // one auction per dialog

    // Offers are indexed by player, and the auctioneer is the own player 0. Rows list only the
    // other two players, so row 0 is player 1 and row 1 is player 2.
    AuctionRecord bids;
    bids.auctioneer = 0;
    bids.offers[0] = {2, 0, 0, 0};
    bids.offers[1] = {0, 1, 0, 1};  // 2 + 3 in cash
    bids.offers[2] = {-2, 0, 0, 0};
    // A first amount of -2 reads as "Passed". Player 1's 1 Stone + 1 Iron is priced at $2 + $3 =
    // $5 and shown with its goods.
    auction.handleMessage(FrameBuilder(MsgAuctionBid).record(bids));
    EXPECT_EQ(state.auction, bids);
    ASSERT_EQ(auction.rows().size(), 2u);
    EXPECT_EQ(auction.rows()[0].offer, "$5 (1 Stone + 1 Iron)");
    EXPECT_TRUE(auction.rows()[0].acceptEnabled);
    EXPECT_EQ(auction.rows()[1].offer, "Passed");
    EXPECT_FALSE(auction.rows()[1].acceptEnabled);

    // accept takes a row and sends the bidder's player index, so row 0 sends 1.
    EXPECT_EQ(payloadOf(auction.accept(0)), bytes({1}));
    // Once the lot is out, cancel yields MsgAuctionClose carrying -1, instead of the empty
    // optional it gave before open().
    ASSERT_TRUE(auction.cancel().has_value());
    EXPECT_EQ(auction.cancel()->type(), MsgAuctionClose);
    EXPECT_EQ(payloadOf(*auction.cancel()), bytes({-1}));
}

TEST_F(NegotiationModelsTest, AuctionForResourcesNamesWhatIsWanted) {
    // With buyInCash off, the auctioneer must tick what it wants, so a Wood amount alone does not
    // enable the auction.
    state.rules.buyInCash = 0;
    own().res = {3, 3, 3, 3};
    AuctionModel auction(state);
    EXPECT_TRUE(auction.showsWanted());
    auction.setAmount(Wood, 2);
    EXPECT_FALSE(auction.auctionEnabled());  // nothing wanted yet

    // Ticking Wood as wanted zeroes its amount and shuts its field. Unticking reopens the field
    // but does not restore the earlier 2.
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
    // A wanted resource is sent as -1 in its slot: 1 Stone offered, Iron wanted.
    EXPECT_EQ(payloadOf(auction.open()), bytes({0, 1, 0, -1}));

    AuctionRecord bids;
    bids.auctioneer = 0;
    // Only player 2 bids. Player 1's untouched slot reads "No bid yet" and cannot be accepted, and
    // accept(1) sends index 2.
    bids.offers[2] = {0, 0, 0, 2};
    auction.handleMessage(FrameBuilder(MsgAuctionBid).record(bids));
    EXPECT_EQ(auction.rows()[0].offer, "No bid yet");
    EXPECT_FALSE(auction.rows()[0].acceptEnabled);
    EXPECT_EQ(auction.rows()[1].offer, "2 Iron");
    EXPECT_EQ(payloadOf(auction.accept(1)), bytes({2}));
}

// The hint is empty exactly when auctionEnabled is true. Without buyInCash, both an offered amount
// and a wanted tick are needed. With buyInCash, an amount alone is enough. Once the lot is out,
// the hint says how to end it.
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
    // 2 Wood held, so offered amounts of 0 and 1 are never clamped.
    own().res = {2, 0, 0, 0};
    for (const Case& c : cases) {
        state.rules.buyInCash = c.buyInCash;
        // The only case that opens is listed last, so no later case starts from the record that
        // open() leaves behind.
        AuctionModel auction(state);
        auction.setAmount(Wood, c.offered);
        auction.setWanted(Iron, c.wantIron);
        if (c.open) auction.open();
        // The three inputs are streamed so that a failure names its case.
        EXPECT_EQ(auction.hint(), c.hint) << c.buyInCash << c.offered << c.wantIron;
        EXPECT_EQ(auction.auctionEnabled(), std::string(c.hint).empty());
    }
}

TEST_F(NegotiationModelsTest, BidderSeesTheLotAndTheBids) {
    // Both cash rules are off, so the lot lists goods and the bidder may bid only what is wanted.
    state.rules.sellInCash = 0;
    state.rules.buyInCash = 0;
    own().res = {0, 4, 0, 1};
    state.auction.clear();
    state.auction.auctioneer = 1;
    // Auctioneer 1 puts up 2 Wood and 1 Clay, worth 2×$1 + 1×$2 = $4, and the -1 in Iron marks
    // Iron as wanted.
    state.auction.offers[1] = {2, 0, 1, -1};
    AuctionOfferModel offer(state);
    EXPECT_EQ(offer.heading(), "Bob auctions 2 Wood + 1 Clay (worth $4)");
    EXPECT_EQ(offer.valueText(), "Bob wants Iron in return");
    EXPECT_TRUE(offer.showsLot());
    EXPECT_EQ(offer.lotCells(), (std::array<std::string, 4>{"2", "0", "1", "wanted"}));
    // The rows leave out the auctioneer and list players 0 and 2.
    ASSERT_EQ(offer.rows().size(), 2u);
    EXPECT_EQ(offer.rows()[0].player.name, "Ann");
    EXPECT_EQ(offer.rows()[1].player.name, "Cyd");
    // spinMax follows the 4 Stone held, but only resources marked wanted in the lot have open
    // fields.
    EXPECT_EQ(offer.spinMax(Stone), 4);
    EXPECT_FALSE(offer.fieldEnabled(Wood));
    EXPECT_FALSE(offer.fieldEnabled(Stone));  // 0 in the lot: not wanted
    EXPECT_TRUE(offer.fieldEnabled(Iron));

    AuctionRecord bids = state.auction;
    bids.offers[0] = {0, 0, 0, 1};
    bids.offers[2] = {-2, 0, 0, 0};
    // Bid updates never close the bidder's dialog; only MsgAuctionClose does. A first amount of -2
    // reads "Passed", all zeros read "nothing", and all -1 leave the previous text.
    EXPECT_FALSE(offer.handleMessage(FrameBuilder(MsgAuctionBid).record(bids)).close);
    EXPECT_EQ(offer.rows()[0].bid, "1 Iron");
    EXPECT_EQ(offer.rows()[1].bid, "Passed");
    bids.offers[0] = {0, 0, 0, 0};  // a bid of nothing is a bid
    offer.handleMessage(FrameBuilder(MsgAuctionBid).record(bids));
    EXPECT_EQ(offer.rows()[0].bid, "nothing");
    bids.offers[2] = {-1, -1, -1, -1};  // an unset bid keeps the last text
    offer.handleMessage(FrameBuilder(MsgAuctionBid).record(bids));
    EXPECT_EQ(offer.rows()[1].bid, "Passed");

    // The static offer packs the given amounts as they are. The member offer() reads the fields,
    // where the 1 Wood was dropped because its field is shut.
    EXPECT_EQ(payloadOf(AuctionOfferModel::offer({0, 0, 0, 1})), bytes({0, 0, 0, 1}));
    offer.setAmount(Iron, 1);
    offer.setAmount(Wood, 1);  // not wanted: the field is shut
    EXPECT_EQ(payloadOf(offer.offer()), bytes({0, 0, 0, 1}));
    EXPECT_EQ(offer.passLine(), "You passed on Bob's auction\n");
    // Cancelling is sent as a bid whose first amount is -2, the same value that renders as
    // "Passed".
    EXPECT_EQ(AuctionOfferModel::cancel().type(), MsgAuctionBid);
    EXPECT_EQ(payloadOf(AuctionOfferModel::cancel()), bytes({-2, 0, 0, 0}));
    EXPECT_TRUE(offer.handleMessage(makeMessage(MsgAuctionClose, {0})).close);
}

TEST_F(NegotiationModelsTest, BidderWithCashPaymentsMayOfferAnything) {
    // The fixture's payment rules are left unchanged, under which the lot is hidden and every
    // resource field is open.
    state.auction.auctioneer = 2;
    state.auction.offers[2] = {1, 1, 0, 0};
    AuctionOfferModel offer(state);
    EXPECT_FALSE(offer.showsLot());
    EXPECT_EQ(offer.valueText(), "Bid any resources: Cyd is paid their value in cash");
    for (int k = 0; k < kResourceCount; ++k) EXPECT_TRUE(offer.fieldEnabled(k));
}

TEST_F(NegotiationModelsTest, OfferingFaceChoosesAJailedPlayer) {
    // A second "Cyd" is added at index 3, and both jailed players appear under the same name.
    addPlayer("Cyd");
    state.players[2].jailed = 1;
    state.players[3].jailed = 1;
    BailModel bail(state);
    ASSERT_TRUE(bail.offering());
    EXPECT_EQ(bail.heading(), "Bail out of jail:");
    EXPECT_EQ(bail.choices(), (std::vector<std::string>{"Cyd", "Cyd"}));
    // The offering side may ask up to 99 of a resource, whatever it holds.
    EXPECT_EQ(bail.spinMax(Wood), 99);
    EXPECT_FALSE(bail.sendEnabled());
    // sendOffer puts the counterpart's index first, using 255 while no one is chosen, then the
    // four amounts.
    EXPECT_EQ(payloadOf(bail.sendOffer()), bytes({255, 0, 0, 0, 0}));  // nobody chosen yet

    bail.choose("Cyd");
    // choose picks the highest index carrying that name and then locks the choice.
    EXPECT_EQ(bail.counterpart(), 3);  // the highest index of that name
    EXPECT_FALSE(bail.choiceEnabled());
    EXPECT_EQ(bail.offerCaption(), "Cyd offers to pay:");
    bail.setAmount(Iron, 2);
    EXPECT_TRUE(bail.sendEnabled());
    EXPECT_EQ(bail.sendOffer().type(), MsgBailOffer);
    EXPECT_EQ(payloadOf(bail.sendOffer()), bytes({3, 0, 0, 0, 2}));

    // A counter offer from the chosen player fills offerText. accept sends that counter back as it
    // came. cancel sends the counterpart index alone.
    bail.handleMessage(makeMessage(MsgCounterOffer, {3, 1, 0, 0, 0}));
    EXPECT_EQ(bail.offerText(), "1 Wood");
    EXPECT_TRUE(bail.acceptEnabled());
    EXPECT_EQ(payloadOf(*bail.accept()), bytes({3, 1, 0, 0, 0}));
    EXPECT_EQ(payloadOf(*bail.cancel()), bytes({3}));

    // An answer carrying amounts closes the dialog without a log line.
    const DialogReaction r = bail.handleMessage(makeMessage(MsgBailAnswer, {3, 1, 0, 0, 0}));
    EXPECT_TRUE(r.close);
    EXPECT_FALSE(r.logLine.has_value());  // the window logs an acceptance, once
}

TEST_F(NegotiationModelsTest, ReceivingFaceAnswersTheCurrentPlayer) {
    // Bob is current and the own player is jailed, so the model opens on the receiving face.
    state.currentPlayer = 1;
    own().jailed = 1;
    own().res = {0, 2, 0, 0};
    BailModel bail(state);
    ASSERT_FALSE(bail.offering());
    EXPECT_EQ(bail.heading(), "Bob offers to bail you out of jail");
    EXPECT_EQ(bail.offerCaption(), "Bob asks you to pay:");
    // On this face spinMax follows the own holding of 2 Stone, not 99.
    EXPECT_EQ(bail.spinMax(Stone), 2);
    EXPECT_FALSE(bail.cancel().has_value());  // no counterpart yet: just close

    // A bail offer sets the counterpart to its sender. An offer of nothing cannot be accepted.
    bail.handleMessage(makeMessage(MsgBailOffer, {1, 0, 0, 0, 0}));
    EXPECT_EQ(bail.counterpart(), 1);
    EXPECT_FALSE(bail.acceptEnabled());  // an offer of nothing

    bail.setAmount(Stone, 1);
    // The receiving face answers with MsgCounterOffer, and the counterpart's index comes first.
    EXPECT_EQ(bail.sendOffer().type(), MsgCounterOffer);
    EXPECT_EQ(payloadOf(bail.sendOffer()), bytes({1, 0, 1, 0, 0}));

    // 0xFF in the first amount slot is read as a negative amount, which disables accept.
    bail.handleMessage(makeMessage(MsgBailOffer, {1, 0xFF, 0, 0, 3}));
    EXPECT_FALSE(bail.acceptEnabled());
    EXPECT_FALSE(bail.accept().has_value());  // a negative first amount is never accepted

    // A one-byte answer naming the counterpart closes the dialog with a refusal line. An answer
    // naming the own index with amounts also closes it, while an offer echo does not.
    const DialogReaction refused = bail.handleMessage(makeMessage(MsgBailAnswer, {1}));
    EXPECT_TRUE(refused.close);
    EXPECT_EQ(refused.logLine, "You turned down Bob's bail offer\n");
    EXPECT_TRUE(bail.handleMessage(makeMessage(MsgBailAnswer, {0, 1, 0, 0, 0})).close);
    EXPECT_FALSE(bail.handleMessage(makeMessage(MsgOfferEcho, {0, 1, 0, 0, 0})).close);
}

TEST_F(NegotiationModelsTest, BailOfferNamingNoPlayerAtTheTableIsIgnored) {
    state.currentPlayer = 1;
    own().jailed = 1;
    // Index 3 and 8 name no seat in this test's table, and 255 is the no-one byte. Each offer is
    // dropped without setting a counterpart or closing.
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

// The whole exchange each side reads, under each way of paying. Default
// prices: Wood $1, Stone $2, Clay $2, Iron $3; the lot 2 Wood + 1 Clay is
// worth $4.
TEST_F(NegotiationModelsTest, EachSideOfAnAuctionReadsTheWholeExchange) {
    struct Case {
        bool buyInCash;
        bool sellInCash;
        // bid is the bidder's four field values. The seller column is the auctioneer's row text
        // for the same bid. sellerSide is the auctioneer's exchange line before opening.
        std::array<int, kResourceCount> bid;
        const char* bidder;  // the bidder's exchange for that bid
        const char* seller;  // the auctioneer's row for that bid
        const char* sellerSide;
    };
    // With sellInCash the bidder gets the lot's $4 value instead of goods. With buyInCash the
    // seller sees the bid priced: 1 Stone + 1 Iron = $2 + $3 = $5.
    const Case cases[] = {
        {false,
         false,
         {0, 0, 0, 0},
         "Choose your bid, or Pass",
         "nothing",
         "You give 2 Wood + 1 Clay for Iron; you get the bid you accept"},
        {false,
         false,
         {0, 0, 0, 1},
         "If Bob takes your bid: you give 1 Iron, you get 2 Wood + 1 Clay",
         "1 Iron",
         "You give 2 Wood + 1 Clay for Iron; you get the bid you accept"},
        {false,
         true,
         {0, 0, 0, 2},
         "If Bob takes your bid: you give 2 Iron, you get $4",
         "2 Iron",
         "You give 2 Wood + 1 Clay for Iron; you get the bid you accept"},
        {true,
         false,
         {0, 1, 0, 1},
         "If Bob takes your bid: you give 1 Stone + 1 Iron, you get 2 Wood + 1 Clay",
         "$5 (1 Stone + 1 Iron)",
         "You give 2 Wood + 1 Clay; you get the bid you accept, paid in cash"},
    };
    for (const Case& c : cases) {
        state.rules.buyInCash = c.buyInCash;
        state.rules.sellInCash = c.sellInCash;
        // Bob auctions; Ann (own) bids.
        state.ownIndex = 0;
        state.currentPlayer = 1;
        own().res = {5, 5, 5, 5};
        state.auction.clear();
        state.auction.auctioneer = 1;
        // Iron is marked wanted (-1) only when buying is not in cash; with buyInCash the lot
        // simply has no Iron.
        state.auction.offers[1] = {2, 0, 1, static_cast<std::int8_t>(c.buyInCash ? 0 : -1)};
        AuctionOfferModel bidder(state);
        for (int k = 0; k < kResourceCount; ++k) bidder.setAmount(k, c.bid[static_cast<std::size_t>(k)]);
        EXPECT_EQ(bidder.exchange(), c.bidder) << c.bidder;

        // Bob's own dialog, with Ann's bid in.
        state.ownIndex = 1;
        state.players[1].res = {5, 5, 5, 5};
        AuctionModel seller(state);
        seller.setAmount(Wood, 2);
        seller.setAmount(Clay, 1);
        seller.setWanted(Iron, true);
        EXPECT_EQ(seller.exchange(), c.sellerSide);
        seller.open();
        AuctionRecord bids = state.auction;
        bids.auctioneer = 1;
        // toAmounts converts the int array to the record's amount type.
        bids.offers[0] = toAmounts(c.bid);
        seller.handleMessage(FrameBuilder(MsgAuctionBid).record(bids));
        EXPECT_EQ(seller.rows()[0].offer, c.seller);
        state.ownIndex = 0;
    }
}

TEST_F(NegotiationModelsTest, CountdownRunsToTheLimit) {
    struct Case {
        long long elapsedMs;
        const char* text;
    };
    const Case cases[] = {
        {0, "Ends by itself within 60 s"},    {999, "Ends by itself within 60 s"},
        {1000, "Ends by itself within 59 s"}, {59'999, "Ends by itself within 1 s"},
        {60'000, "Ends any moment now"},      {-5, "Ends by itself within 60 s"},  // a clock that stepped back
    };
    // The texts show a 60 s limit. The whole seconds left are 60 minus elapsed/1000 rounded down,
    // so 999 ms still reads 60 and 59 999 ms reads 1. At 60 000 ms the text switches to "any
    // moment now", and a negative elapsed time reads as the full 60 s.
    for (const Case& c : cases) EXPECT_EQ(countdownText(kAuctionLimitSeconds, c.elapsedMs), c.text) << c.elapsedMs;
}

// The jailed player reads what is asked, may accept only what it can pay,
// and is told the risk; each side's own offer is confirmed by its echo.
TEST_F(NegotiationModelsTest, BailReadsAsWhatIsAskedAndWhatItRisks) {
    struct Case {
        std::array<int, kResourceCount> held;
        std::vector<int> asked;  // MsgBailOffer payload after the index
        bool accept;
        const char* hint;
    };
    // Accept needs a non-empty ask that the own holding covers in full. When it falls short, the
    // hint lists what is held of each resource asked.
    const Case cases[] = {
        {{0, 0, 0, 0}, {1, 0, 0, 0}, false, "You cannot pay: you hold only 0 Wood"},
        {{1, 0, 0, 0}, {1, 0, 0, 0}, true, ""},
        {{1, 0, 0, 1}, {2, 0, 0, 2}, false, "You cannot pay: you hold only 1 Wood, 1 Iron"},
        {{3, 3, 3, 3}, {0, 0, 0, 0}, false, "Nothing to accept yet"},
    };
    // A bust chance of 0.2 appears as 20% in the risk text.
    state.rules.bailBustChance = 0.2f;
    state.currentPlayer = 1;
    own().jailed = 1;
    for (const Case& c : cases) {
        own().res = {static_cast<std::uint8_t>(c.held[0]), static_cast<std::uint8_t>(c.held[1]),
                     static_cast<std::uint8_t>(c.held[2]), static_cast<std::uint8_t>(c.held[3])};
        BailModel bail(state);
        // The payload starts with 1, Bob's index as the sender, before the asked amounts.
        std::vector<std::uint8_t> payload{1};
        for (int n : c.asked) payload.push_back(static_cast<std::uint8_t>(n));
        bail.handleMessage(makeMessage(MsgBailOffer, payload));
        EXPECT_EQ(bail.acceptEnabled(), c.accept) << c.hint;
        EXPECT_EQ(bail.acceptHint(), c.hint);
    }
    BailModel jailed(state);
    EXPECT_EQ(jailed.fieldsCaption(), "Or offer instead:");
    EXPECT_EQ(jailed.riskText(), "You pay either way; with a chance of 20% Bob is caught, and then you stay in jail");
    jailed.handleMessage(makeMessage(MsgBailOffer, {1, 1, 0, 0, 0}));
    // The echo of the own counter offer drives statusText: 1 Clay sits in the third slot.
    jailed.handleMessage(makeMessage(MsgOfferEcho, {0, 0, 0, 1, 0}));
    EXPECT_EQ(jailed.statusText(), "You offered Bob 1 Clay; waiting for the answer");

    // Making Ann current and Cyd jailed switches the model to the offering face, whose captions
    // and hints differ.
    state.currentPlayer = 0;
    own().jailed = 0;
    state.players[2].jailed = 1;
    BailModel bailer(state);
    EXPECT_EQ(bailer.fieldsCaption(), "Ask for:");
    EXPECT_EQ(bailer.acceptHint(), "Choose a jailed player first");
    bailer.choose("Cyd");
    // After a choice, the hint names the chosen player until an offer from them arrives.
    EXPECT_EQ(bailer.acceptHint(), "Accept takes an offer from Cyd; none has come");
    EXPECT_EQ(bailer.riskText(),
              "If the deal is made you are caught with a chance of 20% and jailed yourself; the jailed player pays "
              "either way");
    // The echo of the own ask reads as what was asked for: 2 Wood.
    bailer.handleMessage(makeMessage(MsgOfferEcho, {0, 2, 0, 0, 0}));
    EXPECT_EQ(bailer.statusText(), "You asked Cyd for 2 Wood; waiting for the answer");
}

// A refusal comes back naming the other side as its sender saw it: the
// line says who refused, from each side.
TEST_F(NegotiationModelsTest, BailRefusalNamesWhoRefused) {
    struct Case {
        bool offering;  // the own player offers (Ann, current) or is jailed (Bob current)
        // named is the single byte of the answer. If it equals the counterpart's index, the own
        // side refused. If it equals the own index (0), the other side refused. 255 means neither
        // answered.
        int named;
        const char* line;
    };
    const Case cases[] = {
        {true, 2, "You called off the bail of Cyd\n"},
        {true, 0, "Cyd turned down your bail offer\n"},
        {true, 0xFF, "The bail offer with Cyd ended unanswered\n"},
        {false, 1, "You turned down Bob's bail offer\n"},
        {false, 0, "Bob withdrew the bail offer\n"},
        {false, 0xFF, "The bail offer with Bob ended unanswered\n"},
    };
    for (const Case& c : cases) {
        // Both the current player and the jail flags are set per case, so each model opens on the
        // intended face.
        state.currentPlayer = c.offering ? 0 : 1;
        state.players[2].jailed = c.offering;
        own().jailed = !c.offering;
        BailModel bail(state);
        // The offering face needs a chosen counterpart and the receiving face needs an incoming
        // offer, so the answer has someone to name.
        if (c.offering)
            bail.choose("Cyd");
        else
            bail.handleMessage(makeMessage(MsgBailOffer, {1, 1, 0, 0, 0}));
        const DialogReaction r = bail.handleMessage(makeMessage(MsgBailAnswer, {static_cast<std::uint8_t>(c.named)}));
        EXPECT_TRUE(r.close);
        EXPECT_EQ(r.logLine, c.line);
    }
}

}  // namespace
}  // namespace tolvane::testing
