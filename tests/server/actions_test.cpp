// The actions of the current player alone: build, trade, buy, steal, peek.
#include <gtest/gtest.h>

#include "server_harness.h"

namespace tolvane::testing {

using namespace tolvane::server;
namespace {

using Types = std::vector<std::uint8_t>;

// Restarts the current player's turn on the server and drains every player's queue, so buildings
// set just before count for the new turn and later takes see only what the test itself causes.
void restartTurn(ServerHarness& h, int players) {
    h.server.play.startTurn(h.server);
    for (int i = 0; i < players; ++i) h.player(i).take();
}

// The cost 1 0 0 2 is taken from the held 4 0 0 3, leaving 3 0 0 1, and actionsLeft drops from 20
// to 19; the peer gets the build relayed with its building index, while only the builder also gets
// MsgActions.
TEST(Build, BuildingIsBroadcastAndCostsOneAction) {
    ServerHarness h(freeConfig("CostGuild 1 0 0 2\n"));
    h.startGame(2);
    h.record(0).res = {4, 0, 0, 3};
    h.player(0).send(MsgBuild, {Guild});
    h.pass();
    EXPECT_EQ(h.record(0).bld[Guild], 1);
    EXPECT_EQ(h.record(0).res, (std::array<std::uint8_t, 4>{3, 0, 0, 1}));
    EXPECT_EQ(h.server.slots[0].actionsLeft, 19);
    auto other = h.player(1).take();
    ASSERT_EQ(typesOf(other), (Types{MsgPlayerInfo, MsgPlayerInfo, MsgBuild, MsgPlayerInfo}));
    EXPECT_EQ(payloadOf(other[2]), (std::vector<std::uint8_t>{Guild}));
    EXPECT_EQ(h.player(0).takeTypes(), (Types{MsgPlayerInfo, MsgPlayerInfo, MsgBuild, MsgActions, MsgPlayerInfo}));
    EXPECT_EQ(h.takeRefusal(), Refusal::None);
}

TEST(Build, RefusalsCostNothing) {
    ServerHarness h(freeConfig("CostTower 9 0 0 0 MaxGuilds 1 BuildingsNeeded 2\n"));
    h.startGame(2);
    h.record(0).bld[Guild] = 1;
    h.record(0).bld[Walls] = 255;
    // Player 1's queue is drained after this, so each case below sees only the MsgPlayerInfo its
    // own refused build causes.
    h.server.play.sendActions(h.server, 0);
    h.player(1).take();
    struct Case {
        std::uint8_t b;
        std::uint8_t harbors;
        Refusal why;
    };
    // Indices 7 and 0xFF are past every building; Guild is already at MaxGuilds 1; Walls needs two
    // other buildings, so a Harbor is added only for the last case, where the count of 255 is what
    // refuses it.
    const Case cases[] = {
        {7, 0, Refusal::BadIndex},
        {0xFF, 0, Refusal::BadIndex},
        {Tower, 0, Refusal::CannotAfford},
        {Guild, 0, Refusal::BuildingLimitReached},
        {Walls, 0, Refusal::BuildingNeedsOthers},  // one building of the two needed
        {Walls, 1, Refusal::CountWouldOverflow},   // two buildings, but 255 Walls already
    };
    // Each case snapshots the record and expects it unchanged, actions still at 20 and a refusal
    // of its own kind, so a refused build must leave no trace beyond one record broadcast.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.b));
        h.record(0).bld[Harbor] = c.harbors;
        const PlayerRecord before = h.record(0);
        h.player(0).send(MsgBuild, {c.b});
        h.pass();
        EXPECT_EQ(h.record(0), before);
        EXPECT_EQ(h.server.slots[0].actionsLeft, 20);
        EXPECT_EQ(h.player(1).takeTypes(), (Types{MsgPlayerInfo}));
        EXPECT_EQ(h.takeRefusal(), c.why);
    }
}

// Guild, Harbor and Manufacture are built first, so the Palace lacks only Walls and is refused for
// that reason alone.
TEST(Build, ThePalaceWinsTheGame) {
    ServerHarness h(freeConfig());
    h.startGame(2);
    for (std::uint8_t b : {std::uint8_t{Guild}, std::uint8_t{Harbor}, std::uint8_t{Manufacture}})
        h.player(0).send(MsgBuild, {b});
    h.player(0).send(MsgBuild, {Palace});  // no Walls yet: refused
    h.pass();
    EXPECT_EQ(h.record(0).bld[Palace], 0);
    EXPECT_EQ(h.takeRefusal(), Refusal::BuildingNeedsOthers);
    EXPECT_TRUE(h.server.inGame());
    h.player(0).send(MsgBuild, {Walls});
    h.player(0).send(MsgBuild, {Palace});
    h.player(0).send(MsgBuild, {Palace});  // read in the same pass, but the game is over
    h.player(1).take();
    h.player(0).take();
    h.pass();
    EXPECT_TRUE(h.server.onResultScreen());
    EXPECT_EQ(h.record(0).bld[Palace], 1);
    auto got = h.player(1).take();
    // Walls: records and the relayed build; then the Palace: game over first,
    // then the builder's record; no MsgBuild for the Palace.
    ASSERT_EQ(typesOf(got), (Types{MsgPlayerInfo, MsgPlayerInfo, MsgBuild, MsgPlayerInfo, MsgGameOver, MsgPlayerInfo}));
    // The first payload byte of MsgGameOver is 0, the builder's index.
    EXPECT_EQ(got[4].at(0), 0);
    EXPECT_EQ(recordOf(got[5]).bld[Palace], 1);
    EXPECT_EQ(h.player(0).takeTypes(), (Types{MsgPlayerInfo, MsgPlayerInfo, MsgBuild, MsgActions, MsgPlayerInfo,
                                              MsgGameOver, MsgActions, MsgPlayerInfo}));
    EXPECT_EQ(h.takeRefusal(), Refusal::None) << "the last Palace was never read";
}

// Positive amounts leave the holding and negative ones arrive: the second case takes 6 Wood down
// to 1 and adds 1 Clay. Every case costs one action, refused or not.
TEST(Trade, BalanceHoldingsAndHarbor) {
    struct Case {
        Amounts a;
        std::array<std::uint8_t, 4> res;
        std::array<std::uint8_t, 4> after;
        Refusal why;
    };
    // TradeTax 10: factor 0.1; shipping 2; prices 1, 2, 2, 3.
    const Case cases[] = {
        // balance -1: refused, still an action
        {{3, 0, -1, 0}, {6, 0, 0, 0}, {6, 0, 0, 0}, Refusal::UnfavourableTrade},
        // balance 1: carried out, surplus lost
        {{5, 0, -1, 0}, {6, 0, 0, 0}, {1, 0, 1, 0}, Refusal::None},
        // gives more Wood than it holds
        {{2, 0, 0, -1}, {1, 0, 0, 0}, {1, 0, 0, 0}, Refusal::NotHeld},
        // Clay would pass 255
        {{5, 0, -10, 0}, {250, 0, 250, 0}, {250, 0, 250, 0}, Refusal::CountWouldOverflow},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh harness, so actions and holdings never carry over between cases.
        ServerHarness h(
            freeConfig("TradeTax 10 TaxReductionPerMarket 0 ShippingCost 2 ShippingReductionPerMarket 0 "
                       "ChanceWood 0 CardsPerTurn 0 StartCards 0\n"));
        h.startGame(2);
        h.record(0).bld[Harbor] = 1;
        restartTurn(h, 2);
        h.record(0).res = c.res;
        // Each signed amount is cast to a byte, so -1 goes out as 0xFF and -10 as 246.
        h.player(0).sendFrame(
            makeMessage(MsgTrade, {static_cast<std::uint8_t>(c.a[0]), static_cast<std::uint8_t>(c.a[1]),
                                   static_cast<std::uint8_t>(c.a[2]), static_cast<std::uint8_t>(c.a[3])}));
        h.pass();
        EXPECT_EQ(h.record(0).res, c.after);
        EXPECT_EQ(h.server.slots[0].actionsLeft, 19);
        EXPECT_EQ(h.takeRefusal(), c.why);
    }
    // Without a Harbor the refusal comes before any action is spent, unlike the refused trades
    // above.
    ServerHarness noHarbor(freeConfig());
    noHarbor.startGame(2);
    noHarbor.player(0).send(MsgTrade, {0, 0, 0, 0});
    noHarbor.pass();
    EXPECT_EQ(noHarbor.server.slots[0].actionsLeft, 20) << "without a Harbor the trade is refused";
    EXPECT_EQ(noHarbor.takeRefusal(), Refusal::ActionNotAllowed);
}

// With prices 1, 2, 2, 3, the first case costs 1 Wood + 2 Stone + 3 Iron = 6, taking cash from 10
// to 4.
TEST(BuyResources, PriceAgainstCash) {
    struct Case {
        std::array<std::uint8_t, 4> buy;
        int cash;
        int cashAfter;
        int actionsAfter;
        Refusal why;
    };
    const Case cases[] = {
        {{1, 1, 0, 1}, 10, 4, 19, Refusal::None},                     // 1 + 2 + 3
        {{0, 0, 0, 0}, 0, 0, 19, Refusal::None},                      // costs nothing, still an action
        {{0, 0, 0, 4}, 11, 11, 20, Refusal::CannotAfford},            // 12 is more than the cash
        {{251, 0, 0, 0}, 255, 255, 20, Refusal::CountWouldOverflow},  // Wood (5 drawn) would pass 255
    };
    for (const Case& c : cases) {
        ServerHarness h(freeConfig());
        h.startGame(2);
        h.record(0).cash = static_cast<std::uint8_t>(c.cash);
        h.player(0).send(MsgBuyResources, {c.buy[0], c.buy[1], c.buy[2], c.buy[3]});
        h.pass();
        EXPECT_EQ(h.record(0).cash, c.cashAfter);
        EXPECT_EQ(h.server.slots[0].actionsLeft, c.actionsAfter);
        EXPECT_EQ(h.takeRefusal(), c.why);
        // Only Iron is compared, and only when money changed hands, because Wood already holds the
        // drawn 5 while Iron is expected to start at 0.
        if (c.cashAfter != c.cash) {
            EXPECT_EQ(h.record(0).res[Iron], c.buy[Iron]);
        }
    }
}

// Player 0 has a Guild and steals from player 1, who holds only Clay (4).
struct StealFixture {
    // Cards are turned off so no draw changes the holdings, and the turn is restarted after the
    // Guild is given so the new turn counts it.
    explicit StealFixture(const std::string& extra) : h(freeConfig("StartCards 0 CardsPerTurn 0 " + extra)) {
        h.startGame(2);
        h.record(0).bld[Guild] = 1;
        h.record(1).res = {0, 0, 4, 0};
        restartTurn(h, 2);
    }
    // Sends one steal, expects exactly one MsgSteal to the thief and one to the victim, and
    // returns the thief's, or an empty Message when none came.
    Message steal(std::uint8_t r, std::uint8_t victim = 1) {
        h.player(0).send(MsgSteal, {r, victim});
        h.pass();
        auto thief = ofType(h.player(0).take(), MsgSteal);
        auto robbed = ofType(h.player(1).take(), MsgSteal);
        EXPECT_EQ(thief.size(), 1u);
        EXPECT_EQ(robbed.size(), 1u);
        return thief.empty() ? Message{} : thief[0];
    }
    ServerHarness h;
};

TEST(Steal, NamedAndBlindSteals) {
    StealFixture f("StealChance 100 BlindStealChance 100 BustedChance 0");
    // The payload is resource, victim and outcome: 1 for stolen, 0 for failed, 0xFF for caught.
    Message m = f.steal(Clay);
    EXPECT_EQ(payloadOf(m), (std::vector<std::uint8_t>{Clay, 1, 1}));
    EXPECT_EQ(f.h.record(0).res[Clay], 1);
    EXPECT_EQ(f.h.record(1).res[Clay], 3);

    m = f.steal(Wood);  // the victim has no Wood
    EXPECT_EQ(payloadOf(m), (std::vector<std::uint8_t>{Wood, 1, 0}));

    // 9, 4 and 0xFF name no resource, so each is taken as a blind steal; three of them and the
    // named one take Clay from 4 down to 0.
    for (std::uint8_t blind : {std::uint8_t{9}, std::uint8_t{4}, std::uint8_t{0xFF}}) {
        m = f.steal(blind);  // aims at the only resource the victim holds
        EXPECT_EQ(payloadOf(m), (std::vector<std::uint8_t>{Clay, 1, 1}));
    }
    EXPECT_EQ(f.h.record(1).res[Clay], 0);
    m = f.steal(9);  // nothing left: aims at Wood and fails
    EXPECT_EQ(payloadOf(m), (std::vector<std::uint8_t>{Wood, 1, 0}));
    // Six steals were made from 20 actions, leaving 14; failed ones cost an action as well.
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 14);
}

// With BustedChance 100 the thief is jailed and the victim keeps all 4 Clay.
TEST(Steal, CaughtThiefIsJailedAndLosesTheTurn) {
    StealFixture f("StealChance 100 BustedChance 100");
    Message m = f.steal(Clay);
    EXPECT_EQ(payloadOf(m), (std::vector<std::uint8_t>{Clay, 1, 0xFF}));
    EXPECT_EQ(f.h.record(0).jailed, 1);
    EXPECT_EQ(f.h.record(1).res[Clay], 4);
    // The caught thief's turn ends at the next pass, so it goes to player 1.
    f.h.pass();
    EXPECT_EQ(f.h.server.current, 1);
    // Player 1's turn ends; player 0 is released and skipped.
    f.h.endTurn();
    EXPECT_EQ(f.h.server.current, 1);
    EXPECT_EQ(f.h.record(0).jailed, 0);
}

// With StealChance 0 every steal that is carried out fails, which keeps holdings fixed while the
// refusals are checked.
TEST(Steal, Refusals) {
    StealFixture f("StealPerGuild 0 StealChance 0 BustedChance 0");
    f.h.server.play.stealsLeft = 0;  // the flag alone does not allow a steal
    f.h.player(0).send(MsgSteal, {Clay, 1});
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(0).take(), MsgSteal).empty());
    EXPECT_EQ(f.h.takeRefusal(), Refusal::NoStealsLeft);
    f.h.server.play.stealsLeft = 1;
    f.h.player(0).send(MsgSteal, {Clay, 2});  // no such victim
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(0).take(), MsgSteal).empty());
    EXPECT_EQ(f.h.takeRefusal(), Refusal::BadIndex);
    // This steal is carried out and fails; it uses up the turn's ActionSteal flag, so the next
    // request is refused with ActionNotAllowed, and only this one costs an action, leaving 19.
    f.steal(Clay);
    EXPECT_EQ(f.h.takeRefusal(), Refusal::None) << "a failed steal is not a refusal";
    EXPECT_EQ(f.h.server.slots[0].actionFlags & ActionSteal, 0);
    f.h.player(0).send(MsgSteal, {Clay, 1});  // one steal per turn
    f.h.pass();
    EXPECT_TRUE(ofType(f.h.player(0).take(), MsgSteal).empty());
    EXPECT_EQ(f.h.takeRefusal(), Refusal::ActionNotAllowed);
    EXPECT_EQ(f.h.server.slots[0].actionsLeft, 19);
}

// Each case sends a payload one field short through sendFrame, so the message is framed as sent
// and the server must refuse it with PayloadTooShort for player 0 and that message type.
TEST(ShortPayload, RefusedAndNothingChanges) {
    // Read as zeros past the payload, each would be carried out: building 0
    // is an affordable Guild, resource 0 Wood which player 1 holds, and
    // player 0 the thief itself.
    ServerHarness h(freeConfig("StartCards 0 CardsPerTurn 0 StealChance 100 BustedChance 0"));
    h.startGame(2);
    h.record(0).bld[Guild] = 1;
    h.record(0).res = {5, 5, 5, 5};
    h.record(1).res = {4, 4, 4, 4};
    restartTurn(h, 2);
    struct Case {
        const char* what;
        std::uint8_t type;
        std::vector<std::uint8_t> payload;
    };
    const Case cases[] = {
        {"build naming nothing", MsgBuild, {}},
        {"steal naming nothing", MsgSteal, {}},
        {"steal without a victim", MsgSteal, {Wood}},
        {"trade of three amounts", MsgTrade, {1, 0, 0}},
        {"pledge of three amounts", MsgConspiracyPledge, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayerRecord thief = h.record(0), victim = h.record(1);
        const std::uint8_t left = h.server.slots[0].actionsLeft;
        h.player(0).sendFrame(makeMessage(c.type, c.payload));
        h.pass();
        EXPECT_EQ(h.refusals.seen.back(), (RefusalSeen{0, c.type, Refusal::PayloadTooShort}));
        EXPECT_EQ(h.takeRefusal(), Refusal::PayloadTooShort);
        EXPECT_EQ(h.record(0), thief);
        EXPECT_EQ(h.record(1), victim);
        EXPECT_EQ(h.server.slots[0].actionsLeft, left);
        // A refused short message sends nothing to anyone, not even MsgActions.
        EXPECT_TRUE(h.player(0).take().empty()) << "not even the actions left";
        EXPECT_TRUE(h.player(1).take().empty());
    }
    // The same requests whole are carried out.
    h.player(0).send(MsgBuild, {Guild});
    h.pass();
    EXPECT_EQ(h.takeRefusal(), Refusal::None);
    EXPECT_EQ(h.record(0).bld[Guild], 2);
    h.player(0).send(MsgSteal, {Wood, 1});
    h.pass();
    EXPECT_EQ(h.takeRefusal(), Refusal::None);
    EXPECT_EQ(h.record(1).res[Wood], 3);
}

// A peek leaves the record equal to before and costs only one action, shown by MsgActions followed
// by MsgPlayerInfo.
TEST(Peek, CostsOneActionAndNothingElse) {
    ServerHarness h(freeConfig());
    h.startGame(2);
    const PlayerRecord before = h.record(0);
    h.player(0).send(MsgPeek);
    h.pass();
    EXPECT_EQ(h.record(0), before);
    EXPECT_EQ(h.server.slots[0].actionsLeft, 19);
    EXPECT_EQ(h.player(0).takeTypes(), (Types{MsgActions, MsgPlayerInfo}));
}

}  // namespace
}  // namespace tolvane::testing
