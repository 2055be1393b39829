/*
 * Drives FindTableModel through a hall's messages and checks its stage, its rows, its status text
 * and the requests it hands back. Each test builds frames with the helpers below (a greeting,
 * table rows, player records, refusals, a game message) and feeds them to receive(), which returns
 * any frames to send. The fixture's listTwoTables() takes a fresh model from Greeting to Listed.
 * Button calls (join, watch, openTable, refresh) are tried after that; an accepted one moves the
 * stage to Asked, and every further request is refused until the hall answers.
 */
#include "find_table_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frames.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

using Stage = FindTableModel::Stage;

// The greeting carries the protocol version, then the table count as one byte; the model answers
// only the first greeting, with a list request.
Message greeting(int tables) { return makeMessage(MsgHall, {kHallProtocolVersion, static_cast<std::uint8_t>(tables)}); }

// Encodes one table row. `tables` is the count that every row must agree on and `place` is the
// row's position, so a row with another count, or with a place at or past the count, is ignored
// (see the stray-row test).
Message info(int tables, int place, TableState state, int players, int seats, int bots, int watchers, std::string name,
             std::string rules) {
    TableInfo t;
    t.tables = static_cast<std::uint8_t>(tables);
    t.place = static_cast<std::uint8_t>(place);
    t.state = state;
    t.players = static_cast<std::uint8_t>(players);
    t.seats = static_cast<std::uint8_t>(seats);
    t.bots = static_cast<std::uint8_t>(bots);
    t.watchers = static_cast<std::uint8_t>(watchers);
    t.name = std::move(name);
    t.rules = std::move(rules);
    return t.encode();
}

// Encodes one player record for `table`. meanTurnsTenths is the mean game length times ten, so 275
// shows as 27.5 turns; a record with zero games shows as new.
Message stats(int table, std::string name, int games, int wins, int meanTurnsTenths = 0) {
    PlayerStats s;
    s.meanTurnsTenths = static_cast<std::uint16_t>(meanTurnsTenths);
    s.table = static_cast<std::uint8_t>(table);
    s.name = std::move(name);
    s.games = static_cast<std::uint16_t>(games);
    s.wins = static_cast<std::uint16_t>(wins);
    return s.encode();
}

// The reason is the frame's only byte; reasons the model does not know are worded as a plain
// "refused".
Message refused(HallRefusal why) { return makeMessage(MsgHallRefused, {static_cast<std::uint8_t>(why)}); }

// A game message from a table: what a single server or a seating table sends.
Message tableSpeaks() { return makeMessage(MsgYourIndex, {1}); }

// Greets the model and gives it a hall of two tables: "Table 1" in its
// lobby with Ann and one bot, "Table 2" playing with three, two of them bots.
class FindTableModelTest : public ::testing::Test {
protected:
    // A failed ASSERT returns from this helper only, so the calling test goes on with whatever
    // stage the model reached.
    void listTwoTables() {
        ASSERT_EQ(model.receive(greeting(2)).size(), 1u);
        for (const Message& m : twoTables()) model.receive(m);
        ASSERT_EQ(model.stage(), Stage::Listed);
    }
    // The records number 2 for Table 1 and 3 for Table 2, matching each row's players, and the
    // model reports Listed only after the last of them, Bot 3's.
    static std::vector<Message> twoTables() {
        return {info(2, 0, TableState::Lobby, 2, 4, 1, 0, "Table 1", "quick: 2-4 players"),
                info(2, 1, TableState::Playing, 3, 3, 2, 1, "Table 2", "duel: 2-3 players"),
                stats(0, "Ann", 3, 1, 275),
                stats(0, "Bot 1", 0, 0),
                stats(1, "Bea", 1, 1, 40),
                stats(1, "Bot 2", 12, 0, 313),
                stats(1, "Bot 3", 2, 2, 225)};
    }
    // Starts in the Greeting stage; tests that loop over cases reset it by assignment.
    FindTableModel model;
};

TEST_F(FindTableModelTest, TheGreetingAsksForTheListAndTheListEndsWithItsLastRecord) {
    EXPECT_EQ(model.stage(), Stage::Greeting);
    // The first greeting is answered with exactly one MsgListTables that has an empty payload.
    const std::vector<Message> answer = model.receive(greeting(2));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].type(), MsgListTables);
    EXPECT_EQ(answer[0].length(), 0);
    // A second greeting asks nothing more.
    EXPECT_TRUE(model.receive(greeting(2)).empty());

    const std::vector<Message> list = twoTables();
    // Stopping at k + 1 leaves the last message out, so the loop checks that every earlier one
    // keeps the stage at Listing.
    for (std::size_t k = 0; k + 1 < list.size(); ++k) {
        EXPECT_TRUE(model.receive(list[k]).empty());
        EXPECT_EQ(model.stage(), Stage::Listing) << "after message " << k;
    }
    model.receive(list.back());
    EXPECT_EQ(model.stage(), Stage::Listed);

    ASSERT_EQ(model.rows().size(), 2u);
    // In the expected rows, the seats text names the bots, and "new" stands for a zero-game
    // record. The mean is shown to one decimal (40 tenths gives 4.0), with "game" in the singular
    // for one. The template is the rules' name before the colon, and the final flag is false for
    // the lobby row and true for the playing one.
    const TableRow lobby{"Table 1", "2 of 4, 1 bot",
                         "lobby",   "quick: 2-4 players",
                         "0",       "Ann 3 games, 1 win, mean 27.5 turns; Bot 1 new",
                         "quick",   false};
    const TableRow playing{"Table 2",
                           "3 of 3, 2 bots",
                           "playing",
                           "duel: 2-3 players",
                           "1",
                           "Bea 1 game, 1 win, mean 4.0 turns; Bot 2 12 games, 0 wins, mean 31.3 turns; Bot 3 2 games, "
                           "2 wins, mean 22.5 turns",
                           "duel",
                           true};
    EXPECT_EQ(model.rows()[0], lobby);
    EXPECT_EQ(model.rows()[1], playing);
    // The status counts the listed rows.
    EXPECT_EQ(model.statusText(), "2 tables open.");
}

TEST_F(FindTableModelTest, RowsMayArriveInAnyOrderAndStrayOnesAreIgnored) {
    model.receive(greeting(2));
    // Before its first row nothing names a table: stats are dropped.
    model.receive(stats(0, "Early", 5, 5));
    // Table 2's row comes before Table 1's: rows are placed by their place field, not by order of
    // arrival.
    model.receive(info(2, 1, TableState::Lobby, 0, 4, 0, 0, "Table 2", "quick: 2-4 players"));
    // A row that disagrees on the count, or lies beyond it, changes nothing.
    model.receive(info(3, 0, TableState::Lobby, 1, 4, 0, 0, "Wrong", "quick: 2-4 players"));
    model.receive(info(2, 7, TableState::Lobby, 1, 4, 0, 0, "Beyond", "quick: 2-4 players"));
    // A record for a table not yet listed, or for the own table.
    model.receive(stats(0, "Ghost", 1, 0));
    model.receive(stats(kOwnTable, "Me", 1, 0));
    EXPECT_EQ(model.stage(), Stage::Listing);
    // The listing stays open after this row because Table 1 claims one player whose record has not
    // come yet.
    model.receive(info(2, 0, TableState::Lobby, 1, 4, 0, 0, "Table 1", "quick: 2-4 players"));
    EXPECT_EQ(model.stage(), Stage::Listing);
    model.receive(stats(0, "Ann", 0, 0));
    EXPECT_EQ(model.stage(), Stage::Listed);
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_EQ(model.rows()[0].name, "Table 1");
    // "Ann new" shows that Early's record, sent before any row, and Ghost's, sent before Table 1's
    // row, were dropped rather than held.
    EXPECT_EQ(model.rows()[0].records, "Ann new");
    EXPECT_EQ(model.rows()[1].name, "Table 2");
    // Table 2 has no players, so its records column is empty and needed no record to complete the
    // listing.
    EXPECT_EQ(model.rows()[1].records, "");
}

TEST_F(FindTableModelTest, AnEmptyHallIsListedAndOpensItsFirstTemplate) {
    model.receive(greeting(0));
    // A greeting of zero tables followed by a default TableInfo is enough for the model to reach
    // Listed.
    model.receive(TableInfo{}.encode());
    EXPECT_EQ(model.stage(), Stage::Listed);
    EXPECT_TRUE(model.rows().empty());
    EXPECT_EQ(model.statusText(), "No table is open: open a new one.");
    // There is no row 0 to join.
    EXPECT_FALSE(model.join(0));
    // With no row chosen, openTable still sends: 2 bots go in the first payload byte, and the
    // requested name is empty because no row gives a template.
    const std::optional<Message> open = model.openTable(2, std::nullopt);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->type(), MsgOpenTable);
    EXPECT_EQ(open->at(0), 2);
    EXPECT_EQ(requestedName(*open), "");
    EXPECT_EQ(model.stage(), Stage::Asked);
}

TEST_F(FindTableModelTest, ButtonsMakeTheirRequestsOnlyWhenTheyMay) {
    struct Case {
        const char* what;
        enum { Join, Watch, Open } button;
        std::optional<std::size_t> row;
        int bots;
        std::optional<std::uint8_t> type;  // nothing: the button is disabled
        std::string name;
        int botsSent;
    };
    const Case cases[] = {
        {"join a lobby", Case::Join, 0, 0, MsgJoinTable, "Table 1", 0},
        {"join a game: queued there", Case::Join, 1, 0, MsgJoinTable, "Table 2", 0},
        {"join nothing chosen", Case::Join, std::nullopt, 0, std::nullopt, "", 0},
        {"join past the list", Case::Join, 2, 0, std::nullopt, "", 0},
        {"watch a game", Case::Watch, 1, 0, MsgWatchTable, "Table 2", 0},
        {"watch a lobby", Case::Watch, 0, 0, std::nullopt, "", 0},
        {"new from the chosen table's rules", Case::Open, 1, 2, MsgOpenTable, "duel", 2},
        {"new from the first table's rules", Case::Open, std::nullopt, 1, MsgOpenTable, "quick", 1},
        {"bots beyond a table's seats are cut", Case::Open, 0, 40, MsgOpenTable, "quick", FindTableModel::kMaxBots},
        {"no negative bots", Case::Open, 0, -3, MsgOpenTable, "quick", 0},
    };
    // Each case starts from a fresh Listed model, because an earlier case's Asked stage would
    // refuse every button that follows.
    for (const Case& c : cases) {
        FindTableModel fresh;
        model = fresh;
        listTwoTables();
        std::optional<Message> sent;
        // join accepts a playing table (the player is queued there) as well as a lobby; no row, or
        // a row past the list, gives nothing.
        if (c.button == Case::Join) sent = model.join(c.row);
        // watch accepts only a table that is playing.
        if (c.button == Case::Watch) sent = model.watch(c.row);
        // openTable clamps its bots into 0..kMaxBots (40 becomes kMaxBots, -3 becomes 0) and takes
        // the template from the chosen row's rules, or from the first row's when none is chosen.
        if (c.button == Case::Open) sent = model.openTable(c.bots, c.row);
        ASSERT_EQ(sent.has_value(), c.type.has_value()) << c.what;
        if (!sent) {
            // A disabled button must leave the stage at Listed, so that another button can still
            // be pressed.
            EXPECT_EQ(model.stage(), Stage::Listed) << c.what;
            continue;
        }
        EXPECT_EQ(sent->type(), *c.type) << c.what;
        EXPECT_EQ(requestedName(*sent), c.name) << c.what;
        if (c.button == Case::Open) {
            // The bot count travels as the first payload byte.
            EXPECT_EQ(sent->at(0), c.botsSent) << c.what;
        }
        EXPECT_EQ(model.stage(), Stage::Asked) << c.what;
        // One request at a time.
        EXPECT_FALSE(model.join(0)) << c.what;
        EXPECT_FALSE(model.openTable(1, 0)) << c.what;
        // refresh is refused too while a request is pending.
        EXPECT_FALSE(model.refresh()) << c.what;
    }
}

TEST_F(FindTableModelTest, ARefusalIsWordedAndTheListReadAgain) {
    struct Case {
        HallRefusal why;
        const char* text;
    };
    const Case cases[] = {
        {HallRefusal::TableFull, "The hall refused a seat at Table 1: the table is full."},
        {HallRefusal::NoSuchTable, "The hall refused a seat at Table 1: no table of that name."},
        {static_cast<HallRefusal>(99), "The hall refused a seat at Table 1: refused."},
    };
    for (const Case& c : cases) {
        model = FindTableModel{};
        listTwoTables();
        // Not asked yet: a refusal means nothing.
        EXPECT_TRUE(model.receive(refused(c.why)).empty());
        EXPECT_EQ(model.stage(), Stage::Listed);
        ASSERT_TRUE(model.join(0));
        // A refusal of a pending join is answered with one new MsgListTables. The status names the
        // table joined and words the reason, falling back to "refused" for the unknown reason 99.
        const std::vector<Message> again = model.receive(refused(c.why));
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].type(), MsgListTables);
        EXPECT_EQ(model.statusText(), c.text);
        for (const Message& m : twoTables()) model.receive(m);
        EXPECT_EQ(model.stage(), Stage::Listed);
        // The reason stays in sight until the next request.
        EXPECT_EQ(model.statusText(), c.text);
        ASSERT_TRUE(model.openTable(1, std::nullopt));
        // A new request replaces the refusal's text, with "bot" in the singular for one.
        EXPECT_EQ(model.statusText(), "Asked the hall for a new table with 1 bot...");
    }
}

TEST_F(FindTableModelTest, TheTablesMessagesAreKeptForTheWindowOnceSeated) {
    listTwoTables();
    ASSERT_TRUE(model.watch(1));
    // The answer to the watch request is a game message, and it seats the model.
    model.receive(tableSpeaks());
    EXPECT_EQ(model.stage(), Stage::Seated);
    // Everything after goes to the window too, a hall's message included.
    model.receive(makeMessage(MsgQueued, {1}));
    model.receive(stats(kOwnTable, "Ann", 1, 0));
    const std::vector<Message> kept = model.takeTableMessages();
    // There are three messages: the game message that seated the model, then the queue place and
    // the own-table record, both of them hall messages that are passed on all the same.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].type(), MsgYourIndex);
    EXPECT_EQ(kept[1].type(), MsgQueued);
    EXPECT_EQ(kept[2].type(), MsgPlayerStats);
    EXPECT_TRUE(model.takeTableMessages().empty());
}

TEST_F(FindTableModelTest, AServerThatSpeaksTheGameFirstIsNoHall) {
    // A game message that comes in the Greeting stage marks the server as a single table: NotAHall
    // then ignores greetings, keeps no messages and refuses requests.
    model.receive(tableSpeaks());
    EXPECT_EQ(model.stage(), Stage::NotAHall);
    EXPECT_EQ(model.statusText(),
              "This server is a single table, not a hall: use File > Connect to server... to play there.");
    // A late greeting does not make it one.
    EXPECT_TRUE(model.receive(greeting(1)).empty());
    EXPECT_EQ(model.stage(), Stage::NotAHall);
    EXPECT_TRUE(model.takeTableMessages().empty());
    EXPECT_FALSE(model.openTable(1, std::nullopt));
}

TEST_F(FindTableModelTest, NewTableButtonCountsItsBots) {
    // Only a count of exactly one takes the singular "bot".
    EXPECT_EQ(FindTableModel::openButtonText(0), "New table with 0 bots");
    EXPECT_EQ(FindTableModel::openButtonText(1), "New table with 1 bot");
    EXPECT_EQ(FindTableModel::openButtonText(3), "New table with 3 bots");
}

}  // namespace
}  // namespace tolvane::testing
