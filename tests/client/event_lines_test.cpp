#include "event_lines.h"

#include "client_fixture.h"
#include "main_window_model.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

// A game under way: Ann (the own player), Bob and Cyd, with the deal done.
class EventLinesTest : public ClientFixture {
protected:
    EventLinesTest() {
        for (PlayerRecord& p : state.players) {
            p.cash = 10;
            p.res = {2, 2, 2, 2};
        }
        apply(makeMessage(MsgGameStart));
    }
    std::string log(const Message& m) {
        std::string out;
        for (const LogLine& line : apply(m).lines) out += line.text;
        return out;
    }
    WindowUpdate apply(const Message& m) { return applyMessage(state, m, false, {}); }
    // The record of `index` as it is now, changed by `change`.
    template <typename Change>
    Message changed(int index, Change change) {
        PlayerRecord p = state.players[static_cast<std::size_t>(index)];
        change(p);
        return playerInfoMessage(state.playerCount, index, p);
    }
};

TEST_F(EventLinesTest, PurchasesAndTheOwnTradeAreTold) {
    struct Case {
        int current;
        int index;          // whose record changes
        Amounts resources;  // the change to its resources
        int cash;           // the change to its cash
        const char* sent;   // what the own player sent before: "", "trade", "buy"
        const char* expected;
    };
    const Case cases[] = {
        {1, 1, {2, 0, 0, 1}, -5, "", "Bob bought 2 Wood, 1 Iron for $5\n"},
        {0, 0, {0, 1, 0, 0}, -2, "buy", "You bought 1 Stone for $2\n"},
        {0, 0, {-2, 0, 0, 1}, 0, "trade", "You traded 2 Wood to the bank for 1 Iron\n"},
        {0, 0, {-2, -1, 0, 0}, 0, "trade", "You traded 2 Wood, 1 Stone to the bank for nothing\n"},
        // Changes that are neither: another player's trade cannot be told
        // from other changes, a player who is not current buys nothing, and
        // cash earned is no purchase.
        {1, 1, {-2, 0, 0, 1}, 0, "", ""},
        {1, 2, {2, 0, 0, 0}, -2, "", ""},
        {1, 1, {-1, 0, 0, 0}, 3, "", ""},
        {0, 0, {-1, 0, 0, 0}, 0, "", ""},  // no trade was sent: a steal or a pledge
    };
    for (const Case& c : cases) {
        for (PlayerRecord& p : state.players) {
            p.cash = 10;
            p.res = {2, 2, 2, 2};
        }
        apply(makeMessage(MsgTurnStart, {static_cast<std::uint8_t>(c.current)}));
        if (std::string(c.sent) == "trade") noteSentRequest(state, amountsFrame(MsgTrade, {2, 0, 0, -1}));
        if (std::string(c.sent) == "buy") noteSentRequest(state, amountsFrame(MsgBuyResources, {0, 1, 0, 0}));
        const Message info = changed(c.index, [&](PlayerRecord& p) {
            for (std::size_t k = 0; k < kResourceCount; ++k)
                p.res[k] = static_cast<std::uint8_t>(p.res[k] + c.resources[k]);
            p.cash = static_cast<std::uint8_t>(p.cash + c.cash);
        });
        EXPECT_EQ(log(info), c.expected) << c.current << " " << c.index;
        // What was told is no longer pending: the server's MsgActions adds nothing.
        EXPECT_EQ(log(makeMessage(MsgActions, {ActionEndTurn, 1})), "");
    }
}

TEST_F(EventLinesTest, ARequestAnsweredWithoutAChangeWasRefused) {
    struct Case {
        Message sent;
        const char* expected;
    };
    const Case cases[] = {
        {amountsFrame(MsgTrade, {1, 0, 0, -1}), "The bank refused your trade; it cost an action all the same\n"},
        {amountsFrame(MsgBuyResources, {0, 0, 9, 0}), "Your purchase was refused\n"},
        // A purchase of nothing changes no record and is not followed.
        {amountsFrame(MsgBuyResources, {0, 0, 0, 0}), ""},
        {makeMessage(MsgPeek), ""},
    };
    apply(makeMessage(MsgTurnStart, {0}));
    for (const Case& c : cases) {
        noteSentRequest(state, c.sent);
        // The turn engine's answer: every record unchanged, then MsgActions.
        EXPECT_EQ(log(changed(0, [](PlayerRecord&) {})), "");
        EXPECT_EQ(log(makeMessage(MsgActions, {ActionEndTurn, 1})), c.expected) << int(c.sent.type());
    }
}

TEST_F(EventLinesTest, TheWinnersRecordTellsWhetherAPalaceWonTheGame) {
    struct Case {
        int winner;
        bool palace;
        const char* expected;
    };
    const Case cases[] = {
        {0, true, "You built the Palace and won the game\n"},
        {2, true, "Cyd built the Palace and won the game\n"},
        {2, false, "Cyd won the game\n"},  // everybody else left
    };
    for (const Case& c : cases) {
        apply(makeMessage(MsgGameStart));
        apply(makeMessage(MsgTurnStart, {static_cast<std::uint8_t>(c.winner)}));
        EXPECT_EQ(log(makeMessage(MsgGameOver, {static_cast<std::uint8_t>(c.winner)})), "");
        // Another player's record comes first and tells nothing.
        EXPECT_EQ(log(changed(1, [](PlayerRecord& p) { p.ready = 1; })), "");
        const Message winner = changed(c.winner, [&](PlayerRecord& p) { p.bld[Palace] += c.palace ? 1 : 0; });
        EXPECT_EQ(log(winner), c.expected);
        EXPECT_EQ(log(winner), "");  // told once
    }
}

// The record that shows the Palace may come before the game-over message;
// the winner's next record still tells that a Palace won.
TEST_F(EventLinesTest, APalaceShownBeforeTheGameOverStillWonIt) {
    apply(makeMessage(MsgGameStart));
    apply(makeMessage(MsgTurnStart, {2}));
    EXPECT_EQ(log(changed(2, [](PlayerRecord& p) { p.bld[Palace] = 1; })), "");
    EXPECT_EQ(log(makeMessage(MsgGameOver, {2})), "");
    EXPECT_EQ(log(changed(2, [](PlayerRecord& p) { p.ready = 1; })), "Cyd built the Palace and won the game\n");
}

TEST_F(EventLinesTest, APlayerPassedOverInJailIsTold) {
    struct Case {
        int players;
        int from;
        int jailed;
        int to;
        const char* expected;
    };
    const Case cases[] = {
        {3, 0, 1, 2, "Bob sat out a turn in jail\n"},
        {3, 1, 2, 0, "Cyd sat out a turn in jail\n"},
        {3, 2, 0, 1, "You sat out a turn in jail\n"},  // passing the end of the table
        {2, 0, 1, 0, "Bob sat out a turn in jail\n"},  // two players: the same one again
        {3, 0, 1, 1, ""},                              // bailed out in time: not passed over
    };
    for (const Case& c : cases) {
        state.playerCount = static_cast<std::uint8_t>(c.players);
        apply(makeMessage(MsgGameStart));
        apply(makeMessage(MsgTurnStart, {static_cast<std::uint8_t>(c.from)}));
        // Caught during the turn, released as the turn passes.
        apply(changed(c.jailed, [](PlayerRecord& p) { p.jailed = 1; }));
        apply(changed(c.jailed, [](PlayerRecord& p) { p.jailed = 0; }));
        EXPECT_EQ(log(makeMessage(MsgTurnStart, {static_cast<std::uint8_t>(c.to)})),
                  c.expected + std::string(c.to == 0 ? "Your turn!\n" : state.name(c.to) + "'s turn!\n"));
    }
    // A player jailed in an earlier round and passed over since is not told again.
    state.playerCount = 3;
    apply(makeMessage(MsgGameStart));
    apply(makeMessage(MsgTurnStart, {0}));
    apply(changed(1, [](PlayerRecord& p) { p.jailed = 1; }));
    apply(changed(1, [](PlayerRecord& p) { p.jailed = 0; }));
    apply(makeMessage(MsgTurnStart, {2}));
    EXPECT_EQ(log(makeMessage(MsgTurnStart, {1})), "Bob's turn!\n");
    // The first turn of a game passes nobody over.
    state.players[1].jailed = 1;
    apply(makeMessage(MsgGameStart));
    EXPECT_EQ(log(makeMessage(MsgTurnStart, {2})), "Cyd's turn!\n");
}

TEST_F(EventLinesTest, TheDealIsNoPurchase) {
    // A new game clears cash and stock before its first turn begins.
    apply(makeMessage(MsgTurnStart, {0}));
    apply(makeMessage(MsgGameStart));
    EXPECT_EQ(log(changed(0,
                          [](PlayerRecord& p) {
                              p.cash = 0;
                              p.res = {3, 0, 0, 0};
                          })),
              "");
}

}  // namespace
}  // namespace tolvane::testing
