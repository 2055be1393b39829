// What the server program writes to its state file as a game goes on: a
// checkpoint after every pass in which a turn began, the finished game with
// its players, and nothing left over once the game is over.
#include "game_recorder.h"

#include <gtest/gtest.h>

#include "server_harness.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace tolvane::server;

// A harness whose server reports to a recorder on a state file, with a wall
// clock that moves one second a reading.
class Recorded : public ::testing::Test {
protected:
    Recorded() {
        observers.add(&h.refusals);
        observers.add(&recorder);
        h.server.setObserver(&observers);
    }
    void pass() {
        h.pass();
        recorder.afterPass();
    }
    // The checkpoint in the file is the table as it stands.
    void expectCheckpointOfTable(std::uint32_t turns) {
        const std::optional<SavedGame> saved = store.loadCheckpoint();
        ASSERT_TRUE(saved.has_value());
        EXPECT_TRUE(saved->checkpoint == capture(h.server));
        EXPECT_EQ(saved->progress.turns, turns);
        EXPECT_EQ(saved->progress.startedAtMs, 1000);
    }
    void winWithPalace() {
        const int c = h.server.current;
        for (std::uint8_t b : {std::uint8_t{Guild}, std::uint8_t{Harbor}, std::uint8_t{Manufacture},
                               std::uint8_t{Walls}, std::uint8_t{Palace}})
            h.player(c).send(MsgBuild, {b});
        pass();
    }

    TempDir dir{"tolvane_recorder"};
    // A player whose connection drops leaves at once: no seat is held.
    ServerHarness h{freeConfig("MinPlayers 2\nRejoinSeconds 0\n")};
    GameStore store{dir.path() / "tolvane.db"};
    std::int64_t wallMs = 0;
    std::vector<std::string> errors;
    GameRecorder recorder{h.server, store, [this] { return wallMs += 1000; },
                          [this](const std::string& e) { errors.push_back(e); }};
    ObserverFanOut observers;
};

TEST_F(Recorded, EveryTurnIsCheckpointedAndTheFinishedGameRecorded) {
    h.startGame(3);
    recorder.afterPass();
    EXPECT_EQ(recorder.checkpointsWritten(), 1u);
    expectCheckpointOfTable(1);

    h.endTurn();
    recorder.afterPass();
    h.endTurn();
    recorder.afterPass();
    EXPECT_EQ(recorder.checkpointsWritten(), 3u);
    expectCheckpointOfTable(3);
    // A pass in which no turn began writes nothing.
    h.player(h.server.current).send(MsgBuild, {Guild});
    pass();
    EXPECT_EQ(recorder.checkpointsWritten(), 3u);
    EXPECT_FALSE(store.loadCheckpoint()->checkpoint == capture(h.server)) << "the build is not in it yet";

    const int winner = h.server.current;
    winWithPalace();
    ASSERT_TRUE(h.server.onResultScreen());
    EXPECT_FALSE(store.loadCheckpoint().has_value()) << "a finished game leaves no checkpoint";
    const std::vector<FinishedGame> games = store.finishedGames();
    ASSERT_EQ(games.size(), 1u);
    const FinishedGame& g = games[0];
    EXPECT_EQ(g.ending, "palace");
    EXPECT_EQ(g.winnerSeat, winner);
    EXPECT_EQ(g.winner, h.record(winner).nameView());
    EXPECT_EQ(g.progress.turns, 3u);
    EXPECT_EQ(g.progress.startedAtMs, 1000);
    EXPECT_EQ(g.endedAtMs, 2000);
    EXPECT_TRUE(g.rules == h.server.rules);
    EXPECT_NE(g.config.find("ActionsPerTurn 20"), std::string::npos) << g.config;
    ASSERT_EQ(g.players.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const FinishedPlayer& p = g.players[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.seat, i);
        EXPECT_EQ(p.name, h.record(i).nameView());
        EXPECT_EQ(p.finish, i == winner ? Finish::Won : Finish::Played);
        EXPECT_TRUE(p.record == h.record(i));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Recorded, PlayersWhoLeaveAreRecordedAndATableThatFallsApartIsAbandoned) {
    h.startGame(3);
    recorder.afterPass();
    const std::string leaver(h.record(1).nameView());
    h.player(1).wire().vanished = true;  // not the current player
    pass();
    ASSERT_TRUE(h.server.inGame());
    EXPECT_EQ(h.server.count, 2);
    const std::string second(h.record(0).nameView());
    h.player(0).wire().vanished = true;  // the current player
    pass();
    pass();
    ASSERT_TRUE(h.server.inLobby());
    EXPECT_FALSE(store.loadCheckpoint().has_value());
    const std::vector<FinishedGame> games = store.finishedGames();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].ending, "abandoned");
    EXPECT_EQ(games[0].winnerSeat, -1);
    EXPECT_EQ(games[0].winner, "");
    ASSERT_EQ(games[0].players.size(), 3u);
    EXPECT_EQ(games[0].players[0].finish, Finish::Played);  // the one still seated
    EXPECT_EQ(games[0].players[1].name, leaver);
    EXPECT_EQ(games[0].players[1].finish, Finish::Left);
    EXPECT_EQ(games[0].players[2].name, second);
    EXPECT_EQ(games[0].players[2].finish, Finish::Left);
}

TEST_F(Recorded, StoppingKeepsTheGameInProgressOrNothing) {
    h.join();
    pass();
    recorder.stopping();
    EXPECT_FALSE(store.loadCheckpoint().has_value()) << "nothing to resume from the lobby";

    ServerHarness other{freeConfig()};
    GameRecorder second(other.server, store, [] { return 5; }, {});
    other.server.setObserver(&second);
    other.startGame(2);
    other.player(other.server.current).send(MsgBuild, {Guild});
    other.pass();  // not checkpointed: no turn began
    second.stopping();
    const std::optional<SavedGame> saved = store.loadCheckpoint();
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->checkpoint == capture(other.server));
    EXPECT_EQ(saved->checkpoint.seats[static_cast<std::size_t>(other.server.current)].record.bld[Guild], 1);
}

TEST_F(Recorded, AFailedWriteIsToldAndTheNextOneTriesAgain) {
    h.startGame(2);
    store.TEST_beforeCheckpointCommit([] { throw StoreError("disk full"); });
    recorder.afterPass();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "disk full");
    EXPECT_EQ(recorder.checkpointsWritten(), 0u);
    store.TEST_beforeCheckpointCommit({});
    h.endTurn();
    recorder.afterPass();
    expectCheckpointOfTable(2);
}

}  // namespace
}  // namespace tolvane::testing
