// The server's state file: an SQLite database holding the checkpoint of the
// game in progress, so a restarted server resumes it, and the record of every
// finished game. A small RAII wrapper over sqlite3: one connection, prepared
// statements, a transaction per write. Every error is a StoreError that names
// the file and carries SQLite's own message.
//
// The schema is versioned with PRAGMA user_version (kSchemaVersion); a new
// file is created at the current version, an empty one (version 0) is brought
// up to it, and a file of a newer version, or one that is not an SQLite
// database, is refused. README.md ("Game records and checkpoints") lists the
// tables and columns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "checkpoint.h"

struct sqlite3;

namespace tolvane::server {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the store keeps of a game beside the table itself.
struct GameProgress {
    std::int64_t startedAtMs = 0;  // wall clock, milliseconds since 1970
    std::uint32_t turns = 0;       // turns begun so far, every player's counted

    bool operator==(const GameProgress&) const = default;
};

struct SavedGame {
    Checkpoint checkpoint;
    GameProgress progress;
};

// How a player's game ended.
enum class Finish : std::uint8_t { Won, Played, Left };

struct FinishedPlayer {
    std::string name;
    int seat = 0;  // slot index when the game ended, or when the player left
    Finish finish = Finish::Played;
    PlayerRecord record;  // as it stood then

    bool operator==(const FinishedPlayer&) const = default;
};

struct FinishedGame {
    GameProgress progress;
    std::int64_t endedAtMs = 0;
    // "palace" (the winner built it), "players_left" (too few stayed to play
    // on) or "abandoned" (the table went back to the lobby without a winner).
    std::string ending;
    int winnerSeat = -1;  // -1: no winner
    std::string winner;
    Rules rules;
    std::string config;  // the configuration in effect, as `--check` prints it
    std::vector<FinishedPlayer> players;
    // The hall's table it was played at; empty for a server's single table.
    std::string table;

    bool operator==(const FinishedGame&) const = default;
};

// What the finished games say of one player name.
struct NameRecord {
    std::string name;
    int games = 0;
    int wins = 0;
    double meanTurns = 0;  // turns of those games, every player's counted

    bool operator==(const NameRecord&) const = default;
};

class GameStore {
public:
    static constexpr int kSchemaVersion = 2;

    // Opens the state file, creating it (and its tables) when it does not
    // exist. Throws StoreError when it cannot be opened or is no state file.
    explicit GameStore(const std::filesystem::path& file);
    ~GameStore();
    GameStore(const GameStore&) = delete;
    GameStore& operator=(const GameStore&) = delete;

    const std::filesystem::path& file() const { return file_; }
    int schemaVersion();

    // Replaces the checkpoint in one transaction: a reader, or a server
    // started after a crash at any moment, finds either the old one or the
    // new one whole.
    void saveCheckpoint(const Checkpoint& checkpoint, const GameProgress& progress);
    // The checkpoint kept, if any. Throws StoreError when it cannot be read
    // back (a field of the wrong size, a generator state that is not one).
    std::optional<SavedGame> loadCheckpoint();
    void clearCheckpoint();

    // Adds a finished game and its players; returns the game's id.
    std::int64_t recordGame(const FinishedGame& game);
    // Every finished game, oldest first.
    std::vector<FinishedGame> finishedGames();
    // The newest `limit` finished games, newest first.
    std::vector<FinishedGame> recentGames(int limit);
    // Games, wins and mean turns of every name that finished a game, most
    // wins first (then most games, then by name).
    std::vector<NameRecord> nameRecords();

    // Test door: called inside the checkpoint's transaction once every row
    // is written and before it commits, so a test can end the process there.
    void TEST_beforeCheckpointCommit(std::function<void()> hook) { beforeCommit_ = std::move(hook); }

private:
    friend class Statement;
    void exec(const char* sql);
    [[noreturn]] void fail(const std::string& what) const;
    void migrate();
    // Finished games in the given ORDER BY (and LIMIT ?, bound to `limit`
    // unless it is negative).
    std::vector<FinishedGame> gamesWhere(const char* order, std::int64_t limit);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::function<void()> beforeCommit_;
};

}  // namespace tolvane::server
