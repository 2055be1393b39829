// What keeps a table moving whatever one player does: a turn, an auction, a
// bail offer and a conspiracy each end when their clock runs out; a player
// who lets the turn clock run out turn after turn is taken for gone; and a
// connection that floods the server is handled no faster than its frame
// budget, then dropped.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "server_harness.h"

namespace tolvane::testing {

using namespace tolvane::server;
namespace {

using Bytes = std::vector<std::uint8_t>;

// Draws nothing and leaves every clock at 10 s, so a test sees which one
// ran out; `extra` overrides.
std::string clockConfig(const std::string& extra = "") {
    return "StartCards 0 CardsPerTurn 0 ActionsPerTurn 5 TurnSeconds 10 AuctionSeconds 10 OfferSeconds 10 "
           "TimeoutsInARow 2 " +
           extra + "\n";
}

struct ClockSeen {
    int player;
    Clocked what;
    int inARow;
    bool operator==(const ClockSeen&) const = default;
};

class ClockLog final : public ServerObserver {
public:
    void clockRanOut(int player, Clocked what, int inARow) override { seen.push_back({player, what, inARow}); }
    std::vector<ClockSeen> seen;
};

// Runs passes over `ms` of game time, 100 ms each, as the main loop does;
// `each`, if given, runs before every pass.
void runFor(ServerHarness& h, std::uint32_t ms, const std::function<void()>& each = {}) {
    for (std::uint32_t t = 0; t < ms; t += 100) {
        if (each) each();
        h.pass();
    }
}

void takeAll(ServerHarness& h, int players) {
    for (int i = 0; i < players; ++i) h.player(i).take();
}

TEST(TurnClock, EndsASilentTurnAndRemovesAPlayerWhoNeverActs) {
    ServerHarness h(clockConfig());
    ClockLog log;
    h.server.setObserver(&log);
    h.startGame(3);
    // Player 0 never acts; the keep-alive probes it gets are answered by the
    // connection, so only the clock can move the table on.
    runFor(h, 9'800);
    EXPECT_EQ(h.server.current, 0) << "the clock has not run out yet";
    runFor(h, 300);
    EXPECT_EQ(h.server.current, 1);
    EXPECT_EQ(log.seen, (std::vector<ClockSeen>{{0, Clocked::Turn, 1}}));
    // The others end their turns; player 0's clock runs out a second time in
    // a row and player 0 is removed as a leaver.
    h.endTurn();
    h.endTurn();
    EXPECT_EQ(h.server.current, 0);
    runFor(h, 10'200);
    EXPECT_EQ(h.server.count, 2);
    EXPECT_TRUE(h.player(0).wire().closedByServer);
    ASSERT_FALSE(log.seen.empty());
    EXPECT_EQ(log.seen.back(), (ClockSeen{0, Clocked::Turn, 2}));
    EXPECT_TRUE(h.server.inGame());
    h.server.setObserver(nullptr);
}

TEST(TurnClock, ATurnEndedByItsPlayerStartsTheCountAgain) {
    ServerHarness h(clockConfig());
    h.startGame(2);
    runFor(h, 10'100);  // player 0 times out once
    ASSERT_EQ(h.server.current, 1);
    h.endTurn();
    h.endTurn();  // player 0 ends a turn of its own
    h.endTurn();
    ASSERT_EQ(h.server.current, 0);
    runFor(h, 10'100);  // and times out once more: one in a row, not two
    EXPECT_EQ(h.server.count, 2);
    EXPECT_EQ(h.server.slots[0].turnsTimedOut, 1);
}

TEST(TurnClock, ZeroTurnsItOff) {
    ServerHarness h(clockConfig("TurnSeconds 0"));
    h.startGame(2);
    runFor(h, 600'000);
    EXPECT_EQ(h.server.current, 0);
    EXPECT_EQ(h.server.count, 2);
}

TEST(DealClocks, EndDealsThatAreKeptOpenOrLeftUnanswered) {
    enum Deal { Auction, Bail, Conspiracy };
    struct Case {
        const char* name;
        Deal deal;
    };
    const Case cases[] = {{"an auction rebid every 3 s", Auction},
                          {"a bail offer nobody answers", Bail},
                          {"a conspiracy nobody decides", Conspiracy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The turn clock is off: only the deal's clock may end the deal.
        ServerHarness h(clockConfig("TurnSeconds 0"));
        ClockLog log;
        h.server.setObserver(&log);
        h.startGame(3);
        h.record(0).res = {4, 0, 0, 0};
        h.record(1).res = {8, 0, 0, 0};
        std::function<void()> each;
        switch (c.deal) {
            case Auction: {
                h.player(0).sendFrame(makeMessage(MsgAuctionOpen, {1, 0, 0, static_cast<std::uint8_t>(-1)}));
                int tick = 0;
                each = [&h, tick]() mutable {
                    if (++tick % 30 == 0) h.player(1).sendFrame(makeMessage(MsgAuctionBid, {0, 0, 0, 1}));
                };
                break;
            }
            case Bail:
                h.record(1).jailed = 1;
                h.player(0).sendFrame(makeMessage(MsgBailOffer, {1, 1, 0, 0, 0}));
                break;
            case Conspiracy:
                h.record(2).bld[Guild] = 1;
                h.player(0).sendFrame(makeMessage(MsgConspiracyOpen, {Guild, 2, 1, 1, 0}));
                break;
        }
        h.pass();
        takeAll(h, 3);
        const int actionsLeft = h.server.slots[0].actionsLeft;
        runFor(h, 9'800, each);
        EXPECT_TRUE(log.seen.empty()) << "the deal's clock has not run out yet";
        runFor(h, 300, each);
        ASSERT_EQ(log.seen.size(), 1u);
        EXPECT_EQ(log.seen[0].player, 0);
        const std::vector<Message> seller = h.player(0).take();
        switch (c.deal) {
            case Auction: {
                EXPECT_EQ(log.seen[0].what, Clocked::Auction);
                EXPECT_EQ(h.server.deals.auction.auctioneer, -1);
                const auto closes = ofType(seller, MsgAuctionClose);
                ASSERT_EQ(closes.size(), 1u);
                EXPECT_EQ(payloadOf(closes[0]), Bytes{0xFF});
                break;
            }
            case Bail:
                EXPECT_EQ(log.seen[0].what, Clocked::Bail);
                EXPECT_FALSE(h.server.deals.bailPending);
                for (const auto& frames : {seller, h.player(1).take()}) {
                    const auto answers = ofType(frames, MsgBailAnswer);
                    ASSERT_EQ(answers.size(), 1u);
                    EXPECT_EQ(payloadOf(answers[0]), Bytes{0xFF});
                }
                break;
            case Conspiracy:
                EXPECT_EQ(log.seen[0].what, Clocked::Conspiracy);
                EXPECT_EQ(h.server.deals.conspirator, -1);
                const auto decisions = ofType(seller, MsgConspiracyDecide);
                ASSERT_EQ(decisions.size(), 1u);
                EXPECT_EQ(decisions[0].at(0), 0) << "called off";
                break;
        }
        // The turn goes on: the deal's end cost no action.
        EXPECT_EQ(h.server.current, 0);
        EXPECT_EQ(h.server.slots[0].actionsLeft, actionsLeft);
        h.server.setObserver(nullptr);
    }
}

TEST(FrameBudget, AFloodIsHandledNoFasterThanTheBudgetAndThenDropped) {
    ServerHarness h("FramesPerSecond 50 FloodSeconds 3\n");
    TestPlayer& flooder = h.join();
    TestPlayer& steady = h.join();
    h.takeRefusals();
    // The flooder sends 40 unknown frames every pass (a pass in the lobby
    // takes 200 ms of game time); the other player one every few passes,
    // well within the budget. Refusals of the flooder are counted by second.
    const Message junk = makeMessage(99, {1, 2, 3});
    const std::uint32_t start = h.clock.nowMs();
    std::vector<int> handledPerSecond;
    int pass = 0;
    while (h.server.count == 2 && pass < 100) {
        for (int k = 0; k < 40; ++k) flooder.sendFrame(junk);
        if (pass % 3 == 0) steady.sendFrame(makeMessage(99));
        ++pass;
        const std::size_t second = (h.clock.nowMs() - start) / 1000;
        h.pass();
        if (handledPerSecond.size() <= second) handledPerSecond.resize(second + 1);
        for (const RefusalSeen& r : h.refusals.seen)
            if (r.player == 0) ++handledPerSecond[second];
        h.refusals.seen.clear();
    }
    // A budget starts when the last one is spent and a second has passed,
    // so a second of the clock sees at most two budgets, and n seconds at
    // most n + 1; after three flooded seconds in a row the flooder was
    // dropped, and the other player stayed.
    ASSERT_GE(handledPerSecond.size(), 2u);
    int total = 0;
    for (int n : handledPerSecond) {
        EXPECT_LE(n, 2 * 50);
        total += n;
    }
    EXPECT_LE(total, 50 * static_cast<int>(handledPerSecond.size() + 1));
    EXPECT_GE(handledPerSecond[0], 50) << "the budget is spent, not throttled below it";
    EXPECT_EQ(h.server.count, 1);
    EXPECT_TRUE(flooder.wire().closedByServer);
    EXPECT_FALSE(steady.wire().closedByServer);
    EXPECT_LE(handledPerSecond.size(), 4u) << "dropped within about FloodSeconds";
}

TEST(FrameBudget, ASenderWithinItNeverLosesAFrame) {
    ServerHarness h("FramesPerSecond 50 FloodSeconds 1\n");
    TestPlayer& p = h.join();
    h.takeRefusals();
    // Bursts of 45 frames, one a second, for a minute: all handled, never dropped.
    int sent = 0;
    for (int second = 0; second < 60; ++second) {
        for (int k = 0; k < 45; ++k, ++sent) p.sendFrame(makeMessage(99));
        h.passes(10);
    }
    EXPECT_EQ(h.takeRefusals().size(), static_cast<std::size_t>(sent));
    EXPECT_EQ(h.server.count, 1);
}

// A driver that sleeps until input arrives or the server's next due moment
// (as the server program does) learns from msUntilFramesAllowed() when the
// frames a spent budget left in a reader may be taken: not a millisecond
// before the budget is renewed, and nothing is due once none waits.
TEST(FrameBudget, FramesLeftByASpentBudgetAreDueWhenItRenews) {
    struct Case {
        const char* limits;
        int sent;
        std::vector<std::size_t> handled;  // at the first pass, then at each due moment
    };
    // The player's MsgReady took one frame of its first budget.
    const Case cases[] = {
        {"FramesPerSecond 50 FloodSeconds 0", 120, {49, 50, 21}},
        {"FramesPerSecond 50 FloodSeconds 0", 50, {49, 1}},
        {"FramesPerSecond 50 FloodSeconds 0", 49, {49}},  // spent, but nothing waits
        {"FramesPerSecond 50 FloodSeconds 0", 30, {30}},
        {"FramesPerSecond 0", 120, {120}},  // no budget holds anything back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limits) + ", " + std::to_string(c.sent) + " frames");
        ServerHarness h(c.limits + std::string("\n"));
        h.startGame(2);
        h.takeRefusals();
        // Passes as the program runs them: no sleep of their own.
        const auto pass = [&] {
            h.server.tick();
            h.server.removeDeadPlayers();
            return h.takeRefusals().size();
        };
        for (int k = 0; k < c.sent; ++k) h.player(1).sendFrame(makeMessage(99));
        std::vector<std::size_t> handled{pass()};
        while (const std::optional<std::uint32_t> due = h.server.msUntilFramesAllowed()) {
            ASSERT_LT(handled.size(), 5u);
            ASSERT_GT(*due, 0u);
            ASSERT_LE(*due, 1000u);
            h.clock.advance(*due - 1);
            EXPECT_EQ(pass(), 0u) << "a millisecond early";
            h.clock.advance(1);
            handled.push_back(pass());
        }
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(h.server.count, 2);
    }
}

TEST(Clocks, AreReadFromTheConfigurationAndWrittenBack) {
    GameConfig config = defaultConfig();
    std::istringstream in(
        "TurnSeconds 90 AuctionSeconds 99999 OfferSeconds -4 TimeoutsInARow 5 FramesPerSecond 7 FloodSeconds 300\n");
    loadConfig(config, in);
    EXPECT_EQ(config.limits, (TableLimits{90, 65535, 0, 5, 7, 255, 60, 16}));
    GameConfig again = defaultConfig();
    std::istringstream text(configText(config));
    loadConfig(again, text);
    EXPECT_EQ(again.limits, config.limits);
    EXPECT_EQ(defaultConfig().limits, (TableLimits{120, 60, 60, 3, 200, 10, 60, 16}));
}

}  // namespace
}  // namespace tolvane::testing
