// The state file: its schema and versions, files it must refuse, checkpoints
// that come back whole (or, interrupted, not at all) and finished games.
#include "game_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "test_support.h"

namespace tolvane::server {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Runs SQL on a file directly, as another program would.
void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The first column of the first row of a query run on a file directly.
std::int64_t queryInt(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::int64_t value = -1;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    else
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

PlayerRecord player(const char* name, std::uint8_t cash, std::uint8_t wood, std::uint8_t walls) {
    PlayerRecord r;
    r.setName(name);
    r.cash = cash;
    r.res = {wood, 1, 2, 3};
    r.bld = {1, 0, 2, 0, 0, walls, 0};
    return r;
}

// A table in the middle of a turn with every kind of deal open, a generator
// partway through its block and seats with and without a rejoin token.
Checkpoint busyTable() {
    Checkpoint c;
    c.state = TableState::Game;
    c.rules = defaultConfig().rules;
    c.rules.tradeTax = 0.25f;
    c.rules.stealPerGuild = -1;
    c.limits.turnSeconds = 90;
    c.limits.rejoinSeconds = 45;
    c.seats.resize(4);
    const char* names[] = {"Greta", "Osk", "Ilse \"the quick\"", "Ruska"};
    for (std::size_t i = 0; i < c.seats.size(); ++i) {
        SeatCheckpoint& s = c.seats[i];
        s.record = player(names[i], static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(i), i == 2 ? 1 : 0);
        s.actionFlags = static_cast<std::uint8_t>(0x11 + i);
        s.actionsLeft = static_cast<std::uint8_t>(i);
        s.turnsTimedOut = static_cast<std::uint8_t>(3 - i);
        s.leftGame = i == 3;
    }
    c.seats[1].record.jailed = 1;
    c.seats[0].rejoinToken.assign(16, 0xab);
    c.seats[2].rejoinToken = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
    c.current = 2;
    c.playersLeft = 3;
    c.turnOver = false;
    c.lostPlayer = true;
    c.stealsLeft = -3;
    c.turnAgeMs = 41'000;
    c.auctionAgeMs = 12'345;
    c.bailAgeMs = 7;
    c.conspiracyAgeMs = 4'000'000'000u;
    c.deals.auction.auctioneer = 2;
    c.deals.auction.offers[0] = {1, -2, 0, 3};
    c.deals.auction.offers[2] = {2, 2, -1, -1};
    c.deals.conspiracy.invited = {1, 0, 0, 1, 0, 0, 0, 0};
    c.deals.conspiracy.initiator = 0;
    c.deals.conspiracy.target = 1;
    c.deals.conspiracy.building = 2;
    c.deals.conspiracy.pledges[3] = {0, 4, 0, 0};
    c.deals.conspirator = 0;
    c.deals.bailPending = true;
    c.deals.bailer = 3;
    c.deals.bailJailed = 1;
    c.deals.counterOffered = true;
    c.deals.counterOffer = {-1, 2, 0, 1};
    c.generator = Mt19937(99u);
    for (int k = 0; k < 777; ++k) c.generator.next();
    return c;
}

class GameStoreTest : public ::testing::Test {
protected:
    fs::path file() const { return dir.path() / "tolvane.db"; }
    TempDir dir{"tolvane_store"};
};

TEST_F(GameStoreTest, ANewFileHasTheCurrentSchemaAndNoCheckpoint) {
    GameStore store(file());
    EXPECT_EQ(store.schemaVersion(), GameStore::kSchemaVersion);
    EXPECT_FALSE(store.loadCheckpoint().has_value());
    EXPECT_TRUE(store.finishedGames().empty());
    // The place of each seat's rejoin token is there from the first version on.
    runSql(file(), "SELECT rejoin_token FROM checkpoint_seat");
}

TEST_F(GameStoreTest, ACheckpointComesBackFieldByField) {
    const Checkpoint busy = busyTable();
    const GameProgress progress{1'765'000'000'123, 57};
    {
        GameStore store(file());
        store.saveCheckpoint(busy, progress);
    }
    GameStore reopened(file());
    const std::optional<SavedGame> saved = reopened.loadCheckpoint();
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->checkpoint == busy);
    EXPECT_EQ(saved->checkpoint.seats, busy.seats);
    EXPECT_EQ(saved->checkpoint.deals, busy.deals);
    EXPECT_EQ(saved->checkpoint.generator, busy.generator);
    EXPECT_EQ(saved->progress, progress);
    // The generator draws on exactly where it stopped.
    Mt19937 a = saved->checkpoint.generator, b = busy.generator;
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(a.next(), b.next());

    // A later checkpoint with fewer seats replaces the whole of it.
    Checkpoint smaller = busy;
    smaller.seats.resize(2);
    smaller.current = 1;
    smaller.deals.reset();
    reopened.saveCheckpoint(smaller, {progress.startedAtMs, 58});
    EXPECT_TRUE(reopened.loadCheckpoint()->checkpoint == smaller);
    reopened.clearCheckpoint();
    EXPECT_FALSE(reopened.loadCheckpoint().has_value());
}

// Files the server cannot use are refused with a message that names the file
// and says why; a file of version 0 with nothing in it is a new file.
TEST_F(GameStoreTest, OldNewForeignAndCorruptFiles) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* error;  // nullptr: opens, at the current version
    };
    const auto text = [](const std::string& bytes) {
        return [bytes](const fs::path& f) { std::ofstream(f, std::ios::binary) << bytes; };
    };
    const auto sql = [](const std::string& s) { return [s](const fs::path& f) { runSql(f, s); }; };
    const Case cases[] = {
        {"an empty file", text(""), nullptr},
        {"version 0, no tables", sql("PRAGMA user_version = 0; VACUUM"), nullptr},
        {"a newer version", sql("PRAGMA user_version = 99"), "written by a newer server (schema version 99"},
        {"another program's database", sql("CREATE TABLE notes (text TEXT)"), "not a Tolvane state file"},
        {"a text file", text("# config.cfg\nPort 8080\nTurnSeconds 120\n" + std::string(600, 'x')),
         "not a Tolvane state file"},
        {"a damaged header", text(std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f')),
         "not a Tolvane state file"},
    };
    for (const Case& c : cases) {
        const fs::path f = dir.path() / (std::string(c.what) + ".db");
        c.make(f);
        if (c.error == nullptr) {
            GameStore store(f);
            EXPECT_EQ(store.schemaVersion(), GameStore::kSchemaVersion) << c.what;
            store.saveCheckpoint(busyTable(), {});
            EXPECT_TRUE(store.loadCheckpoint().has_value()) << c.what;
            continue;
        }
        try {
            GameStore store(f);
            ADD_FAILURE() << c.what << " was opened";
        } catch (const StoreError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(f.string()), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find(c.error), std::string::npos) << c.what << ": " << message;
        }
    }
}

// A checkpoint read back whose fields do not hold what they must is refused,
// never put back half read.
TEST_F(GameStoreTest, ACheckpointWithBadFieldsIsRefused) {
    struct Case {
        const char* sql;
        const char* error;
    };
    const Case cases[] = {
        {"UPDATE checkpoint SET rules = x'00'", "the rules holds 1 bytes"},
        {"UPDATE checkpoint SET generator = '1 2 3'", "generator state cannot be read"},
        {"UPDATE checkpoint_seat SET record = x'0000' WHERE seat = 1", "a seat's record holds 2 bytes"},
        {"DELETE FROM checkpoint_seat WHERE seat = 1", "not numbered 0, 1, 2"},
    };
    for (const Case& c : cases) {
        {
            GameStore store(file());
            store.saveCheckpoint(busyTable(), {});
        }
        runSql(file(), c.sql);
        GameStore store(file());
        try {
            store.loadCheckpoint();
            ADD_FAILURE() << c.sql << " was read";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.sql << ": " << e.what();
        }
    }
}

// A process that dies in the middle of writing a checkpoint leaves the one
// before it: the next opening rolls the unfinished transaction back.
TEST_F(GameStoreTest, ACheckpointInterruptedMidTransactionLeavesThePreviousOne) {
    const Checkpoint before = busyTable();
    {
        GameStore store(file());
        store.saveCheckpoint(before, {100, 9});
    }
    Checkpoint after = before;
    after.current = 0;
    after.seats.pop_back();
    after.generator.next();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            GameStore store(file());
            // Every row of the new checkpoint is written; the process ends
            // before the commit, as one killed there would.
            store.TEST_beforeCheckpointCommit([] { _exit(0); });
            store.saveCheckpoint(after, {100, 10});
        } catch (...) {
        }
        _exit(3);  // the hook never ran
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the write did not reach its commit";
    EXPECT_TRUE(fs::exists(dir.path() / "tolvane.db-journal")) << "no transaction was left open";

    GameStore store(file());
    std::optional<SavedGame> saved = store.loadCheckpoint();
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->checkpoint == before);
    EXPECT_EQ(saved->progress.turns, 9u);

    // Within one process, a write that fails on the way is rolled back too,
    // and the store goes on working.
    store.TEST_beforeCheckpointCommit([] { throw StoreError("disk full"); });
    EXPECT_THROW(store.saveCheckpoint(after, {100, 10}), StoreError);
    EXPECT_TRUE(store.loadCheckpoint()->checkpoint == before);
    store.TEST_beforeCheckpointCommit({});
    store.saveCheckpoint(after, {100, 10});
    EXPECT_TRUE(store.loadCheckpoint()->checkpoint == after);
}

TEST_F(GameStoreTest, FinishedGamesAreKeptWithTheirPlayers) {
    FinishedGame first;
    first.progress = {1'000'000, 40};
    first.endedAtMs = 1'600'000;
    first.ending = "palace";
    first.winnerSeat = 1;
    first.winner = "Osk";
    first.rules = defaultConfig().rules;
    first.config = configText(defaultConfig());
    first.players = {{"Greta", 0, Finish::Played, player("Greta", 3, 4, 1)},
                     {"Osk", 1, Finish::Won, player("Osk", 9, 0, 1)},
                     {"Ruska", 2, Finish::Left, player("Ruska", 0, 0, 0)}};
    FinishedGame second;
    second.progress = {2'000'000, 3};
    second.endedAtMs = 2'000'500;
    second.ending = "abandoned";
    second.rules = first.rules;
    second.config = "x";
    second.players = {{"Ilse", 0, Finish::Played, player("Ilse", 1, 1, 0)}};
    {
        GameStore store(file());
        const std::int64_t firstId = store.recordGame(first);
        EXPECT_LT(firstId, store.recordGame(second));
    }
    GameStore store(file());
    const std::vector<FinishedGame> games = store.finishedGames();
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0], first);
    EXPECT_EQ(games[1], second);
    // The duration is there for anyone reading the file with SQL.
    EXPECT_EQ(queryInt(file(), "SELECT duration_ms FROM game ORDER BY id LIMIT 1"), 600'000);
}

// Per name: games (a name counted once per game), wins and the mean turns of
// its games; the newest games first; a hall's table kept with its game.
TEST_F(GameStoreTest, NameRecordsAndRecentGames) {
    const auto game = [](std::uint32_t turns, int winner, std::vector<std::string> names, std::string table) {
        FinishedGame g;
        g.progress = {1'000, turns};
        g.endedAtMs = 2'000;
        g.ending = winner >= 0 ? "palace" : "abandoned";
        g.winnerSeat = winner;
        if (winner >= 0) g.winner = names[static_cast<std::size_t>(winner)];
        g.rules = defaultConfig().rules;
        for (std::size_t i = 0; i < names.size(); ++i)
            g.players.push_back({names[i], static_cast<int>(i),
                                 static_cast<int>(i) == winner ? Finish::Won : Finish::Played,
                                 player(names[i].c_str(), 1, 1, 0)});
        g.table = std::move(table);
        return g;
    };
    GameStore store(file());
    store.recordGame(game(40, 1, {"Greta", "Osk"}, "Table 1"));
    store.recordGame(game(10, 0, {"Osk", "Ilse"}, ""));
    // Greta left and came back under her name: one game, not two.
    FinishedGame third = game(25, -1, {"Greta", "Ilse"}, "Table 2");
    third.players.push_back({"Greta", 2, Finish::Left, player("Greta", 0, 0, 0)});
    store.recordGame(third);
    const std::vector<NameRecord> records = store.nameRecords();
    const std::vector<NameRecord> expected = {
        {"Osk", 2, 2, 25.0},    // (40 + 10) / 2
        {"Greta", 2, 0, 32.5},  // (40 + 25) / 2
        {"Ilse", 2, 0, 17.5},   // (10 + 25) / 2
    };
    EXPECT_EQ(records, expected);
    const std::vector<FinishedGame> recent = store.recentGames(2);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].table, "Table 2");
    EXPECT_EQ(recent[1].table, "");
    EXPECT_EQ(recent[1].progress.turns, 10u);
}

// A file of version 1 keeps its games and is brought to the current version.
TEST_F(GameStoreTest, AVersionOneFileIsMigrated) {
    {
        GameStore store(file());
        FinishedGame g;
        g.progress = {1'000, 12};
        g.endedAtMs = 5'000;
        g.ending = "abandoned";
        g.rules = defaultConfig().rules;
        g.players = {{"Tobin", 0, Finish::Played, player("Tobin", 1, 1, 0)}};
        store.recordGame(g);
    }
    // What version 1 was: no table column, no index by name.
    runSql(file(), "DROP INDEX game_player_by_name; ALTER TABLE game DROP COLUMN table_name; PRAGMA user_version = 1");
    GameStore store(file());
    EXPECT_EQ(store.schemaVersion(), GameStore::kSchemaVersion);
    const std::vector<FinishedGame> games = store.finishedGames();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].players[0].name, "Tobin");
    EXPECT_EQ(games[0].table, "");
    EXPECT_EQ(store.nameRecords(), (std::vector<NameRecord>{{"Tobin", 1, 0, 12.0}}));
}

}  // namespace
}  // namespace tolvane::server
