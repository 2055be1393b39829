#include "game_over_model.h"

#include "client_fixture.h"
#include "find_table_model.h"
#include "main_window_model.h"
#include "players_panel.h"

namespace tolvane::testing {
namespace {

using Phase = ClientState::Phase;

class GameOverModelTest : public ClientFixture {
protected:
    WindowUpdate apply(const Message& m) { return applyMessage(state, m, false, {}); }
    std::vector<std::string> names(const GameOverSummary& s) {
        std::vector<std::string> out;
        for (const GameOverRow& r : s.rows) out.push_back(r.name);
        return out;
    }
};

// A game played through its messages: turns are counted per player, the
// summary ranks the winner first, then by buildings and cash.
TEST_F(GameOverModelTest, SummaryOfAPlayedGame) {
    apply(makeMessage(MsgGameStart));
    for (int turn : {0, 1, 2, 0, 1, 2, 0, 1}) apply(makeMessage(MsgTurnStart, {static_cast<std::uint8_t>(turn)}));
    state.players[0].bld = {2, 1, 0, 0, 0, 0, 0};  // Ann: 3 buildings
    state.players[0].cash = 7;
    state.players[1].bld = {1, 1, 1, 0, 0, 1, 1};  // Bob: the Palace
    state.players[1].cash = 0;
    state.players[2].bld = {0, 0, 0, 1, 2, 0, 0};  // Cyd: 3 buildings, more cash than Ann
    state.players[2].cash = 12;
    const WindowUpdate over = apply(makeMessage(MsgGameOver, {1}));
    ASSERT_TRUE(over.gameOverText.has_value());

    const GameOverSummary s = gameOverSummary(state);
    EXPECT_EQ(s.headline, "Bob has won the game");
    EXPECT_EQ(s.length, "The game lasted 8 turns.");
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[0], (GameOverRow{"Bob", "5: Guild (1), Harbor (1), Manufacture (1), Walls (1), Palace (1)", "$0",
                                      "3", true, false, ""}));
    EXPECT_EQ(s.rows[1], (GameOverRow{"Cyd", "3: Tower (1), Sweatshop (2)", "$12", "2", false, false, ""}));
    EXPECT_EQ(s.rows[2], (GameOverRow{"Ann (you)", "3: Guild (2), Harbor (1)", "$7", "3", false, true, ""}));

    // The next game counts afresh.
    apply(makeMessage(MsgGameStart));
    apply(makeMessage(MsgTurnStart, {2}));
    EXPECT_EQ(gameOverSummary(state).length, "The game lasted 1 turn.");
    EXPECT_EQ(gameOverSummary(state).rows.back().turns, "0");
}

TEST_F(GameOverModelTest, HeadlineNamesTheWinnerOrNobody) {
    struct Case {
        int winner;
        bool watching;
        const char* headline;
        const char* firstRow;
    };
    const Case cases[] = {
        {0, false, "You have won the game", "Ann (you)"},
        {2, false, "Cyd has won the game", "Cyd"},
        {0, true, "Ann has won the game", "Ann"},  // a watcher has no seat
        {-1, false, "The game is over", "Ann (you)"},
        {5, false, "The game is over", "Ann (you)"},  // an index past the table
    };
    for (const Case& c : cases) {
        state.phase = Phase::GameOver;
        state.winner = c.winner;
        state.watching = c.watching;
        const GameOverSummary s = gameOverSummary(state);
        EXPECT_EQ(s.headline, c.headline) << c.winner;
        ASSERT_EQ(s.rows.size(), 3u);
        EXPECT_EQ(s.rows[0].name, c.firstRow) << c.winner;
        EXPECT_EQ(s.rows[0].winner, c.winner == 0 || c.winner == 2) << c.winner;
        EXPECT_EQ(s.rows[0].buildings, "none");
    }
}

// A hall sends the records of the table's players once the game is
// recorded: the summary gains a column, the latest record for each name.
TEST_F(GameOverModelTest, AHallsRecordsJoinTheSummaryWhenTheyCome) {
    const auto record = [](std::uint8_t table, const char* name, int games, int wins, int tenths) {
        PlayerStats r;
        r.table = table;
        r.name = name;
        r.games = static_cast<std::uint16_t>(games);
        r.wins = static_cast<std::uint16_t>(wins);
        r.meanTurnsTenths = static_cast<std::uint16_t>(tenths);
        return r.encode();
    };
    state.players[1].bld[Palace] = 1;
    apply(makeMessage(MsgGameOver, {1}));
    GameOverSummary s = gameOverSummary(state);
    EXPECT_FALSE(s.records);
    for (const GameOverRow& row : s.rows) EXPECT_EQ(row.record, "") << row.name;

    EXPECT_TRUE(apply(record(kOwnTable, "Bob", 1, 0, 90)).playersChanged);
    apply(record(kOwnTable, "Bob", 4, 2, 315));  // a later record of the same name
    apply(record(kOwnTable, "Ann", 1, 0, 0));
    apply(record(3, "Cyd", 9, 9, 100));         // one of a listed table, not this one
    apply(record(kOwnTable, "Zed", 2, 1, 50));  // nobody at this table
    s = gameOverSummary(state);
    EXPECT_TRUE(s.records);
    EXPECT_EQ(state.records.size(), 3u);
    ASSERT_EQ(names(s), (std::vector<std::string>{"Bob", "Ann (you)", "Cyd"}));
    EXPECT_EQ(s.rows[0].record, "4 games, 2 wins, mean 31.5 turns");
    EXPECT_EQ(s.rows[1].record, "1 game, 0 wins, mean 0.0 turns");
    EXPECT_EQ(s.rows[2].record, "");
    EXPECT_EQ(recordFigures(PlayerStats{}), "new");
}

TEST_F(GameOverModelTest, TiesKeepTheTableOrder) {
    state.winner = -1;
    for (PlayerRecord& p : state.players) p.cash = 3;
    EXPECT_EQ(names(gameOverSummary(state)), (std::vector<std::string>{"Ann (you)", "Bob", "Cyd"}));
    state.players[2].bld[Guild] = 1;
    EXPECT_EQ(names(gameOverSummary(state)), (std::vector<std::string>{"Cyd", "Ann (you)", "Bob"}));
}

TEST_F(GameOverModelTest, OnlyTheOwnTurnStartCallsThePerson) {
    state.phase = Phase::Playing;
    EXPECT_FALSE(apply(makeMessage(MsgTurnStart, {1})).ownTurnBegan);
    EXPECT_EQ(windowTitle(state), "Tolvane");
    EXPECT_TRUE(apply(makeMessage(MsgTurnStart, {0})).ownTurnBegan);
    EXPECT_EQ(windowTitle(state), "Your turn - Tolvane");
    // Out of the game the title is plain, whoever was last to play.
    for (Phase phase : {Phase::GameOver, Phase::Disconnected, Phase::Lobby}) {
        state.phase = phase;
        EXPECT_EQ(windowTitle(state), "Tolvane") << int(phase);
    }
    // A watcher's index may equal the own one: it has no turn.
    state.phase = Phase::Playing;
    state.watching = true;
    EXPECT_FALSE(apply(makeMessage(MsgTurnStart, {0})).ownTurnBegan);
    EXPECT_EQ(windowTitle(state), "Tolvane");
}

}  // namespace
}  // namespace tolvane::testing
