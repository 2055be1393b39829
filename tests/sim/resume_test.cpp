// A game of real bots stopped at some point, kept in a state file and put
// back into a fresh server: the restored table is the saved one field by
// field, every seat is held for its player, those who come back with their
// tokens play on, those who do not leave when the hold ends, and the game
// goes on to its end with every invariant holding.
#include <gtest/gtest.h>

#include <regex>

#include "game_invariants.h"
#include "game_recorder.h"
#include "game_store.h"
#include "server_harness.h"
#include "table.h"
#include "test_support.h"

namespace tolvane::sim {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct TurnCounter final : server::ServerObserver {
    void turnStarted(int) override { ++turns; }
    void gameOver(int winner) override { winners.push_back(winner); }
    int turns = 0;
    std::vector<int> winners;
};

void expectSameTable(const server::Server& saved, server::Server& restored) {
    EXPECT_TRUE(restored.inGame());
    EXPECT_EQ(restored.count, saved.count);
    EXPECT_EQ(restored.current, saved.current);
    EXPECT_EQ(restored.playersLeft, saved.playersLeft);
    EXPECT_TRUE(restored.rules == saved.rules);
    EXPECT_TRUE(restored.limits == saved.limits);
    EXPECT_TRUE(restored.deals == saved.deals);
    EXPECT_TRUE(restored.generator == saved.generator);
    EXPECT_EQ(restored.play.turnOver, saved.play.turnOver);
    EXPECT_EQ(restored.play.stealsLeft, saved.play.stealsLeft);
    for (int i = 0; i < saved.count; ++i) {
        const server::PlayerSlot& a = saved.slots[static_cast<std::size_t>(i)];
        const server::PlayerSlot& b = restored.slots[static_cast<std::size_t>(i)];
        EXPECT_TRUE(b.record == a.record) << "seat " << i;
        EXPECT_EQ(b.actionFlags, a.actionFlags) << "seat " << i;
        EXPECT_EQ(b.actionsLeft, a.actionsLeft) << "seat " << i;
        EXPECT_EQ(b.turnsTimedOut, a.turnsTimedOut) << "seat " << i;
        EXPECT_EQ(b.leftGame, a.leftGame) << "seat " << i;
        EXPECT_TRUE(b.held && !b.connection) << "seat " << i << " waits for its player";
        EXPECT_EQ(b.rejoinToken, a.rejoinToken) << "seat " << i;
    }
}

TEST(Resume, AStoredGameGoesOnFromWhereItStoodToItsEnd) {
    struct Case {
        const char* what;
        std::uint32_t seed;
        int bots;
        int turns;             // turns begun before the checkpoint
        bool withOpenAuction;  // and then, on to a step with an auction open
        int back;              // players who come back, from seat 0 on
    };
    const Case cases[] = {
        {"first turn of two, nobody back", 3, 2, 1, false, 0},
        {"mid-game of four, all back", 7, 4, 15, false, 4},
        {"an auction open among four, one back", 11, 4, 6, true, 1},
        {"late in a game of eight, five back", 5, 8, 40, false, 5},
    };
    TempDir dir("tolvane_resume");
    fs::copy(testing::dataDir(), dir.path(), fs::copy_options::recursive);
    const std::string delays = dir.read("delays.xml");
    dir.write("delays.xml", std::regex_replace(delays, std::regex(R"((delay|variance)="[0-9]+")"), "$1=\"0\""));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableSetup setup;
        setup.folder = dir.path();
        setup.config = dir.read("config.cfg") + "\nMinPlayers " + std::to_string(c.bots) + "\n";
        setup.seed = c.seed;
        Table table(setup);
        for (int b = 0; b < c.bots; ++b) ASSERT_TRUE(table.join());
        TurnCounter counter;
        table.server().setObserver(&counter);
        const auto reached = [&] {
            const server::Server& s = table.server();
            return s.inGame() && counter.turns >= c.turns && (!c.withOpenAuction || s.deals.auction.auctioneer >= 0);
        };
        for (int step = 0; step < 20000 && !reached(); ++step) ASSERT_TRUE(table.step());
        ASSERT_TRUE(reached()) << "the game never came to the point of the checkpoint";
        table.server().setObserver(nullptr);
        // The bots joined one by one, so the game waited for all of them;
        // from here on it may go on down to two players, so the resumed game
        // plays on as its absent players leave instead of going back to the
        // lobby at the first (MinPlayers counts only in the lobby and when a
        // player leaves).
        table.server().rules.minPlayers = 2;
        // A while passes, so the clocks have an age to carry over.
        table.clock().advance(1234);

        // Through the state file, as a restarted server reads it.
        const fs::path file = dir.path() / (std::to_string(c.seed) + ".db");
        {
            server::GameStore store(file);
            store.saveCheckpoint(server::capture(table.server()), {1, static_cast<std::uint32_t>(counter.turns)});
        }
        server::GameStore store(file);
        const std::optional<server::SavedGame> saved = store.loadCheckpoint();
        ASSERT_TRUE(saved.has_value());

        // Another clock, far from the table's: the game's clocks go on from
        // their age, not from the old clock's readings.
        testing::ServerHarness h("", 999, 50'000'000);
        testing::GameInvariants invariants(h.server);
        TurnCounter after;
        server::ObserverFanOut observers;
        observers.add(&invariants);
        observers.add(&after);
        h.server.setObserver(&observers);
        ASSERT_TRUE(h.server.restore(saved->checkpoint));
        expectSameTable(table.server(), h.server);
        EXPECT_EQ(h.server.play.msUntilClock(h.server), table.server().play.msUntilClock(table.server()));
        EXPECT_TRUE(invariants.broken().empty()) << invariants.broken();

        // Those who come back present their tokens and get their seats; the
        // others leave when the hold ends.
        std::vector<testing::TestPlayer*> back;
        for (int i = 0; i < c.back; ++i) {
            testing::TestPlayer& p = h.connect();
            const auto& token = table.server().slots[static_cast<std::size_t>(i)].rejoinToken;
            p.sendFrame(makeMessage(MsgRejoin, std::span<const std::uint8_t>(token)));
            h.pass();
            const std::vector<Message> got = p.take();
            const auto index = testing::ofType(got, MsgYourIndex);
            ASSERT_EQ(index.size(), 1u) << "seat " << i << " given back";
            EXPECT_EQ(index[0].at(0), i);
            EXPECT_FALSE(h.server.slots[static_cast<std::size_t>(i)].held);
            back.push_back(&p);
        }
        EXPECT_TRUE(h.takeRefusals().empty());
        h.clock.advance(h.server.limits.rejoinSeconds * 1000u);

        // The players back end their turns for a few rounds, then all but
        // the first go away for good; the game must end, with a winner when
        // anyone came back.
        int passes = 0;
        while (h.server.inGame() && passes < 2000) {
            const int current = h.server.current;
            if (current < static_cast<int>(back.size()) && passes % 3 == 0) {
                if (passes > 120 && current > 0) {
                    back[static_cast<std::size_t>(current)]->wire().vanished = true;
                    h.pass();
                    h.clock.advance(h.server.limits.rejoinSeconds * 1000u);
                } else {
                    back[static_cast<std::size_t>(current)]->send(MsgEndTurn);
                }
            }
            h.pass();
            invariants.afterPass();
            ASSERT_TRUE(invariants.broken().empty()) << "after pass " << passes << ": " << invariants.broken();
            ++passes;
        }
        EXPECT_FALSE(h.server.inGame()) << "still playing after " << passes << " passes";
        EXPECT_EQ(h.server.count, c.back == 0 ? 0 : 1) << "only the one who stayed is left";
        // The game ends with the one who stayed as winner, or back in the
        // lobby when the others' leaving took the table below MinPlayers.
        EXPECT_LE(after.winners.size(), 1u);
        for (int winner : after.winners) {
            EXPECT_EQ(winner, 0);
        }
        if (c.back > 1) {
            EXPECT_GE(after.turns, 1) << "no turn passed on after the restore";
        }
    }
}

}  // namespace
}  // namespace tolvane::sim
