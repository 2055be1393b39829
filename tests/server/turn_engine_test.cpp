// The game state's turn engine: dealing, turn order, draws, action flags,
// jail, routing of messages by sender, and the current player vanishing.
#include <gtest/gtest.h>

#include "server_harness.h"

namespace tolvane::testing {

using namespace tolvane::server;
namespace {

using Types = std::vector<std::uint8_t>;

int total(const PlayerRecord& p) { return p.res[0] + p.res[1] + p.res[2] + p.res[3]; }

// Starts the current player's turn again after a test changed its record.
void restartTurn(ServerHarness& h, int players) {
    h.server.play.startTurn(h.server);
    for (int i = 0; i < players; ++i) h.player(i).take();
}

TEST(TurnEngine, GameStartDealsAndOpensTheFirstTurn) {
    ServerHarness h;  // the defaults
    h.join();
    h.join();
    for (int i = 0; i < 2; ++i) h.player(i).send(MsgReady, {1});
    h.pass();
    for (int i = 0; i < 2; ++i) h.player(i).take();
    h.pass();
    ASSERT_TRUE(h.server.inGame());
    auto first = h.player(0).take();
    // A fresh rejoin token for the game comes before the dealt records.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[1].type(), MsgRejoinToken);
    EXPECT_EQ(first[1].length(), kRejoinTokenBytes);
    first.erase(first.begin() + 1);
    ASSERT_EQ(typesOf(first),
              (Types{MsgGameStart, MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo, MsgTurnStart, MsgActions}));
    EXPECT_EQ(total(recordOf(first[1])), 3);
    EXPECT_EQ(total(recordOf(first[2])), 3);
    EXPECT_EQ(recordOf(first[1]).ready, 0);
    EXPECT_EQ(first[3].at(1), 0);
    EXPECT_EQ(total(recordOf(first[3])), 5) << "two draws at the turn's start";
    EXPECT_EQ(first[4].at(0), 0);
    EXPECT_EQ(first[5].at(1), 2) << "two actions";
    EXPECT_EQ(first[5].at(0) & ActionEndTurn, ActionEndTurn);
    EXPECT_EQ(typesOf(h.player(1).take()),
              (Types{MsgGameStart, MsgRejoinToken, MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo, MsgTurnStart}));
}

TEST(TurnEngine, TurnsPassInSlotOrder) {
    ServerHarness h(freeConfig("ActionsPerTurn 2\n"));
    h.startGame(3);
    h.player(0).send(MsgEndTurn);
    h.pass();
    EXPECT_EQ(h.player(0).takeTypes(), (Types{MsgActions, MsgPlayerInfo})) << "replies even to an ended turn";
    h.pass();
    EXPECT_EQ(h.server.current, 1);
    EXPECT_EQ(h.player(0).takeTypes(), (Types{MsgPlayerInfo, MsgTurnStart}));
    auto got = h.player(1).take();
    ASSERT_EQ(typesOf(got), (Types{MsgPlayerInfo, MsgPlayerInfo, MsgTurnStart, MsgActions}));
    EXPECT_EQ(got[2].at(0), 1);
    EXPECT_EQ(h.record(1).res[Wood], 5);

    // Using up the actions ends the turn too; a request after that is refused.
    h.player(1).send(MsgPeek);
    h.player(1).send(MsgPeek);
    h.player(1).send(MsgPeek);
    h.pass();
    got = h.player(1).take();
    ASSERT_EQ(typesOf(got), (Types{MsgActions, MsgPlayerInfo, MsgActions, MsgPlayerInfo, MsgActions, MsgPlayerInfo}));
    EXPECT_EQ(got[2].at(1), 0);
    EXPECT_EQ(got[4].at(1), 0) << "the counter does not wrap";
    EXPECT_EQ(h.takeRefusal(), Refusal::NoActionsLeft);
    h.pass();
    EXPECT_EQ(h.server.current, 2);
    for (int i = 0; i < 3; ++i) h.player(i).take();

    // Requests from players whose turn it is not are dropped without a reply.
    h.player(0).send(MsgBuild, {0});
    h.player(0).send(MsgPeek);
    h.pass();
    EXPECT_TRUE(h.player(0).take().empty());
    EXPECT_EQ(h.record(0).bld[Guild], 0);
    ASSERT_GE(h.refusals.seen.size(), 2u);
    EXPECT_EQ(h.refusals.seen[h.refusals.seen.size() - 2], (RefusalSeen{0, MsgBuild, Refusal::NotYourTurn}));
    EXPECT_EQ(h.takeRefusals(), (std::vector<Refusal>{Refusal::NotYourTurn, Refusal::NotYourTurn}));

    // A frame of a type the server only sends gets no reply from the current
    // player; MsgQuit is a lobby message and is ignored in a game.
    h.player(2).send(MsgActions, {0, 0});
    h.player(2).send(MsgQuit);
    h.pass();
    EXPECT_TRUE(h.player(2).take().empty());
    EXPECT_EQ(h.server.count, 3);
    EXPECT_EQ(h.takeRefusals(), (std::vector<Refusal>{Refusal::UnexpectedMessage, Refusal::UnexpectedMessage}));

    // Without an observer a refusal goes unreported and changes nothing else.
    const std::size_t reported = h.refusals.seen.size();
    h.server.setObserver(nullptr);
    h.player(0).send(MsgPeek);
    h.pass();
    EXPECT_TRUE(h.player(0).take().empty());
    EXPECT_EQ(h.refusals.seen.size(), reported) << "nothing reached the detached log";
}

TEST(TurnEngine, DrawsFollowSharesAndManufactures) {
    struct Case {
        const char* config;
        int manufactures;
        std::array<int, 4> gained;
    };
    const Case cases[] = {
        {"ChanceWood 100", 0, {2, 0, 0, 0}},
        {"ChanceWood 0 ChanceStone 100", 0, {0, 2, 0, 0}},
        {"ChanceWood 0 ChanceStone 0 ChanceClay 100", 0, {0, 0, 2, 0}},
        {"ChanceWood 0", 0, {0, 0, 0, 2}},                            // what the shares leave goes to Iron
        {"ChanceWood 100 ShiftPerManufacture 100", 1, {4, 0, 0, 0}},  // a full 100 adds a unit
        {"ChanceWood 0 ShiftPerManufacture 100", 1, {0, 0, 0, 2}},    // Iron always comes singly
        {"ChanceWood 100 ShiftPerManufacture 0 RessourcesPerManufacture 2", 1, {4, 0, 0, 0}},
        {"ChanceWood 100 CardsPerTurn 0", 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        ServerHarness h(std::string("ChanceStone 0 ChanceClay 0 ChangeIron 0 ") + c.config + "\n");
        h.startGame(2);
        h.record(1).bld[Manufacture] = static_cast<std::uint8_t>(c.manufactures);
        const PlayerRecord before = h.record(1);
        h.endTurn();
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(h.record(1).res[k] - before.res[k], c.gained[k]) << k;
    }
}

TEST(TurnEngine, DrawsStopAt255) {
    ServerHarness h(freeConfig("CardsPerTurn 10\n"));
    h.startGame(2);
    h.record(1).res[Wood] = 250;
    h.endTurn();
    EXPECT_EQ(h.record(1).res[Wood], 255);
}

TEST(TurnEngine, ActionFlagsAndCounts) {
    ServerHarness h(
        freeConfig("ActionsPerTurn 2 ActionsPerMill 3 StealPerGuild 2 WatchPerTower 1\n"
                   "CostGuild 9 0 0 0 CostMarket 9 0 0 0 CostManufacture 9 0 0 0 CostTower 9 0 0 0\n"
                   "CostMill 9 0 0 0 CostWalls 9 0 0 0 CostPalace 9 0 0 0\n"));
    h.startGame(3);
    PlayerRecord& p = h.record(0);
    p.res = {0, 0, 0, 0};
    restartTurn(h, 3);
    auto& slot = h.server.slots[0];
    // Two Wood drawn, nothing affordable, nobody else has a building.
    EXPECT_EQ(slot.actionFlags, ActionEndTurn | ActionAuction);
    EXPECT_EQ(slot.actionsLeft, 2);

    p.res = {0, 0, 0, 0};
    p.bld = {3, 1, 0, 1, 2, 0, 0};
    h.record(2).bld[Walls] = 1;
    h.record(1).jailed = 1;
    restartTurn(h, 3);
    EXPECT_EQ(slot.actionFlags,
              ActionEndTurn | ActionAuction | ActionTrade | ActionSteal | ActionPeek | ActionConspire | ActionBail);
    EXPECT_EQ(slot.actionsLeft, 2 + 2 * 3);
    EXPECT_EQ(h.server.play.stealsLeft, 6);
    p.res = {9, 0, 0, 0};
    h.server.play.sendActions(h.server, 0);
    EXPECT_EQ(slot.actionFlags & ActionBuild, ActionBuild);
}

TEST(TurnEngine, StealsPerTurn) {
    struct Case {
        const char* config;
        int guilds;
        int steals;
    };
    for (const Case& c :
         {Case{"StealPerGuild 2", 3, 6}, Case{"StealPerGuild 0", 3, 1}, Case{"StealPerGuild -1", 1, 127},
          Case{"StealPerGuild 255", 1, 127}, Case{"StealPerGuild 100", 3, 127}}) {
        SCOPED_TRACE(c.config);
        ServerHarness h(freeConfig(c.config));
        h.startGame(2);
        h.record(0).bld[Guild] = static_cast<std::uint8_t>(c.guilds);
        restartTurn(h, 2);
        EXPECT_EQ(h.server.play.stealsLeft, c.steals);
    }
}

TEST(TurnEngine, JailedPlayerIsReleasedAndSkipped) {
    ServerHarness h(freeConfig());
    h.startGame(3);
    h.record(1).jailed = 1;
    h.endTurn();
    EXPECT_EQ(h.server.current, 2);
    EXPECT_EQ(h.record(1).jailed, 0);
    auto got = h.player(2).take();
    // The reply to the end of the turn, a full set of records for the skipped
    // player, then the turn start.
    ASSERT_EQ(typesOf(got), (Types{MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo,
                                   MsgTurnStart, MsgActions}));
    EXPECT_EQ(recordOf(got[2]).jailed, 0);
    EXPECT_EQ(got[5].at(0), 2);
}

TEST(TurnEngine, ChatAndRelayReachEveryone) {
    ServerHarness h(freeConfig());
    h.startGame(2);
    h.player(1).send(MsgChat, {17});
    Message relay = makeMessage(MsgRelay, {1, 2, 3, 4, 5});
    h.player(0).sendFrame(relay);
    h.pass();
    for (int i = 0; i < 2; ++i) {
        auto got = h.player(i).take();
        ASSERT_EQ(typesOf(got), (Types{MsgRelay, MsgChat})) << i;  // slot 0 is read first
        EXPECT_EQ(payloadOf(got[0]), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(payloadOf(got[1]), (std::vector<std::uint8_t>{1, 17}));
    }
    EXPECT_EQ(h.takeRefusal(), Refusal::None);
}

TEST(TurnEngine, CurrentPlayerWhoseProbeFailsLosesTheTurn) {
    ServerHarness h(freeConfig("RejoinSeconds 0\n"));  // removed at once, the seat not held
    h.startGame(3);
    h.player(0).wire().failSends = true;
    h.passes(51);  // over 5000 ms of silence
    EXPECT_EQ(h.server.count, 2);
    EXPECT_TRUE(h.server.inGame());
    EXPECT_EQ(h.server.playersLeft, 2);
    // Player 2 moved into slot 0; the turn went on to the next player, now slot 1.
    EXPECT_EQ(h.record(0).nameView(), "Player 3");
    EXPECT_EQ(h.server.current, 1);
    EXPECT_EQ(h.record(1).nameView(), "Player 2");
}

TEST(TurnEngine, TooFewPlayersLeftEndsTheGameForTheOneWhoStayed) {
    ServerHarness h(freeConfig("MinPlayers 1\nRejoinSeconds 0\n"));
    h.startGame(2);
    h.player(0).wire().failSends = true;
    h.passes(51);
    EXPECT_TRUE(h.server.onResultScreen());
    EXPECT_EQ(h.server.count, 1);
    auto over = ofType(h.player(1).take(), MsgGameOver);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].at(0), 1) << "names the player who stayed (its index then)";
}

}  // namespace
}  // namespace tolvane::testing
