// What the hall shows of itself to the outside (its web page, its JSON and
// its metrics): a copy of the tables, the recent games and the players'
// records, taken on the hall's own loop and handed to whoever serves it.
// Plain values, so a copy may be read on another thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::hall {

struct SeatView {
    std::string name;
    bool bot = false;    // a bot the hall runs itself
    bool away = false;   // the seat is held for a player whose connection dropped
    int cash = 0;
    int buildings = 0;   // every building, Walls and Palace included
    bool palace = false;
};

struct TableView {
    std::string name;
    std::string templateName;
    std::string rules;   // the rules in short, as in MsgTableInfo
    std::string state;   // "lobby", "playing" or "result"
    int seats = 0;       // the most players the table takes
    int watchers = 0;
    int turn = -1;       // the seat whose turn it is; -1 outside a game
    std::vector<SeatView> players;
};

struct GameView {
    std::string table;
    std::string winner;
    std::vector<std::string> players;
    int turns = 0;
    double seconds = 0;
    std::string endedAt;  // UTC, "2026-12-16 02:03:04"
};

struct PlayerRow {
    std::string name;
    int games = 0;
    int wins = 0;
    double meanTurns = 0;
};

// Counters since the hall started, for /metrics.
struct HallCounters {
    std::uint64_t gamesFinished = 0;
    std::uint64_t framesIn = 0;
    std::uint64_t framesOut = 0;
    std::uint64_t refusedFrames = 0;
    std::uint64_t connections = 0;
    double uptimeSeconds = 0;
};

struct HallView {
    std::vector<TableView> tables;
    std::vector<GameView> recentGames;  // newest first
    std::vector<PlayerRow> players;     // most wins first
    HallCounters counters;
};

}  // namespace tolvane::hall
