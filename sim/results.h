// What a study keeps of each game, as one CSV row, and what it tells of each
// character: games, wins with a 95% Wilson interval, and mean turns. Rows are
// text with documented columns, so that shard files can be joined and any
// tool can read them; numbers are written without locale, so that the same
// games give the same bytes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emotion_types.h"
#include "ending.h"

namespace tolvane::sim {

// What was carried out during a game: the current player's actions by kind,
// as the server carried them out, and how the deals came out.
struct GameCounts {
    std::uint32_t builds = 0;
    std::uint32_t buys = 0;
    std::uint32_t trades = 0;
    std::uint32_t peeks = 0;
    std::uint32_t auctionsOpened = 0;
    std::uint32_t auctionsSold = 0;
    std::uint32_t theftsTried = 0;
    std::uint32_t theftsSucceeded = 0;
    std::uint32_t theftsCaught = 0;
    std::uint32_t bailOffers = 0;
    std::uint32_t bails = 0;  // bail payments that freed the prisoner
    std::uint32_t conspiraciesOpened = 0;
    std::uint32_t conspiraciesCarriedOut = 0;

    bool operator==(const GameCounts&) const = default;
};

struct GameRow {
    std::uint64_t game = 0;  // its number in the run, from 0
    std::uint64_t seed = 0;  // the game's own seed
    Ending ending = Ending::Stalled;
    // Characters by seat; the first seat moves first.
    std::vector<std::string> seats;
    int winnerSeat = -1;  // index into seats; -1 when stalled
    std::uint32_t turns = 0;
    std::uint64_t steps = 0;
    std::uint32_t gameMs = 0;  // game time the game took, lobby included
    GameCounts counts;
    // Each seat's mood (pleasure, arousal, dominance) when the game ended.
    std::vector<bot::PadPoint> moods;

    bool operator==(const GameRow&) const = default;
};

// As the CSV spells it: "palace", "players_left", "stalled".
std::string_view endingName(Ending ending);

// The header line for games of `seats` players, with its line end.
std::string csvHeader(int seats);
// The row of one game, with its line end; moods have four decimals.
std::string csvRow(const GameRow& row);
// Reads back a row written by csvRow for `seats` players (line end optional);
// nothing when the line is not one.
std::optional<GameRow> parseCsvRow(std::string_view line, int seats);
// The number of seats a header line announces; nothing when it is not a
// header csvHeader wrote.
std::optional<int> seatsOfHeader(std::string_view line);

// A file of rows: its header and its rows, in file order.
struct RowFile {
    int seats = 0;
    std::string header;
    std::vector<std::string> lines;  // each row as written, line end included
    std::vector<GameRow> rows;
};
// Reads a CSV file written by the simulator; `error` tells why not.
std::optional<RowFile> readRowFile(std::istream& in, std::string& error);
// Joins files of the same header into one, rows in game order; `error` tells
// why not (different headers, a game in two files).
std::optional<RowFile> mergeRowFiles(std::vector<RowFile> files, std::string& error);

// A proportion's 95% Wilson score interval.
struct Interval {
    double low = 0;
    double high = 0;
};
Interval wilsonInterval(std::uint64_t successes, std::uint64_t trials);

struct CharacterSummary {
    std::string name;
    std::uint64_t games = 0;  // ended games the character played
    std::uint64_t wins = 0;
    std::uint64_t turns = 0;  // turns of those games, added up
    double winRate() const { return games ? static_cast<double>(wins) / static_cast<double>(games) : 0.0; }
    double meanTurns() const { return games ? static_cast<double>(turns) / static_cast<double>(games) : 0.0; }
    Interval interval() const { return wilsonInterval(wins, games); }
};

// Per character, over the games that ended; stalled games are only counted.
class Summary {
public:
    void add(const GameRow& row);
    std::uint64_t ended() const { return ended_; }
    std::uint64_t stalled() const { return stalled_; }
    // In name order.
    const std::vector<CharacterSummary>& characters() const { return characters_; }
    // The table printed at the end of a run.
    std::string text() const;

private:
    CharacterSummary& of(const std::string& name);

    std::uint64_t ended_ = 0;
    std::uint64_t stalled_ = 0;
    std::vector<CharacterSummary> characters_;
};

}  // namespace tolvane::sim
