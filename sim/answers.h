// What a study's rows answer, gathered game by game: the rating of every
// character, the head-to-head table of pairs of characters, and the
// comparison of variants played on the same seeds. Each as a printed table
// and as JSON.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "results.h"
#include "statistics.h"

namespace tolvane::sim {

// The games of one study (or one variant of it), as far as the answers need.
class Tally {
public:
    void add(const GameRow& row);

    const Summary& summary() const { return summary_; }

    struct RatingRow {
        std::string name;
        std::uint64_t games = 0;
        std::uint64_t wins = 0;
        double strength = 0;  // log strength, mean 0 over the finite ones
        double error = 0;     // its standard error
    };
    // In name order.
    std::vector<RatingRow> rating() const;

    // Two characters in the games they played together: the exact sign test
    // on the games one of them won (paired: both sat at the same table), and
    // its p-value Holm-adjusted over every pair of the table.
    struct Pair {
        std::string first, second;  // in name order
        std::uint64_t together = 0;
        std::uint64_t firstWins = 0;
        std::uint64_t secondWins = 0;
        double p = 1;
        double adjusted = 1;
    };
    std::vector<Pair> headToHead() const;
    // The pair's counts (first and second as given, in either order).
    Pair pair(const std::string& first, const std::string& second) const;

    // Ended games won from each seat (the first seat moves first), by the
    // number of seats at the table.
    const std::map<std::size_t, std::vector<std::uint64_t>>& seatWins() const { return seatWins_; }

private:
    int index(const std::string& name);

    Summary summary_;
    std::map<std::string, int> names_;
    std::vector<RatedGame> games_;
    struct Counts {
        std::uint64_t together = 0, lowWins = 0, highWins = 0;
    };
    std::map<std::pair<int, int>, Counts> pairs_;  // low index first
    std::map<std::size_t, std::vector<std::uint64_t>> seatWins_;
};

// One character's wins in the same games under two variants: McNemar's exact
// test on the games it won under one variant and not the other.
struct VariantPair {
    std::string character;
    std::size_t first = 0, second = 0;  // variant indices
    std::uint64_t matched = 0;          // games ended under both
    std::uint64_t firstOnly = 0;        // won under first, not under second
    std::uint64_t secondOnly = 0;
    double p = 1;
    double adjusted = 1;  // Holm over every row of the table
    // The normal approximation's statistic, (firstOnly - secondOnly) / sqrt(sum).
    double z() const;
};

class VariantComparison {
public:
    // `characters`: those whose wins are compared (the varied ones, or all).
    VariantComparison(std::size_t variants, std::vector<std::string> characters);
    // The rows of one game under every variant, in variant order.
    void add(const std::vector<GameRow>& rows);
    std::vector<VariantPair> table() const;

private:
    std::size_t variants_;
    std::vector<std::string> characters_;
    std::vector<VariantPair> pairs_;
};

// The printed tables.
std::string ratingText(const std::vector<Tally::RatingRow>& rating);
std::string headToHeadText(const std::vector<Tally::Pair>& pairs);
// Wins by seat with Wilson intervals, against a fair share of 1/seats.
std::string seatText(const Tally& tally);
std::string variantText(const std::vector<VariantPair>& pairs, const std::vector<std::string>& labels);

// As JSON: the summary, rating and head-to-head of a tally; the variant table.
nlohmann::json tallyJson(const Tally& tally);
nlohmann::json variantJson(const std::vector<VariantPair>& pairs);

// A p-value for print: "1", "0.0123", "3.1e-07", "<1e-300".
std::string pText(double p);

}  // namespace tolvane::sim
