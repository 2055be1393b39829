// The state file in SQLite: schema, migrations, checkpoint and records.
#include "game_store.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <span>
#include <string_view>

namespace tolvane::server {

namespace {

// Version 1. Records travel as the bytes they have on the wire (records.h),
// so the schema follows them without a column per byte.
constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE checkpoint (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  saved_at_ms INTEGER NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('lobby', 'game', 'result')),
  rules BLOB NOT NULL,
  turn_seconds INTEGER NOT NULL,
  auction_seconds INTEGER NOT NULL,
  offer_seconds INTEGER NOT NULL,
  timeouts_in_a_row INTEGER NOT NULL,
  frames_per_second INTEGER NOT NULL,
  flood_seconds INTEGER NOT NULL,
  lobby_seconds INTEGER NOT NULL,
  queue_size INTEGER NOT NULL,
  watchers INTEGER NOT NULL,
  rejoin_seconds INTEGER NOT NULL,
  current_seat INTEGER NOT NULL,
  players_left INTEGER NOT NULL,
  turn_over INTEGER NOT NULL,
  lost_player INTEGER NOT NULL,
  steals_left INTEGER NOT NULL,
  turn_age_ms INTEGER NOT NULL,
  auction_age_ms INTEGER NOT NULL,
  bail_age_ms INTEGER NOT NULL,
  conspiracy_age_ms INTEGER NOT NULL,
  auction BLOB NOT NULL,
  conspiracy BLOB NOT NULL,
  conspirator INTEGER NOT NULL,
  bail_pending INTEGER NOT NULL,
  bailer INTEGER NOT NULL,
  bail_jailed INTEGER NOT NULL,
  counter_offered INTEGER NOT NULL,
  counter_offer BLOB NOT NULL,
  generator TEXT NOT NULL,
  game_started_at_ms INTEGER NOT NULL,
  turns INTEGER NOT NULL
);
CREATE TABLE checkpoint_seat (
  seat INTEGER PRIMARY KEY CHECK (seat BETWEEN 0 AND 7),
  name TEXT NOT NULL,
  record BLOB NOT NULL,
  action_flags INTEGER NOT NULL,
  actions_left INTEGER NOT NULL,
  turns_timed_out INTEGER NOT NULL,
  left_game INTEGER NOT NULL,
  rejoin_token BLOB
);
CREATE TABLE game (
  id INTEGER PRIMARY KEY,
  started_at_ms INTEGER NOT NULL,
  ended_at_ms INTEGER NOT NULL,
  duration_ms INTEGER NOT NULL,
  turns INTEGER NOT NULL,
  ending TEXT NOT NULL,
  winner TEXT,
  winner_seat INTEGER,
  rules BLOB NOT NULL,
  config TEXT NOT NULL
);
CREATE TABLE game_player (
  game_id INTEGER NOT NULL REFERENCES game (id),
  seat INTEGER NOT NULL,
  name TEXT NOT NULL,
  finish TEXT NOT NULL CHECK (finish IN ('won', 'played', 'left')),
  record BLOB NOT NULL
);
CREATE INDEX game_player_by_game ON game_player (game_id);
)sql";

// Version 2: the hall's table a game was played at (NULL for a server's
// single table, and for every game a version 1 file held), and an index for
// the records of a name.
constexpr const char* kSchemaV2 = R"sql(
ALTER TABLE game ADD COLUMN table_name TEXT;
CREATE INDEX game_player_by_name ON game_player (name);
)sql";

// GameStore opens or creates the SQLite file, brings its schema up to kSchemaVersion, and reads
// and writes the single checkpoint and the finished games. Records go in as their fixed-size wire
// bytes through bytesOf and come back through Statement::record, which refuses a blob of any other
// size. Every write runs inside a Transaction, so a failure at any step rolls the file back, and
// SQLite errors surface as StoreError through fail. stateName and finishName give the texts the
// schema's CHECK constraints allow; finishOf reads them back, taking unknown text as played.
const char* stateName(TableState s) {
    switch (s) {
        case TableState::Game:
            return "game";
        case TableState::Result:
            return "result";
        case TableState::Lobby:
            break;
    }
    return "lobby";
}

const char* finishName(Finish f) {
    switch (f) {
        case Finish::Won:
            return "won";
        case Finish::Left:
            return "left";
        case Finish::Played:
            break;
    }
    return "played";
}

Finish finishOf(std::string_view name) {
    if (name == "won") return Finish::Won;
    if (name == "left") return Finish::Left;
    return Finish::Played;
}

// Encodes a record into exactly Record::kSize bytes, the size Statement::record later demands.
template <typename Record>
std::array<std::uint8_t, Record::kSize> bytesOf(const Record& r) {
    std::array<std::uint8_t, Record::kSize> out{};
    r.encode(out.data());
    return out;
}

}  // namespace

// One prepared statement: parameters are bound in order from 1, columns
// read by index from 0. Finalized when it goes.
class Statement {
public:
    // A statement that cannot be prepared throws through fail, so no constructed Statement goes on
    // with a failed preparation.
    Statement(GameStore& store, const char* sql) : store_(store) {
        if (sqlite3_prepare_v2(store.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) store.fail("cannot prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Each bind takes the next parameter index, so binds must come in placeholder order.
    // SQLITE_TRANSIENT makes SQLite copy text and blobs, so the caller's buffers need not outlive
    // the call.
    Statement& bind(std::int64_t v) {
        check(sqlite3_bind_int64(stmt_, ++bound_, v));
        return *this;
    }
    Statement& bind(std::string_view text) {
        check(sqlite3_bind_text(stmt_, ++bound_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(std::span<const std::uint8_t> bytes) {
        // An empty blob is still a blob, not NULL.
        check(sqlite3_bind_blob(stmt_, ++bound_, bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                                static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindNull() {
        check(sqlite3_bind_null(stmt_, ++bound_));
        return *this;
    }
    // True while a row is there to read.
    bool step() {
        // Any result other than a row or done throws. Done returns false, which also ends the read
        // loops.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) store_.fail("cannot write or read");
        return false;
    }
    void run() { step(); }

    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    sqlite3_stmt* raw() const { return stmt_; }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string text(int col) const {
        // A NULL column reads as an empty string, so a NULL winner or table name comes back empty.
        const auto* p = sqlite3_column_text(stmt_, col);
        return p == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p));
    }
    std::vector<std::uint8_t> blob(int col) const {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
        const int n = sqlite3_column_bytes(stmt_, col);
        // A NULL column, and an empty blob for which SQLite gives no pointer, both read as an
        // empty vector.
        return p == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(p, p + n);
    }
    // A record kept as its wire bytes; a blob of another size is no record.
    template <typename Record>
    Record record(int col, const char* what) const {
        const std::vector<std::uint8_t> bytes = blob(col);
        // The size is checked before decoding, so a short blob or one of another layout is refused
        // with its byte count rather than decoded.
        if (bytes.size() != Record::kSize)
            throw StoreError(store_.file().string() + ": " + what + " holds " + std::to_string(bytes.size()) +
                             " bytes, not " + std::to_string(Record::kSize));
        return Record::decode(bytes.data());
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) store_.fail("cannot bind");
    }
    GameStore& store_;
    sqlite3_stmt* stmt_ = nullptr;
    int bound_ = 0;
};

namespace {

// Rolls back unless committed: an exception in between leaves the file as it was.
class Transaction {
public:
    // BEGIN IMMEDIATE takes the write lock at once, so a busy file is met here, before any
    // statement of the transaction runs.
    explicit Transaction(GameStore& store, void (GameStore::*exec)(const char*)) : store_(store), exec_(exec) {
        (store_.*exec_)("BEGIN IMMEDIATE");
    }
    ~Transaction() {
        // A failed rollback is swallowed, because a destructor that throws while an exception
        // unwinds ends the program.
        if (!committed_) {
            try {
                (store_.*exec_)("ROLLBACK");
            } catch (const StoreError&) {
                // Nothing more can be done: SQLite rolls back a transaction
                // it could not finish when the connection closes.
            }
        }
    }
    void commit() {
        (store_.*exec_)("COMMIT");
        committed_ = true;
    }

private:
    GameStore& store_;
    void (GameStore::*exec_)(const char*);
    bool committed_ = false;
};

}  // namespace

GameStore::GameStore(const std::filesystem::path& file) : file_(file) {
    // READWRITE with CREATE makes a missing file, which then gets its schema in migrate.
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // When the open fails the handle may still be set, and then it carries the better message;
        // it is closed either way.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw StoreError(file.string() + ": cannot open the state file: " + message);
    }
    // Extended codes are on, which is why fail masks with 0xff before comparing.
    sqlite3_extended_result_codes(db_, 1);
    // A lock held by another connection is waited on for up to 2000 ms before an operation fails
    // as busy.
    sqlite3_busy_timeout(db_, 2000);
    try {
        // A rollback journal (one file beside the database only while a
        // write is under way), synced at every commit: a checkpoint is
        // written whole or not at all, also if the machine stops.
        exec("PRAGMA journal_mode = DELETE");
        exec("PRAGMA synchronous = FULL");
        migrate();
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

GameStore::~GameStore() { sqlite3_close_v2(db_); }

void GameStore::fail(const std::string& what) const {
    const int code = sqlite3_errcode(db_);
    std::string message = file_.string() + ": ";
    // The low byte of an extended code is its primary code, so every NOTADB variant gets the plain
    // message.
    if ((code & 0xff) == SQLITE_NOTADB)
        message += "not a Tolvane state file (" + std::string(sqlite3_errmsg(db_)) + ")";
    else
        message += what + ": " + sqlite3_errmsg(db_);
    throw StoreError(message);
}

void GameStore::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot run \"" + std::string(sql) + "\"");
}

int GameStore::schemaVersion() {
    Statement st(*this, "PRAGMA user_version");
    // user_version reads 0 in a new file.
    return st.step() ? static_cast<int>(st.integer(0)) : 0;
}

void GameStore::migrate() {
    const int version = schemaVersion();
    // A file written by a newer server is refused before any change, so an older server never
    // alters it.
    if (version > kSchemaVersion)
        throw StoreError(file_.string() + ": written by a newer server (schema version " + std::to_string(version) +
                         "; this one reads up to " + std::to_string(kSchemaVersion) + ")");
    if (version == kSchemaVersion) return;
    // All steps and the new user_version commit together: if a step fails, the file keeps its old
    // version and tables.
    Transaction t(*this, &GameStore::exec);
    if (version == 0) {
        // Version 0 is a new, empty file; one that already holds tables was
        // written by something else, and is left alone.
        Statement tables(*this, "SELECT count(*) FROM sqlite_schema");
        if (tables.step() && tables.integer(0) > 0)
            throw StoreError(file_.string() +
                             ": not a Tolvane state file (it holds other tables and no schema version)");
        // A new file runs version 1 here and then version 2 below.
        exec(kSchemaV1);
    }
    // Each later version's step, from the one before; a file of version 1
    // keeps its games and gains what version 2 adds.
    if (version < 2) exec(kSchemaV2);
    exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    t.commit();
}

void GameStore::saveCheckpoint(const Checkpoint& c, const GameProgress& progress) {
    Transaction t(*this, &GameStore::exec);
    // The old rows go first, inside the same transaction, so there is at most one checkpoint and a
    // failed save leaves the previous one in place.
    exec("DELETE FROM checkpoint_seat");
    exec("DELETE FROM checkpoint");
    const auto rules = bytesOf(c.rules);
    const auto auction = bytesOf(c.deals.auction);
    const auto conspiracy = bytesOf(c.deals.conspiracy);
    const auto& counter = c.deals.counterOffer;
    // The counter-offer is stored as its bytes as they lie in memory, in a blob of kResourceCount
    // bytes; loadCheckpoint copies them back the same way.
    std::array<std::uint8_t, kResourceCount> counterBytes{};
    std::memcpy(counterBytes.data(), counter.data(), counter.size());
    const TableLimits& l = c.limits;
    // saved_at_ms comes from SQLite's own clock, in whole seconds times 1000. The binds that
    // follow fill the remaining columns in table order, state first and turns last, so any change
    // to the table must keep that order.
    Statement table(*this,
                    "INSERT INTO checkpoint VALUES (1, strftime('%s', 'now') * 1000, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    table.bind(stateName(c.state))
        .bind(rules)
        .bind(l.turnSeconds)
        .bind(l.auctionSeconds)
        .bind(l.offerSeconds)
        .bind(l.timeoutsInARow)
        .bind(l.framesPerSecond)
        .bind(l.floodSeconds)
        .bind(l.lobbySeconds)
        .bind(l.queueSize)
        .bind(l.watchers)
        .bind(l.rejoinSeconds)
        .bind(c.current)
        .bind(c.playersLeft)
        .bind(c.turnOver)
        .bind(c.lostPlayer)
        .bind(c.stealsLeft)
        .bind(c.turnAgeMs)
        .bind(c.auctionAgeMs)
        .bind(c.bailAgeMs)
        .bind(c.conspiracyAgeMs)
        .bind(auction)
        .bind(conspiracy)
        .bind(c.deals.conspirator)
        .bind(c.deals.bailPending)
        .bind(c.deals.bailer)
        .bind(c.deals.bailJailed)
        .bind(c.deals.counterOffered)
        .bind(counterBytes)
        .bind(c.generator.stateText())
        .bind(progress.startedAtMs)
        .bind(progress.turns)
        .run();
    // One row per seat, numbered by its index in the vector; loadCheckpoint requires those numbers
    // to run 0, 1, 2 and so on.
    for (std::size_t i = 0; i < c.seats.size(); ++i) {
        const SeatCheckpoint& s = c.seats[i];
        Statement seat(*this, "INSERT INTO checkpoint_seat VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        seat.bind(static_cast<std::int64_t>(i))
            .bind(s.record.nameView())
            .bind(bytesOf(s.record))
            .bind(s.actionFlags)
            .bind(s.actionsLeft)
            .bind(s.turnsTimedOut)
            .bind(s.leftGame);
        // An empty token is stored as NULL and loads back empty.
        if (s.rejoinToken.empty())
            seat.bindNull();
        else
            seat.bind(s.rejoinToken);
        seat.run();
    }
    // The hook runs with every row written and nothing committed; a throw there rolls the whole
    // save back.
    if (beforeCommit_) beforeCommit_();
    t.commit();
}

std::optional<SavedGame> GameStore::loadCheckpoint() {
    Statement table(*this, "SELECT * FROM checkpoint WHERE id = 1");
    // Only id 1 can exist under the table's CHECK, and with no row there is no game to resume.
    if (!table.step()) return std::nullopt;
    SavedGame saved;
    Checkpoint& c = saved.checkpoint;
    const std::string state = table.text(2);
    // Any text other than game or result reads as the lobby.
    c.state = state == "game" ? TableState::Game : state == "result" ? TableState::Result : TableState::Lobby;
    c.rules = table.record<Rules>(3, "the rules");
    TableLimits& l = c.limits;
    int col = 4;
    // Columns are read by position in the table's order, with col moving on by one per read, blobs
    // included; turn_seconds is column 4.
    const auto next = [&] { return table.integer(col++); };
    l.turnSeconds = static_cast<std::uint16_t>(next());
    l.auctionSeconds = static_cast<std::uint16_t>(next());
    l.offerSeconds = static_cast<std::uint16_t>(next());
    l.timeoutsInARow = static_cast<std::uint8_t>(next());
    l.framesPerSecond = static_cast<std::uint16_t>(next());
    l.floodSeconds = static_cast<std::uint8_t>(next());
    l.lobbySeconds = static_cast<std::uint16_t>(next());
    l.queueSize = static_cast<std::uint8_t>(next());
    l.watchers = static_cast<std::uint8_t>(next());
    l.rejoinSeconds = static_cast<std::uint16_t>(next());
    c.current = static_cast<int>(next());
    c.playersLeft = static_cast<int>(next());
    c.turnOver = next() != 0;
    c.lostPlayer = next() != 0;
    c.stealsLeft = static_cast<std::int8_t>(next());
    c.turnAgeMs = static_cast<std::uint32_t>(next());
    c.auctionAgeMs = static_cast<std::uint32_t>(next());
    c.bailAgeMs = static_cast<std::uint32_t>(next());
    c.conspiracyAgeMs = static_cast<std::uint32_t>(next());
    c.deals.auction = table.record<AuctionRecord>(col++, "the auction");
    c.deals.conspiracy = table.record<ConspiracyRecord>(col++, "the conspiracy");
    c.deals.conspirator = static_cast<int>(next());
    c.deals.bailPending = next() != 0;
    c.deals.bailer = static_cast<int>(next());
    c.deals.bailJailed = static_cast<int>(next());
    c.deals.counterOffered = next() != 0;
    const std::vector<std::uint8_t> counter = table.blob(col++);
    // A counter-offer blob of any length other than the offer's refuses the checkpoint.
    if (counter.size() != c.deals.counterOffer.size())
        throw StoreError(file_.string() + ": the counter-offer holds " + std::to_string(counter.size()) + " bytes");
    std::memcpy(c.deals.counterOffer.data(), counter.data(), counter.size());
    const std::optional<Mt19937> generator = Mt19937::fromStateText(table.text(col++));
    // Generator state text that cannot be parsed refuses the checkpoint.
    if (!generator) throw StoreError(file_.string() + ": the checkpoint's generator state cannot be read");
    c.generator = *generator;
    saved.progress.startedAtMs = next();
    saved.progress.turns = static_cast<std::uint32_t>(next());

    Statement seats(*this,
                    "SELECT seat, record, action_flags, actions_left, turns_timed_out, left_game, "
                    "rejoin_token FROM checkpoint_seat ORDER BY seat");
    while (seats.step()) {
        // Seats must read 0, 1, 2 in order, because the vector index is the seat; a gap, or a
        // first seat other than 0, throws.
        if (seats.integer(0) != static_cast<std::int64_t>(c.seats.size()))
            throw StoreError(file_.string() + ": the checkpoint's seats are not numbered 0, 1, 2, ...");
        SeatCheckpoint s;
        s.record = seats.record<PlayerRecord>(1, "a seat's record");
        s.actionFlags = static_cast<std::uint8_t>(seats.integer(2));
        s.actionsLeft = static_cast<std::uint8_t>(seats.integer(3));
        s.turnsTimedOut = static_cast<std::uint8_t>(seats.integer(4));
        s.leftGame = seats.integer(5) != 0;
        // A NULL token leaves the seat without one.
        if (!seats.isNull(6)) s.rejoinToken = seats.blob(6);
        c.seats.push_back(std::move(s));
    }
    // Player indices are not checked here; Server::restore checks them with fits.
    return saved;
}

void GameStore::clearCheckpoint() {
    Transaction t(*this, &GameStore::exec);
    exec("DELETE FROM checkpoint_seat");
    exec("DELETE FROM checkpoint");
    t.commit();
}

std::int64_t GameStore::recordGame(const FinishedGame& g) {
    // The game row and its players commit together, or none of them do.
    Transaction t(*this, &GameStore::exec);
    Statement game(*this,
                   "INSERT INTO game (started_at_ms, ended_at_ms, duration_ms, turns, ending, winner, "
                   "winner_seat, rules, config, table_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // duration_ms is the end minus the start: 120000 for a game begun at 1000 and ended at 121000.
    game.bind(g.progress.startedAtMs)
        .bind(g.endedAtMs)
        .bind(g.endedAtMs - g.progress.startedAtMs)
        .bind(g.progress.turns)
        .bind(g.ending);
    // A game without a winner stores NULL in both the winner and winner_seat columns.
    if (g.winnerSeat < 0)
        game.bindNull().bindNull();
    else
        game.bind(g.winner).bind(g.winnerSeat);
    game.bind(bytesOf(g.rules)).bind(g.config);
    // An empty table name, as for a server's single table, is stored as NULL and reads back empty.
    if (g.table.empty())
        game.bindNull();
    else
        game.bind(g.table);
    game.run();
    // The new game's rowid links its players, and it is read before any other insert runs on this
    // connection.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    for (const FinishedPlayer& p : g.players) {
        Statement player(*this, "INSERT INTO game_player VALUES (?, ?, ?, ?, ?)");
        player.bind(id).bind(p.seat).bind(p.name).bind(finishName(p.finish)).bind(bytesOf(p.record)).run();
    }
    t.commit();
    return id;
}

// A limit of -1 binds nothing, which matches a clause without a placeholder.
std::vector<FinishedGame> GameStore::finishedGames() { return gamesWhere("ORDER BY id", -1); }

// Newest first, at most limit games.
std::vector<FinishedGame> GameStore::recentGames(int limit) { return gamesWhere("ORDER BY id DESC LIMIT ?", limit); }

// order is pasted into the SQL text, so only the fixed clauses of the two callers above are
// passed.
std::vector<FinishedGame> GameStore::gamesWhere(const char* order, std::int64_t limit) {
    std::vector<FinishedGame> games;
    const std::string sql =
        std::string(
            "SELECT id, started_at_ms, ended_at_ms, turns, ending, winner, winner_seat, rules, config, "
            "table_name FROM game ") +
        order;
    Statement game(*this, sql.c_str());
    // Only the clause with a placeholder is given a limit.
    if (limit >= 0) game.bind(limit);
    while (game.step()) {
        FinishedGame g;
        g.progress.startedAtMs = game.integer(1);
        g.endedAtMs = game.integer(2);
        g.progress.turns = static_cast<std::uint32_t>(game.integer(3));
        g.ending = game.text(4);
        g.winner = game.text(5);
        // A NULL winner_seat reads as -1, the value recordGame stored as NULL.
        g.winnerSeat = game.isNull(6) ? -1 : static_cast<int>(game.integer(6));
        g.rules = game.record<Rules>(7, "a game's rules");
        g.config = game.text(8);
        g.table = game.text(9);
        // A second statement runs for each game while the outer one is still stepping; players
        // come back in the order they were inserted.
        Statement player(*this, "SELECT seat, name, finish, record FROM game_player WHERE game_id = ? ORDER BY rowid");
        player.bind(game.integer(0));
        while (player.step()) {
            FinishedPlayer p;
            p.seat = static_cast<int>(player.integer(0));
            p.name = player.text(1);
            p.finish = finishOf(player.text(2));
            p.record = player.record<PlayerRecord>(3, "a player's record");
            g.players.push_back(std::move(p));
        }
        games.push_back(std::move(g));
    }
    return games;
}

std::vector<NameRecord> GameStore::nameRecords() {
    // The inner query makes one row per game and name, with won set to 1 when any of that name's
    // rows in the game won. The outer query counts those games, sums the wins and averages the
    // games' turns, ordering by wins, then games, then name. A name that left and came back to win
    // counts as 1 game and 1 win.
    std::vector<NameRecord> records;
    // A name counts once per game, however often it sat there (a player who
    // left and came back under the same name).
    Statement st(*this,
                 "SELECT name, count(*), sum(won), avg(turns) FROM ("
                 "  SELECT p.name AS name, max(p.finish = 'won') AS won, g.turns AS turns"
                 "  FROM game_player p JOIN game g ON g.id = p.game_id GROUP BY p.game_id, p.name) "
                 "GROUP BY name ORDER BY sum(won) DESC, count(*) DESC, name");
    while (st.step()) {
        NameRecord r;
        r.name = st.text(0);
        r.games = static_cast<int>(st.integer(1));
        r.wins = static_cast<int>(st.integer(2));
        // avg gives a real, read as a double through the raw handle because Statement has no
        // reader for one.
        r.meanTurns = sqlite3_column_double(st.raw(), 3);
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace tolvane::server
