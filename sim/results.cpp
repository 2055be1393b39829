// CSV rows of games, reading them back, joining shard files, and the
// per-character summary with its Wilson intervals.
#include "results.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <map>

#include "protocol.h"
#include "text.h"

namespace tolvane::sim {

namespace {

// The count columns after the seats, and the fields they hold.
struct CountColumn {
    std::string_view name;
    std::uint32_t GameCounts::*field;
};
// This order fixes the count columns for the header, the writer and the parser alike; adding an
// entry changes columnCount and the header text.
constexpr CountColumn kCountColumns[] = {
    {"builds", &GameCounts::builds},
    {"buys", &GameCounts::buys},
    {"trades", &GameCounts::trades},
    {"peeks", &GameCounts::peeks},
    {"auctions_opened", &GameCounts::auctionsOpened},
    {"auctions_sold", &GameCounts::auctionsSold},
    {"thefts_tried", &GameCounts::theftsTried},
    {"thefts_succeeded", &GameCounts::theftsSucceeded},
    {"thefts_caught", &GameCounts::theftsCaught},
    {"bail_offers", &GameCounts::bailOffers},
    {"bails", &GameCounts::bails},
    {"conspiracies_opened", &GameCounts::conspiraciesOpened},
    {"conspiracies_carried_out", &GameCounts::conspiraciesCarriedOut},
};
constexpr std::size_t kCountColumnCount = std::size(kCountColumns);

constexpr std::size_t kLeadingColumns = 8;  // game .. game_ms

// Eight leading columns, then per seat a name and three moods, then the counts: four seats give 8
// + 16 + 13 = 37.
std::size_t columnCount(int seats) { return kLeadingColumns + static_cast<std::size_t>(seats) * 4 + kCountColumnCount; }

template <typename T>
void appendNumber(std::string& out, T value) {
    char buf[32];
    // to_chars ignores the locale, so the same value always gives the same bytes; 32 characters
    // cover any 64-bit integer.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

void appendMood(std::string& out, float value) {
    char buf[32];
    // Fixed notation with four decimals, so 0.5 is written as 0.5000.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    out.append(buf, end);
}

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line end.
void appendField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char ch : text) {
        // Each quote inside the field is doubled, so a"b becomes "a""b".
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
}

// Splits one line into fields, quotes undone; nothing when a quote is left open.
std::optional<std::vector<std::string>> splitFields(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // The list starts with one empty field, so an empty line gives one empty field and a trailing
    // comma adds a last empty one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted) {
            if (ch != '"') {
                fields.back() += ch;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                // Any characters after the closing quote are appended to the same field unquoted.
                quoted = false;
            }
        } else if (ch == ',') {
            fields.emplace_back();
        } else if (ch == '"' && fields.back().empty()) {
            quoted = true;
        } else {
            fields.back() += ch;
        }
    }
    if (quoted) return std::nullopt;
    return fields;
}

template <typename T>
bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The whole text must be consumed, so "12x" and "" are rejected, as is a value out of range
    // for T.
    return ec == std::errc() && ptr == end;
}

std::optional<Ending> endingFrom(std::string_view text) {
    for (Ending e : {Ending::Palace, Ending::PlayersLeft, Ending::Stalled})
        if (endingName(e) == text) return e;
    return std::nullopt;
}

}  // namespace

std::string_view endingName(Ending ending) {
    switch (ending) {
        case Ending::Palace:
            return "palace";
        case Ending::PlayersLeft:
            return "players_left";
        case Ending::Stalled:
            return "stalled";
    }
    // Reached only by a value outside the three named endings.
    return "stalled";
}

std::string csvHeader(int seats) {
    std::string out = "game,seed,ending,winner,winner_seat,turns,steps,game_ms";
    for (int s = 1; s <= seats; ++s) out += ",seat_" + std::to_string(s);
    for (const CountColumn& c : kCountColumns) {
        out += ',';
        out += c.name;
    }
    for (int s = 1; s <= seats; ++s)
        for (char axis : {'p', 'a', 'd'}) out += ",mood_" + std::string(1, axis) + "_" + std::to_string(s);
    out += '\n';
    return out;
}

std::string csvRow(const GameRow& row) {
    std::string out;
    out.reserve(256);
    appendNumber(out, row.game);
    out += ',';
    appendNumber(out, row.seed);
    out += ',';
    out += endingName(row.ending);
    out += ',';
    // Winner and winner_seat stay empty unless winnerSeat indexes a seat; the seat is written
    // counting from 1.
    const bool won = row.winnerSeat >= 0 && static_cast<std::size_t>(row.winnerSeat) < row.seats.size();
    if (won) appendField(out, row.seats[static_cast<std::size_t>(row.winnerSeat)]);
    out += ',';
    if (won) appendNumber(out, row.winnerSeat + 1);
    out += ',';
    appendNumber(out, row.turns);
    out += ',';
    appendNumber(out, row.steps);
    out += ',';
    appendNumber(out, row.gameMs);
    for (const std::string& name : row.seats) {
        out += ',';
        appendField(out, name);
    }
    for (const CountColumn& c : kCountColumns) {
        out += ',';
        appendNumber(out, row.counts.*c.field);
    }
    // The row matches csvHeader(seats.size()) only when moods has exactly one entry per seat.
    for (const bot::PadPoint& mood : row.moods) {
        for (float v : {mood.p, mood.a, mood.d}) {
            out += ',';
            appendMood(out, v);
        }
    }
    out += '\n';
    return out;
}

std::optional<GameRow> parseCsvRow(std::string_view line, int seats) {
    const auto fields = splitFields(line);
    // The column count is checked first, so every later index into f is in range.
    if (seats < 1 || !fields || fields->size() != columnCount(seats)) return std::nullopt;
    const std::vector<std::string>& f = *fields;
    GameRow row;
    const auto ending = endingFrom(f[2]);
    if (!ending || !parseNumber(f[0], row.game) || !parseNumber(f[1], row.seed) || !parseNumber(f[5], row.turns) ||
        !parseNumber(f[6], row.steps) || !parseNumber(f[7], row.gameMs))
        return std::nullopt;
    row.ending = *ending;
    const auto n = static_cast<std::size_t>(seats);
    row.seats.assign(f.begin() + kLeadingColumns, f.begin() + static_cast<std::ptrdiff_t>(kLeadingColumns + n));
    // A winner needs both fields: a seat from 1 to seats whose name matches column 3; for example
    // "3" with the name of seats[2] gives winnerSeat 2.
    if (!f[4].empty()) {
        int seat = 0;
        if (!parseNumber(f[4], seat) || seat < 1 || seat > seats ||
            row.seats[static_cast<std::size_t>(seat - 1)] != f[3])
            return std::nullopt;
        row.winnerSeat = seat - 1;
    } else if (!f[3].empty()) {
        return std::nullopt;
    }
    // Counts follow the seat names and moods follow the counts; with two seats the counts take
    // columns 10 to 22 and the moods 23 to 28, which makes 29 columns.
    std::size_t at = kLeadingColumns + n;
    for (const CountColumn& c : kCountColumns)
        if (!parseNumber(f[at++], row.counts.*c.field)) return std::nullopt;
    row.moods.resize(n);
    for (bot::PadPoint& mood : row.moods)
        for (float* v : {&mood.p, &mood.a, &mood.d})
            if (!parseNumber(f[at++], *v)) return std::nullopt;
    return row;
}

std::optional<int> seatsOfHeader(std::string_view line) {
    const auto fields = splitFields(line);
    if (!fields) return std::nullopt;
    // The field count narrows the candidate seat counts, and only an exact match with the written
    // header, line end aside, is accepted.
    for (int seats = 1; seats <= kMaxPlayers; ++seats) {
        if (fields->size() != columnCount(seats)) continue;
        std::string_view header = line;
        while (!header.empty() && (header.back() == '\n' || header.back() == '\r')) header.remove_suffix(1);
        std::string expected = csvHeader(seats);
        expected.pop_back();
        if (header == expected) return seats;
    }
    return std::nullopt;
}

std::optional<RowFile> readRowFile(std::istream& in, std::string& error) {
    RowFile file;
    std::string line;
    if (!std::getline(in, line)) {
        error = "empty file, no header";
        return std::nullopt;
    }
    const auto seats = seatsOfHeader(line);
    if (!seats) {
        error = "the first line is not a header of game rows";
        return std::nullopt;
    }
    file.seats = *seats;
    file.header = line + '\n';
    // Line numbers count the header as 1, and blank lines are skipped but still counted, so an
    // error names the line in the file.
    for (std::size_t number = 2; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        auto row = parseCsvRow(line, file.seats);
        if (!row) {
            error = "line " + std::to_string(number) + " is not a game row";
            return std::nullopt;
        }
        file.rows.push_back(std::move(*row));
        // Each row's text is kept as it was read, so a merge writes the same bytes back out.
        file.lines.push_back(line + '\n');
    }
    return file;
}

std::optional<RowFile> mergeRowFiles(std::vector<RowFile> files, std::string& error) {
    if (files.empty()) {
        error = "no files to merge";
        return std::nullopt;
    }
    RowFile merged;
    merged.seats = files.front().seats;
    merged.header = files.front().header;
    // Keying by game number sorts the merged rows by game and rejects a second row for the same
    // game, even an identical one.
    std::map<std::uint64_t, std::pair<GameRow, std::string>> byGame;
    for (RowFile& f : files) {
        if (f.header != merged.header) {
            error = "the files have different headers";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < f.rows.size(); ++i) {
            const std::uint64_t game = f.rows[i].game;
            if (!byGame.emplace(game, std::pair{std::move(f.rows[i]), std::move(f.lines[i])}).second) {
                error = "game " + std::to_string(game) + " is in more than one file";
                return std::nullopt;
            }
        }
    }
    for (auto& [game, entry] : byGame) {
        merged.rows.push_back(std::move(entry.first));
        merged.lines.push_back(std::move(entry.second));
    }
    return merged;
}

Interval wilsonInterval(std::uint64_t successes, std::uint64_t trials) {
    // With no trials nothing is known, so the interval is the whole range [0, 1].
    if (trials == 0) return {0.0, 1.0};
    constexpr double z = 1.959963984540054;  // the normal quantile of 0.975
    const double n = static_cast<double>(trials);
    const double p = static_cast<double>(successes) / n;
    const double z2 = z * z;
    // For 5 wins in 10 games, p = 0.5, the centre stays at 0.5 and the half-width is about 0.263,
    // which gives [0.237, 0.763].
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    // The clamp keeps rounding from pushing a bound outside [0, 1].
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

CharacterSummary& Summary::of(const std::string& name) {
    // A binary search keeps characters_ sorted by name, and a new name is inserted at its place
    // with zero counts.
    auto it = std::lower_bound(characters_.begin(), characters_.end(), name,
                               [](const CharacterSummary& c, const std::string& n) { return c.name < n; });
    if (it == characters_.end() || it->name != name) it = characters_.insert(it, CharacterSummary{name});
    return *it;
}

void Summary::add(const GameRow& row) {
    // A row with no winner seat counts as stalled whatever its ending, and it adds nothing to any
    // character.
    if (row.ending == Ending::Stalled || row.winnerSeat < 0) {
        ++stalled_;
        return;
    }
    ++ended_;
    // A character seated twice gets both seats counted: its games rise by two and the game's turns
    // are added twice.
    for (std::size_t s = 0; s < row.seats.size(); ++s) {
        CharacterSummary& c = of(row.seats[s]);
        ++c.games;
        c.turns += row.turns;
        if (static_cast<int>(s) == row.winnerSeat) ++c.wins;
    }
}

std::string Summary::text() const {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%llu games ended, %llu stalled (not counted below)\n",
                  static_cast<unsigned long long>(ended_), static_cast<unsigned long long>(stalled_));
    out += line;
    std::snprintf(line, sizeof line, "%-19s %8s %8s %9s %19s %11s\n", "character", "games", "wins", "win rate",
                  "95% interval", "mean turns");
    out += line;
    for (const CharacterSummary& c : characters_) {
        const Interval i = c.interval();
        char interval[64];
        // Bounds are shown as percentages with two decimals.
        std::snprintf(interval, sizeof interval, "[%.2f%%, %.2f%%]", 100 * i.low, 100 * i.high);
        // %-19s pads short names but does not cut long ones, which widen their row.
        std::snprintf(line, sizeof line, "%-19s %8llu %8llu %8.2f%% %19s %11.2f\n", printableText(c.name).c_str(),
                      static_cast<unsigned long long>(c.games), static_cast<unsigned long long>(c.wins),
                      100 * c.winRate(), interval, c.meanTurns());
        out += line;
    }
    return out;
}

}  // namespace tolvane::sim
