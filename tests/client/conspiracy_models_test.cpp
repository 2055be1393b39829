/*
 * Checks the two conspiracy dialogs and the cost helper they share. PreConspireModel sets one up:
 * choosing a target lists that target's buildings and the players left to invite. ok() then packs
 * building, target and per-seat flags into MsgConspiracyOpen. ConspireModel shows the conspiracy
 * held in state.conspiracy, updates its rows and missing value from each MsgConspiracyPledge
 * record, and lets only the initiator accept. conspiracyCost multiplies a building's list price by
 * destroyCost and keeps the result within int.
 */
#include "conspiracy_models.h"

#include <limits>

#include "client_fixture.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

// Dee owns nothing and so is no target. Bob owns a Harbor and two Towers, Cyd a Guild.
class ConspiracyModelsTest : public ClientFixture {
protected:
    ConspiracyModelsTest() {
        addPlayer("Dee");
        state.players[1].bld[Harbor] = 1;
        state.players[1].bld[Tower] = 2;
        state.players[2].bld[Guild] = 1;
    }
};

TEST_F(ConspiracyModelsTest, SetUpOffersTargetsTheirBuildingsAndTheOthers) {
    PreConspireModel setUp(state);
    EXPECT_EQ(setUp.targets(), (std::vector<std::string>{"Bob", "Cyd"}));  // Dee owns nothing
    EXPECT_EQ(setUp.costText(), "Cost:");
    EXPECT_FALSE(setUp.ok().has_value());  // no target yet

    ASSERT_TRUE(setUp.chooseTarget("Bob"));
    EXPECT_EQ(setUp.buildings(), (std::vector<std::string>{"Harbor", "Tower"}));
    EXPECT_EQ(setUp.invitees(), (std::vector<std::string>{"Cyd", "Dee"}));
    setUp.chooseBuilding("Tower");
    EXPECT_EQ(setUp.costText(), "Cost: $16");
    EXPECT_FALSE(setUp.okEnabled());
    // Ticks go by invitee row: row 1 is Dee, at seat 3.
    setUp.tick(1, true);
    EXPECT_TRUE(setUp.okEnabled());
    EXPECT_TRUE(setUp.included(3));
    ASSERT_TRUE(setUp.ok().has_value());
    EXPECT_EQ(setUp.ok()->type(), MsgConspiracyOpen);
    // The payload is the building, target seat 1, then a flag for each of seats 0 to 3, with Dee's
    // set.
    EXPECT_EQ(payloadOf(*setUp.ok()), bytes({Tower, 1, 0, 0, 0, 1}));

    // Another target starts over.
    ASSERT_TRUE(setUp.chooseTarget("Cyd"));
    // Choosing another target clears the building, the cost and every tick.
    EXPECT_EQ(setUp.building(), -1);
    EXPECT_EQ(setUp.costText(), "Cost:");
    EXPECT_FALSE(setUp.okEnabled());
    EXPECT_FALSE(setUp.included(3));
    EXPECT_EQ(setUp.invitees(), (std::vector<std::string>{"Bob", "Dee"}));
    setUp.tick(0, true);
    // Without a building the message sends 255, then Cyd's seat 2, then the flags with Bob's set.
    EXPECT_EQ(payloadOf(*setUp.ok()), bytes({255, 2, 0, 1, 0, 0}));  // no building chosen
    setUp.tick(0, false);
    EXPECT_FALSE(setUp.okEnabled());
}

// The factor comes from the server's rules; whatever it holds, the cost is a
// number the window can show.
TEST_F(ConspiracyModelsTest, CostOfAFactorBeyondAnIntStopsAtItsLimit) {
    // The Tower's list price is 8, so 2 gives 16 and -1.5 gives -12. A product beyond int, like
    // 2.38e33 × 8, clamps to the int limits, and NaN gives 0. A building index of kBuildingCount
    // costs 0.
    struct Case {
        float destroyCost;
        int expected;
    };
    // The Tower costs 1 + 2 + 2 + 3 = 8 at list prices.
    const Case cases[] = {
        {2.0f, 16},
        {-1.5f, -12},
        {2.38e33f, std::numeric_limits<int>::max()},
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<int>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        state.rules.destroyCost = c.destroyCost;
        EXPECT_EQ(conspiracyCost(state.rules, Tower), c.expected) << c.destroyCost;
    }
    EXPECT_EQ(conspiracyCost(state.rules, kBuildingCount), 0);
}

TEST_F(ConspiracyModelsTest, PledgesBelowACostAtTheLimitOfAnIntAreCountedExactly) {
    state.rules.destroyCost = -std::numeric_limits<float>::infinity();
    ConspiracyRecord c;
    c.invited = {1, 1, 0, 0, 0, 0, 0, 0};
    c.initiator = 0;
    c.target = 2;
    c.building = Guild;
    c.pledges[0] = {0, 0, 0, 1};  // 3
    state.conspiracy = c;
    ConspireModel dialog(state);
    dialog.handleMessage(FrameBuilder(MsgConspiracyPledge).record(c));
    // A cost of int's minimum against a $3 pledge leaves 3 + 2147483648 = 2147483651 over, more
    // than an int holds.
    EXPECT_EQ(dialog.missingText(), "$0 (covered, $2147483651 over)");
    EXPECT_TRUE(dialog.acceptEnabled());
}

TEST_F(ConspiracyModelsTest, SetUpCostUsesOneTruncationAndPlayersSharingANameAreIncludedTogether) {
    state.rules.destroyCost = 1.5f;
    // This Guild costs 1 Wood + 1 Iron = $4, and the whole is multiplied then truncated once: 4 ×
    // 1.5 = 6. Truncating each resource (1.5 and 4.5) would give 5.
    state.rules.cost[Guild] = {1, 0, 0, 1};  // 4 x 1.5
    state.players[3].setName("Cyd");
    PreConspireModel setUp(state);
    ASSERT_TRUE(setUp.chooseTarget("Bob"));
    setUp.chooseBuilding("Guild");  // not owned by Bob, but the cost is still told
    EXPECT_EQ(setUp.costText(), "Cost: $6");
    setUp.tick(1, true);  // flags follow the names on the boxes
    // Dee is also named Cyd, so the one tick includes seats 2 and 3.
    EXPECT_TRUE(setUp.included(2));
    EXPECT_TRUE(setUp.included(3));
}

TEST_F(ConspiracyModelsTest, TwoPlayerGameHasNobodyToInvite) {
    // With only Ann and Bob seated, targeting Bob leaves nobody to invite.
    state.playerCount = 2;
    PreConspireModel setUp(state);
    ASSERT_TRUE(setUp.chooseTarget("Bob"));
    EXPECT_TRUE(setUp.invitees().empty());
    EXPECT_FALSE(setUp.okEnabled());
}

TEST_F(ConspiracyModelsTest, PledgesLowerTheMissingValue) {
    ConspiracyRecord c;
    // Invited seats 0, 2 and 3 give rows Ann, Cyd and Dee in seat order. Pledges are indexed by
    // seat.
    c.invited = {1, 0, 1, 1, 0, 0, 0, 0};
    c.initiator = 0;
    c.target = 1;
    c.building = Tower;  // 8 at list prices, doubled
    state.conspiracy = c;
    ConspireModel dialog(state);
    EXPECT_TRUE(dialog.isInitiator());
    EXPECT_EQ(dialog.heading(), "Ann wants to destroy a building (Tower) of Bob");
    ASSERT_EQ(dialog.rows().size(), 3u);
    EXPECT_EQ(dialog.rows()[2].player.name, "Dee");
    EXPECT_EQ(dialog.missingText(), "$16");  // filled before any pledge
    EXPECT_EQ(dialog.acceptHint(), "The pledges must cover the cost first");

    c.pledges[0] = {-1, 0, 0, 0};  // unanswered
    c.pledges[2] = {-2, 0, 0, 0};  // declined
    // A first amount of -1 means unanswered and -2 declined. Dee's 3 Iron at $3 is $9, leaving 16
    // - 9 = 7 missing.
    c.pledges[3] = {0, 0, 0, 3};   // 9
    dialog.handleMessage(FrameBuilder(MsgConspiracyPledge).record(c));
    EXPECT_EQ(dialog.rows()[0].pledge, "No pledge yet");
    EXPECT_EQ(dialog.rows()[1].pledge, "Declined");
    EXPECT_EQ(dialog.rows()[2].pledge, "3 Iron ($9)");
    EXPECT_EQ(dialog.missingText(), "$7");
    EXPECT_FALSE(dialog.acceptEnabled());

    c.pledges[0] = {1, 3, 0, 0};  // 7
    dialog.handleMessage(FrameBuilder(MsgConspiracyPledge).record(c));
    EXPECT_EQ(dialog.missingText(), "$0 (covered)");
    EXPECT_TRUE(dialog.acceptEnabled());
    EXPECT_EQ(dialog.acceptHint(), "");
    // handleMessage also writes the received record into the shared state.
    EXPECT_EQ(state.conspiracy, c);

    c.pledges[0] = {1, 0, 0, 0};  // a later record can raise it again
    dialog.handleMessage(FrameBuilder(MsgConspiracyPledge).record(c));
    // Ann's pledge falls to $1, so 16 - 1 - 9 = 6 is missing again.
    EXPECT_EQ(dialog.missingText(), "$6");
    EXPECT_FALSE(dialog.acceptEnabled());

    // A MsgConspiracyDecide from the server tells the dialog to close. decide sends 1 for yes and
    // 0 for no, and pledge sends the four amounts as given.
    EXPECT_TRUE(dialog.handleMessage(makeMessage(MsgConspiracyDecide, {0})).close);
    EXPECT_EQ(payloadOf(ConspireModel::decide(true)), bytes({1}));
    EXPECT_EQ(payloadOf(ConspireModel::decide(false)), bytes({0}));
    EXPECT_EQ(ConspireModel::pledge({1, 0, 2, 0}).type(), MsgConspiracyPledge);
    EXPECT_EQ(payloadOf(ConspireModel::pledge({1, 0, 2, 0})), bytes({1, 0, 2, 0}));
}

// Cyd (seat 2) started this. Ann's 9 of each resource is worth 9 × 8 = 72 against the Harbor's
// doubled price of 16, so 56 over, yet Ann may not accept.
TEST_F(ConspiracyModelsTest, OnlyTheInitiatorMayDecide) {
    ConspiracyRecord c;
    c.invited = {1, 0, 1, 0, 0, 0, 0, 0};
    c.initiator = 2;
    c.target = 1;
    c.building = Harbor;
    state.conspiracy = c;
    ConspireModel dialog(state);
    EXPECT_FALSE(dialog.isInitiator());
    c.pledges[0] = {9, 9, 9, 9};
    dialog.handleMessage(FrameBuilder(MsgConspiracyPledge).record(c));
    EXPECT_EQ(dialog.missingText(), "$0 (covered, $56 over)");
    EXPECT_FALSE(dialog.acceptEnabled());
    EXPECT_EQ(dialog.acceptHint(), "");  // a participant has no Accept to explain
    // The decline line names the initiator.
    EXPECT_EQ(dialog.declineLine(), "You declined Cyd's conspiracy\n");
}

}  // namespace
}  // namespace tolvane::testing
