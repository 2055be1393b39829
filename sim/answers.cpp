// The rating, head-to-head and variant tables of a study, gathered from its
// rows, printed and as JSON.
#include "answers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text.h"

namespace tolvane::sim {

namespace {

// Log strengths printed on the Elo scale: 400 points for ten times the odds.
constexpr double kEloPerLog = 400 / 2.302585092994046;
// The two-sided 95% normal quantile: an interval is the centre plus or minus kZ95 standard errors,
// both then scaled by kEloPerLog.
constexpr double kZ95 = 1.959963984540054;

// Rounds to whole points with an explicit sign; infinities print as "-inf" or "+inf" and NaN as
// "n/a". A small negative such as -0.4 rounds to "-0", which is printed as "+0" so that zero never
// shows a minus.
std::string signedPoints(double v) {
    if (std::isinf(v)) return v < 0 ? "-inf" : "+inf";
    if (std::isnan(v)) return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.0f", v);
    return std::string(buf) == "-0" ? "+0" : buf;
}

}  // namespace

// Values of 1 or more print as "1", and values below 1e-300 (0 included) print as "<1e-300". From
// 0.001 upwards four decimals are used, so 0.01234 prints "0.0123"; below that, scientific with
// one decimal, so 3.14e-7 prints "3.1e-07".
std::string pText(double p) {
    char buf[32];
    if (p >= 1) return "1";
    if (p < 1e-300) return "<1e-300";
    if (p >= 0.001)
        std::snprintf(buf, sizeof buf, "%.4f", p);
    else
        std::snprintf(buf, sizeof buf, "%.1e", p);
    return buf;
}

// emplace offers the current map size as the index. A new name therefore gets the next dense index
// (0, 1, 2, ... in order of first appearance), and a known name keeps its index. fitLuce relies on
// this, taking names_.size() as its player count.
int Tally::index(const std::string& name) {
    const auto [it, added] = names_.emplace(name, static_cast<int>(names_.size()));
    return it->second;
}

void Tally::add(const GameRow& row) {
    summary_.add(row);
    // Stalled and winnerless rows reach the summary only. They add nothing to ratings, pairs or
    // seat wins, and their characters get no index here.
    if (row.ending == Ending::Stalled || row.winnerSeat < 0) return;
    RatedGame game;
    for (const std::string& name : row.seats) game.players.push_back(index(name));
    // winnerSeat must be a valid seat of row.seats; the winner is stored as that seat's name
    // index.
    game.winner = game.players[static_cast<std::size_t>(row.winnerSeat)];
    // Seat wins are keyed by table size. Resizing to the seat count is a no-op after the first
    // game of that size and zero-fills the first time.
    auto& bySeat = seatWins_[row.seats.size()];
    bySeat.resize(row.seats.size());
    ++bySeat[static_cast<std::size_t>(row.winnerSeat)];
    // Each unordered pair of seats is visited once. The key is (lower index, higher index), so A
    // against B and B against A share one entry. For indices 3 and 1 the key is {1,3}, and a win
    // by 3 counts in highWins. A game won by a third player counts in together only.
    for (std::size_t a = 0; a < game.players.size(); ++a)
        for (std::size_t b = a + 1; b < game.players.size(); ++b) {
            const int x = std::min(game.players[a], game.players[b]);
            const int y = std::max(game.players[a], game.players[b]);
            Counts& c = pairs_[{x, y}];
            ++c.together;
            if (game.winner == x) ++c.lowWins;
            if (game.winner == y) ++c.highWins;
        }
    games_.push_back(std::move(game));
}

// Fits once over every rated game and then follows the summary's character list. A character seen
// only in stalled or winnerless games has no index, so it keeps strength 0 and error 0.
std::vector<Tally::RatingRow> Tally::rating() const {
    const Rating fit = fitLuce(games_, static_cast<int>(names_.size()));
    std::vector<RatingRow> out;
    for (const CharacterSummary& c : summary_.characters()) {
        RatingRow row{c.name, c.games, c.wins};
        const auto it = names_.find(c.name);
        if (it != names_.end()) {
            row.strength = fit.strength[static_cast<std::size_t>(it->second)];
            row.error = fit.error[static_cast<std::size_t>(it->second)];
        }
        out.push_back(row);
    }
    return out;
}

// Either name unknown, or the two never seated together, gives zero counts and p = 1. lowFirst
// maps the stored low/high wins back to the caller's order. The sign test uses only games one of
// the two won. adjusted equals p until headToHead overwrites it.
Tally::Pair Tally::pair(const std::string& first, const std::string& second) const {
    Pair out{first, second};
    const auto a = names_.find(first);
    const auto b = names_.find(second);
    if (a == names_.end() || b == names_.end()) return out;
    const bool lowFirst = a->second < b->second;
    const auto it = pairs_.find({std::min(a->second, b->second), std::max(a->second, b->second)});
    if (it == pairs_.end()) return out;
    out.together = it->second.together;
    out.firstWins = lowFirst ? it->second.lowWins : it->second.highWins;
    out.secondWins = lowFirst ? it->second.highWins : it->second.lowWins;
    out.p = signTestP(out.firstWins, out.firstWins + out.secondWins);
    out.adjusted = out.p;
    return out;
}

// names_ is ordered, so pairs come out in name order with a before b, each once. Pairs that never
// shared a table are left out, so Holm adjusts only over pairs with games. holmAdjust's output is
// indexed like its input.
std::vector<Tally::Pair> Tally::headToHead() const {
    std::vector<Pair> out;
    for (auto a = names_.begin(); a != names_.end(); ++a)
        for (auto b = std::next(a); b != names_.end(); ++b) {
            Pair p = pair(a->first, b->first);
            if (p.together > 0) out.push_back(std::move(p));
        }
    std::vector<double> ps;
    for (const Pair& p : out) ps.push_back(p.p);
    const std::vector<double> adjusted = holmAdjust(ps);
    for (std::size_t i = 0; i < out.size(); ++i) out[i].adjusted = adjusted[i];
    return out;
}

// Zero when there are no discordant games. For firstOnly 9 and secondOnly 1: (9 - 1) / sqrt(10) ≈
// 2.53.
double VariantPair::z() const {
    const double n = static_cast<double>(firstOnly + secondOnly);
    return n > 0 ? (static_cast<double>(firstOnly) - static_cast<double>(secondOnly)) / std::sqrt(n) : 0.0;
}

// Builds one row per character per unordered variant pair, in character order and then a < b. For
// example, 2 characters and 3 variants give 2 × 3 = 6 rows. add and table keep this order.
VariantComparison::VariantComparison(std::size_t variants, std::vector<std::string> characters)
    : variants_(variants), characters_(std::move(characters)) {
    for (const std::string& c : characters_)
        for (std::size_t a = 0; a < variants_; ++a)
            for (std::size_t b = a + 1; b < variants_; ++b) pairs_.push_back(VariantPair{c, a, b});
}

// rows is indexed by variant and must hold at least variants_ rows. A pair counts a game only if
// it ended with a winner under both variants and the character sits in the first variant's row.
// Only the discordant games, won under exactly one variant, feed the test.
void VariantComparison::add(const std::vector<GameRow>& rows) {
    const auto won = [](const GameRow& row, const std::string& name) {
        return row.winnerSeat >= 0 && row.seats[static_cast<std::size_t>(row.winnerSeat)] == name;
    };
    const auto ended = [](const GameRow& row) { return row.ending != Ending::Stalled && row.winnerSeat >= 0; };
    for (VariantPair& p : pairs_) {
        const GameRow& a = rows[p.first];
        const GameRow& b = rows[p.second];
        if (!ended(a) || !ended(b)) continue;
        if (std::find(a.seats.begin(), a.seats.end(), p.character) == a.seats.end()) continue;
        ++p.matched;
        const bool wa = won(a, p.character);
        const bool wb = won(b, p.character);
        if (wa && !wb) ++p.firstOnly;
        if (wb && !wa) ++p.secondOnly;
    }
}

// Works on a copy, so table can be called again after more games. p is the sign test on the
// discordant counts, which is McNemar's exact test, and Holm adjusts over every row.
std::vector<VariantPair> VariantComparison::table() const {
    std::vector<VariantPair> out = pairs_;
    std::vector<double> ps;
    for (VariantPair& p : out) {
        p.p = signTestP(p.firstOnly, p.firstOnly + p.secondOnly);
        ps.push_back(p.p);
    }
    const std::vector<double> adjusted = holmAdjust(ps);
    for (std::size_t i = 0; i < out.size(); ++i) out[i].adjusted = adjusted[i];
    return out;
}

// Scales log strength to points: strength 0.5 × 173.7 ≈ 86.9, printed "+87". The interval is
// centre ± 1.96 × error, scaled the same way. An infinite or NaN error makes it "n/a".
std::string ratingText(const std::vector<Tally::RatingRow>& rating) {
    std::string out = "rating: Luce model of who wins a table, log strength on the Elo scale (mean 0), 95% interval\n";
    char line[256];
    std::snprintf(line, sizeof line, "%-19s %8s %8s %8s %17s\n", "character", "games", "wins", "rating",
                  "95% interval");
    out += line;
    for (const Tally::RatingRow& r : rating) {
        const double centre = kEloPerLog * r.strength;
        const double half = kEloPerLog * kZ95 * r.error;
        const std::string interval = std::isfinite(half)
                                         ? "[" + signedPoints(centre - half) + ", " + signedPoints(centre + half) + "]"
                                         : std::string("n/a");
        std::snprintf(line, sizeof line, "%-19s %8llu %8llu %8s %17s\n", printableText(r.name).c_str(),
                      static_cast<unsigned long long>(r.games), static_cast<unsigned long long>(r.wins),
                      signedPoints(centre).c_str(), interval.c_str());
        out += line;
    }
    return out;
}

// One block per table size, in ascending order. games is the sum of the seat wins, i.e. the ended
// games at that size, and the fair share is 100/seats, e.g. 25.00% at 4 seats. Seats print from 1,
// and each Wilson interval is on that seat's wins out of games.
std::string seatText(const Tally& tally) {
    std::string out;
    char line[256];
    for (const auto& [seats, wins] : tally.seatWins()) {
        std::uint64_t games = 0;
        for (std::uint64_t w : wins) games += w;
        std::snprintf(line, sizeof line, "wins by seat, %zu seats (fair share %.2f%%)\n%-6s %8s %8s %9s %19s\n", seats,
                      100.0 / static_cast<double>(seats), "seat", "games", "wins", "win rate", "95% interval");
        out += line;
        for (std::size_t s = 0; s < wins.size(); ++s) {
            const Interval i = wilsonInterval(wins[s], games);
            char interval[64];
            std::snprintf(interval, sizeof interval, "[%.2f%%, %.2f%%]", 100 * i.low, 100 * i.high);
            std::snprintf(line, sizeof line, "%-6zu %8llu %8llu %8.2f%% %19s\n", s + 1,
                          static_cast<unsigned long long>(games), static_cast<unsigned long long>(wins[s]),
                          games ? 100.0 * static_cast<double>(wins[s]) / static_cast<double>(games) : 0.0, interval);
            out += line;
        }
    }
    return out;
}

// The header states how many pairs the Holm adjustment covered, singular or plural.
std::string headToHeadText(const std::vector<Tally::Pair>& pairs) {
    std::string out = "head to head: games played together and won by each; exact sign test, Holm-adjusted over " +
                      std::to_string(pairs.size()) + (pairs.size() == 1 ? " pair\n" : " pairs\n");
    char line[256];
    std::snprintf(line, sizeof line, "%-19s %-19s %8s %8s %8s %9s %9s\n", "first", "second", "together", "first",
                  "second", "p", "Holm p");
    out += line;
    for (const Tally::Pair& p : pairs) {
        std::snprintf(line, sizeof line, "%-19s %-19s %8llu %8llu %8llu %9s %9s\n", printableText(p.first).c_str(),
                      printableText(p.second).c_str(), static_cast<unsigned long long>(p.together),
                      static_cast<unsigned long long>(p.firstWins), static_cast<unsigned long long>(p.secondWins),
                      pText(p.p).c_str(), pText(p.adjusted).c_str());
        out += line;
    }
    return out;
}

// Variant indices print from 1, and the labels are listed after the table with the same numbering,
// so the a and b columns can be read against them.
std::string variantText(const std::vector<VariantPair>& pairs, const std::vector<std::string>& labels) {
    std::string out =
        "variants on the same seeds: games won under one and not the other; McNemar's exact test, "
        "Holm-adjusted over " +
        std::to_string(pairs.size()) + (pairs.size() == 1 ? " row\n" : " rows\n");
    char line[512];
    std::snprintf(line, sizeof line, "%-19s %-4s %-4s %8s %8s %8s %6s %9s %9s\n", "character", "a", "b", "games",
                  "a only", "b only", "z", "p", "Holm p");
    out += line;
    for (const VariantPair& p : pairs) {
        std::snprintf(line, sizeof line, "%-19s %-4zu %-4zu %8llu %8llu %8llu %6.2f %9s %9s\n",
                      printableText(p.character).c_str(), p.first + 1, p.second + 1,
                      static_cast<unsigned long long>(p.matched), static_cast<unsigned long long>(p.firstOnly),
                      static_cast<unsigned long long>(p.secondOnly), p.z(), pText(p.p).c_str(),
                      pText(p.adjusted).c_str());
        out += line;
    }
    for (std::size_t v = 0; v < labels.size(); ++v) out += "  " + std::to_string(v + 1) + ": " + labels[v] + "\n";
    return out;
}

// JSON has no infinity or NaN, so a non-finite rating or bound becomes null. Each rating row is
// looked up by name in the summary it was built from, which gives the win rate, interval and mean
// turns.
nlohmann::json tallyJson(const Tally& tally) {
    nlohmann::json j;
    const Summary& s = tally.summary();
    j["ended"] = s.ended();
    j["stalled"] = s.stalled();
    const auto number = [](double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); };
    nlohmann::json characters = nlohmann::json::array();
    for (const Tally::RatingRow& r : tally.rating()) {
        const auto it = std::find_if(s.characters().begin(), s.characters().end(),
                                     [&](const CharacterSummary& c) { return c.name == r.name; });
        const Interval i = it->interval();
        characters.push_back({{"name", r.name},
                              {"games", r.games},
                              {"wins", r.wins},
                              {"win_rate", it->winRate()},
                              {"interval", {i.low, i.high}},
                              {"mean_turns", it->meanTurns()},
                              {"rating", number(kEloPerLog * r.strength)},
                              {"rating_interval",
                               {number(kEloPerLog * (r.strength - kZ95 * r.error)),
                                number(kEloPerLog * (r.strength + kZ95 * r.error))}}});
    }
    j["characters"] = std::move(characters);
    nlohmann::json pairs = nlohmann::json::array();
    for (const Tally::Pair& p : tally.headToHead())
        pairs.push_back({{"first", p.first},
                         {"second", p.second},
                         {"together", p.together},
                         {"first_wins", p.firstWins},
                         {"second_wins", p.secondWins},
                         {"p", p.p},
                         {"holm_p", p.adjusted}});
    j["head_to_head"] = std::move(pairs);
    nlohmann::json seats = nlohmann::json::object();
    // Table sizes become string keys because JSON object keys are strings.
    for (const auto& [count, wins] : tally.seatWins()) seats[std::to_string(count)] = wins;
    j["wins_by_seat"] = std::move(seats);
    return j;
}

// Variant indices are 1-based here too, matching the printed table and its labels.
nlohmann::json variantJson(const std::vector<VariantPair>& pairs) {
    nlohmann::json out = nlohmann::json::array();
    for (const VariantPair& p : pairs)
        out.push_back({{"character", p.character},
                       {"a", p.first + 1},
                       {"b", p.second + 1},
                       {"games", p.matched},
                       {"a_only", p.firstOnly},
                       {"b_only", p.secondOnly},
                       {"z", p.z()},
                       {"p", p.p},
                       {"holm_p", p.adjusted}});
    return out;
}

}  // namespace tolvane::sim
