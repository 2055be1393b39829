// The bot's turn as the server sees it: what it sends after the server
// answered a request, refused it silently, or ended the turn itself.
#include <gtest/gtest.h>

#include "bot_fixture.h"
#include "frames.h"

namespace tolvane::testing {
namespace {

Message actions(std::uint8_t flags, std::uint8_t left) { return makeMessage(MsgActions, {flags, left}); }

// Two players, the bot (0) on its turn with two actions: cash and nothing
// else, so buying what its building lacks is rated best.
struct BuyingTurn {
    BuyingTurn() {
        PlayerRecord own = player("Ilse");
        own.cash = 20;
        f.startGame({own, player("Osk")}, 0);
        GameModel& g = f.bot->TEST_gameModel();
        g.currentPlayer = 0;
        g.actionFlags = kFlags;
        g.actionsLeft = 2;
    }
    // One pass: the decision, then whatever was delivered is read.
    void pass() { f.bot->tick(); }
    std::size_t buys() const { return f.net.sentOf(MsgBuyResources).size(); }
    std::size_t endTurns() const { return f.net.sentOf(MsgEndTurn).size(); }

    static constexpr std::uint8_t kFlags = ActionEndTurn | ActionAuction;
    BotFixture f;
};

TEST(RefusedRequest, IsNotSentAgainInTheSamePositionAndTheTurnEnds) {
    BuyingTurn t;
    t.pass();
    ASSERT_EQ(t.buys(), 1u);
    const Message buy = t.f.net.sentOf(MsgBuyResources)[0];
    // The server refused it: the answer changes nothing.
    t.f.deliver(actions(BuyingTurn::kFlags, 2));
    for (int i = 0; i < 5; ++i) t.pass();
    EXPECT_EQ(t.buys(), 1u) << "a refused request is not repeated while nothing has changed";
    EXPECT_EQ(t.endTurns(), 1u) << "with nothing else worth doing, the turn ends";
    // The answer to the end of the turn does not start another decision.
    t.f.deliver(actions(BuyingTurn::kFlags, 2));
    for (int i = 0; i < 5; ++i) t.pass();
    EXPECT_EQ(t.f.net.sent.size(), 2u);

    // The next turn of its own forgets the refusal.
    t.f.deliver(makeMessage(MsgTurnStart, {1}));
    t.f.deliver(makeMessage(MsgTurnStart, {0}));
    t.f.deliver(actions(BuyingTurn::kFlags, 2));
    for (int i = 0; i < 2; ++i) t.pass();
    ASSERT_EQ(t.buys(), 2u);
    EXPECT_EQ(t.f.net.sentOf(MsgBuyResources)[1].bytes, buy.bytes);
}

TEST(RefusedRequest, IsSentAgainOnceThePositionChanged) {
    BuyingTurn t;
    t.pass();
    ASSERT_EQ(t.buys(), 1u);
    // Refused, and then the bot's record changes (one more cash).
    PlayerRecord richer = t.f.bot->gameModel().own();
    richer.cash = 21;
    t.f.deliver(actions(BuyingTurn::kFlags, 2));
    t.f.deliver(playerInfo(2, 0, richer));
    for (int i = 0; i < 3; ++i) t.pass();
    EXPECT_EQ(t.buys(), 2u);
    EXPECT_EQ(t.endTurns(), 0u);
}

TEST(RefusedRequest, ACarriedOutRequestIsNotTakenForARefusal) {
    BuyingTurn t;
    t.pass();
    ASSERT_EQ(t.buys(), 1u);
    // Carried out: the action is spent. It was the last but one; the next
    // decision may buy again.
    t.f.deliver(actions(BuyingTurn::kFlags, 1));
    for (int i = 0; i < 3; ++i) t.pass();
    EXPECT_EQ(t.buys(), 2u);
    // The last action spent: the server ends the turn itself, and the bot
    // sends nothing more (a late MsgEndTurn could end its next turn).
    t.f.deliver(actions(BuyingTurn::kFlags, 0));
    for (int i = 0; i < 5; ++i) t.pass();
    EXPECT_EQ(t.f.net.sent.size(), 2u);
    EXPECT_TRUE(t.f.bot->gameModel().ownTurnEnded);
}

TEST(RefusedRequest, ATurnWhoseLastActionAJailedPlayersAnswerTookIsEnded) {
    // The server ends a turn by itself only after a request of the current
    // player; the actions it sends after a jailed player answered the bot's
    // bail come unasked, and the turn waits for the bot's MsgEndTurn.
    BuyingTurn t;
    t.f.bot->TEST_gameModel().players[1].jailed = 1;
    t.f.bot->TEST_gameModel().actionsLeft = 1;
    t.f.bot->startBailDeal(1);
    ASSERT_EQ(t.f.net.sentOf(MsgBailOffer).size(), 1u);
    t.f.deliver(actions(BuyingTurn::kFlags, 1));  // the offer's answer
    t.pass();
    // The jailed player refuses; its answer takes the bot's last action.
    t.f.deliver(makeMessage(MsgBailAnswer, {1, 0, 0, 0, 0}));
    t.f.deliver(actions(BuyingTurn::kFlags, 0));
    for (int i = 0; i < 3; ++i) t.pass();
    EXPECT_EQ(t.endTurns(), 1u);
    EXPECT_EQ(t.buys(), 0u);
}

TEST(RefusedRequest, ATurnThatStartsWithNoActionIsEnded) {
    BuyingTurn t;
    t.f.bot->TEST_gameModel().actionsLeft = 0;
    t.pass();
    EXPECT_EQ(t.endTurns(), 1u);
    EXPECT_EQ(t.buys(), 0u);
}

TEST(ConspiracyChoice, RatedBestTheBotTakesTheNextActionInsteadOfEndingItsTurn) {
    // Rich in resources while both others are far ahead in buildings: a
    // conspiracy is rated above the Harbor the bot can build now.
    BotFixture f;
    PlayerRecord own = player("Ilse", {50, 50, 50, 50});
    const std::array<std::uint8_t, 7> ahead{3, 3, 3, 0, 0, 0, 0};
    f.startGame({own, player("Osk", {}, ahead), player("Greta", {}, ahead)}, 0);
    GameModel& g = f.bot->TEST_gameModel();
    g.currentPlayer = 0;
    g.actionFlags = ActionEndTurn | ActionConspire | ActionBuild;
    g.actionsLeft = 2;
    f.bot->tick();
    EXPECT_NE(f.log.text().find("Conspire vs"), std::string::npos) << f.log.text();
    EXPECT_EQ(f.net.sentOf(MsgEndTurn).size(), 0u);
    ASSERT_EQ(f.net.sentOf(MsgBuild).size(), 1u);
}

}  // namespace
}  // namespace tolvane::testing
