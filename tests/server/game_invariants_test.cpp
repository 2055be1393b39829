// The invariant checker shared by the soak test and the server fuzz target:
// a game played by the rules breaks nothing, and each kind of break is seen.
#include "game_invariants.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "server_harness.h"

namespace tolvane::testing {

using namespace tolvane::server;
namespace {

// A harness whose server reports to the checker, which looks after every pass.
struct Watched {
    explicit Watched(const std::string& config, bool watchNow = true) : h(config) {
        if (watchNow) watch();
    }
    // From here on the checker takes the game as it stands.
    void watch() {
        invariants.emplace(h.server);
        h.server.setObserver(&*invariants);
    }
    void pass() {
        h.pass();
        invariants->afterPass();
    }
    void send(int player, std::uint8_t type, std::initializer_list<std::uint8_t> payload = {}) {
        h.player(player).send(type, payload);
        pass();
    }
    const std::string& broken() const { return invariants->broken(); }
    ServerHarness h;
    std::optional<GameInvariants> invariants;
};

const std::string kRules = "BustedChance 100 BailBustChance 0 StartCards 4\n";

TEST(GameInvariants, AGamePlayedByTheRulesBreaksNothing) {
    Watched w(freeConfig(kRules), false);
    w.h.startGame(3);
    // Player 0 starts its turn with a Guild and a Harbor, to steal and trade.
    w.h.record(0).bld[Guild] = w.h.record(0).bld[Harbor] = 1;
    w.h.server.play.startTurn(w.h.server);
    w.watch();
    w.pass();
    // Player 0 builds, sells a Wood to player 1 for cash, spends it, trades,
    // and is caught stealing, which ends its turn.
    w.send(0, MsgBuild, {Tower});
    w.send(0, MsgBuild, {Manufacture});
    w.send(0, MsgAuctionOpen, {1, 0, 0, 0});
    w.send(1, MsgAuctionBid, {2, 0, 0, 0});
    w.send(0, MsgAuctionClose, {1});
    w.send(0, MsgBuyResources, {0, 1, 0, 0});
    w.send(0, MsgBuyResources, {0, 9, 0, 0});  // refused: too dear
    w.send(0, MsgTrade, {2, 0, 0, 0});
    w.send(0, MsgSteal, {Wood, 2});
    w.pass();
    ASSERT_EQ(w.h.server.current, 1);
    ASSERT_EQ(w.h.record(0).jailed, 1);
    // Player 1 gets player 0's Guild destroyed with player 2's help, then
    // bails player 0 out for a Wood.
    w.send(1, MsgConspiracyOpen, {Guild, 0});
    w.send(1, MsgConspiracyPledge, {2, 0, 0, 0});
    w.send(2, MsgConspiracyPledge, {2, 0, 0, 0});
    w.send(1, MsgConspiracyDecide, {1});
    EXPECT_EQ(w.h.record(0).bld[Guild], 0);
    w.send(1, MsgBailOffer, {0, 1, 0, 0, 0});
    w.send(0, MsgBailAnswer, {1, 1, 0, 0, 0});
    EXPECT_EQ(w.h.record(0).jailed, 0);
    w.send(1, MsgEndTurn);
    w.pass();
    // Player 2 builds its way to a Palace.
    for (std::uint8_t b : {std::uint8_t{Guild}, std::uint8_t{Harbor}, std::uint8_t{Manufacture}, std::uint8_t{Walls},
                           std::uint8_t{Palace}})
        w.send(2, MsgBuild, {b});
    EXPECT_TRUE(w.h.server.onResultScreen());
    EXPECT_EQ(w.broken(), "");
    EXPECT_EQ(w.invariants->messagesChecked(), 21u);
    EXPECT_EQ(w.invariants->turnsChecked(), 2u);
}

// Each case breaks the game from outside at a chosen moment; the checker
// names the break.
TEST(GameInvariants, EachKindOfBreakIsSeen) {
    struct Case {
        const char* what;
        bool inGame;
        std::function<void(Watched&)> breakIt;
        const char* seen;  // part of the description
    };
    const Case cases[] = {
        {"cash from nowhere between passes", true, [](Watched& w) { w.h.record(1).cash = 9; }, "changed with no cause"},
        {"a peek that pays", true,
         [](Watched& w) {
             w.h.record(1).res[Iron] = 9;
             w.h.player(0).send(MsgPeek);
         },
         " changed player 1 from"},
        {"a refusal that costs a building", true,
         [](Watched& w) {
             w.h.record(0).bld[Tower] = 1;
             w.h.player(1).send(MsgBuild, {Guild});
         },
         "(refused) changed player 0"},
        {"actions that grow", true,
         [](Watched& w) {
             ++w.h.server.slots[0].actionsLeft;
             w.h.player(0).send(MsgChat, {1});
         },
         "raised the actions left"},
        {"an auction held by another player", true, [](Watched& w) { w.h.server.deals.auction.auctioneer = 1; },
         "the auction of player 1"},
        {"bail with itself", true,
         [](Watched& w) {
             w.h.server.deals.bailPending = true;
             w.h.server.deals.bailer = w.h.server.deals.bailJailed = 1;
         },
         "bail between 1 and 1"},
        {"a conspiracy against nobody", true,
         [](Watched& w) {
             w.h.server.deals.conspirator = 0;
             w.h.server.deals.conspiracy.target = 5;
         },
         "conspiracy target 5"},
        {"a turn that hands out buildings", true,
         [](Watched& w) {
             w.send(0, MsgEndTurn);  // the turn passes in the next pass
             w.h.record(2).bld[Tower] = 1;
         },
         "at the turn of player 1, player 2 changed"},
        {"wealth in the lobby", false, [](Watched& w) { w.h.record(0).cash = 1; }, "holds something in the lobby"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Watched w(freeConfig(kRules + "MinPlayers 3\n"));
        if (c.inGame) {
            w.h.startGame(3);
        } else {
            w.h.join();
        }
        w.pass();
        ASSERT_EQ(w.broken(), "");
        c.breakIt(w);
        w.pass();
        EXPECT_NE(w.broken().find(c.seen), std::string::npos) << w.broken();
    }
}

}  // namespace
}  // namespace tolvane::testing
