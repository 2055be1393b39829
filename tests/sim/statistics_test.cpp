// The answers a study gives, checked on synthetic games whose answer is
// known: equal players are found different no more often than the stated
// rate, a planted difference is found, and the rating's intervals hold the
// true strengths as often as they claim.
#include "statistics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "answers.h"
#include "study.h"

namespace tolvane::sim {
namespace {

// A uniform number in [0, 1) from a splitmix64 state.
double uniform(std::uint64_t& state) { return static_cast<double>(splitMix64(state) >> 11) * 0x1.0p-53; }

// The winner of a table under the Luce model with strengths `w`.
int drawWinner(const std::vector<int>& table, const std::vector<double>& w, std::uint64_t& state) {
    double total = 0;
    for (int p : table) total += w[static_cast<std::size_t>(p)];
    double at = uniform(state) * total;
    for (int p : table) {
        at -= w[static_cast<std::size_t>(p)];
        if (at < 0) return p;
    }
    return table.back();
}

// `games` games of every player in `w` at one table, seats shuffled, as rows.
Tally playTable(const std::vector<double>& w, int games, std::uint64_t& state) {
    Tally tally;
    const std::vector<std::string> names = {"A", "B", "C", "D"};
    for (int g = 0; g < games; ++g) {
        GameRow row;
        row.ending = Ending::Palace;
        std::vector<int> table(w.size());
        for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<int>(i);
        for (std::size_t i = table.size(); i > 1; --i) std::swap(table[i - 1], table[splitMix64(state) % i]);
        const int winner = drawWinner(table, w, state);
        for (std::size_t s = 0; s < table.size(); ++s) {
            row.seats.push_back(names[static_cast<std::size_t>(table[s])]);
            if (table[s] == winner) row.winnerSeat = static_cast<int>(s);
        }
        tally.add(row);
    }
    return tally;
}

TEST(Statistics, SignTestAndHolmOfWorkedExamples) {
    struct Case {
        std::uint64_t k, n;
        double p;
    };
    const std::vector<Case> cases = {
        {0, 10, 2.0 / 1024},
        {10, 10, 2.0 / 1024},
        {2, 10, 2.0 * 56 / 1024},
        {5, 10, 1.0},
        {0, 0, 1.0},
        {3, 4, 0.625},
        // 60 of 100: twice the upper tail, 0.056887 to six places
        {60, 100, 0.0568879},
        {1, 1, 1.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(signTestP(c.k, c.n), c.p, 1e-6) << c.k << " of " << c.n;
    EXPECT_GT(signTestP(5000, 9800), 0.04);  // large n: no overflow
    EXPECT_LT(signTestP(5200, 10000), 1e-4);

    EXPECT_EQ(holmAdjust({}), std::vector<double>{});
    const std::vector<double> adjusted = holmAdjust({0.01, 0.04, 0.03, 0.2});
    const std::vector<double> expected = {0.04, 0.09, 0.09, 0.2};  // monotone: 0.04 x 2 is raised to 0.09
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(adjusted[i], expected[i], 1e-12);
    EXPECT_EQ(holmAdjust({0.5, 0.9}), (std::vector<double>{1.0, 1.0}));
}

TEST(Statistics, EqualPlayersDifferNoMoreOftenThanTheStatedRate) {
    // 400 studies of 300 games of four equal players: the family of six
    // head-to-head tests, Holm-adjusted, finds a difference at 5% in at most
    // about 5% of them.
    std::uint64_t state = 20261216;
    int studiesWithADifference = 0;
    constexpr int kStudies = 400;
    for (int s = 0; s < kStudies; ++s) {
        const Tally tally = playTable({1, 1, 1, 1}, 300, state);
        bool found = false;
        for (const Tally::Pair& p : tally.headToHead()) found = found || p.adjusted < 0.05;
        studiesWithADifference += found;
    }
    EXPECT_LE(studiesWithADifference, kStudies * 0.075);
    EXPECT_GT(studiesWithADifference, 0) << "a test that never rejects tells nothing";
}

TEST(Statistics, APlantedDifferenceIsFoundAndRatedFirst) {
    std::uint64_t state = 7;
    int found = 0;
    constexpr int kStudies = 100;
    for (int s = 0; s < kStudies; ++s) {
        const Tally tally = playTable({2, 1, 1, 1}, 300, state);
        const Tally::Pair ab = tally.pair("A", "B");
        found += ab.firstWins > ab.secondWins && tally.headToHead().front().adjusted < 0.05;
        const std::vector<Tally::RatingRow> rating = tally.rating();
        ASSERT_EQ(rating.size(), 4u);
        EXPECT_EQ(rating[0].name, "A");
        for (std::size_t i = 1; i < rating.size(); ++i) EXPECT_GT(rating[0].strength, rating[i].strength);
    }
    EXPECT_GE(found, 95);
}

TEST(Statistics, LuceIntervalsHoldTheTrueStrengthsAsOftenAsTheyClaim) {
    // Five players with known log strengths (mean 0) at random tables of
    // three: the 95% intervals should hold the truth about 95% of the time.
    const std::vector<double> truth = {0.6, 0.2, 0.0, -0.3, -0.5};
    std::vector<double> w;
    for (double t : truth) w.push_back(std::exp(t));
    std::uint64_t state = 99;
    int held = 0, intervals = 0;
    double meanError = 0;
    constexpr int kStudies = 300;
    for (int s = 0; s < kStudies; ++s) {
        std::vector<RatedGame> games;
        for (int g = 0; g < 600; ++g) {
            std::vector<int> table = {0, 1, 2, 3, 4};
            for (std::size_t i = table.size(); i > 1; --i) std::swap(table[i - 1], table[splitMix64(state) % i]);
            table.resize(3);
            games.push_back({table, drawWinner(table, w, state)});
        }
        const Rating r = fitLuce(games, 5);
        ASSERT_TRUE(r.converged);
        double mean = 0;
        for (double x : r.strength) mean += x / 5;
        EXPECT_NEAR(mean, 0.0, 1e-9);
        for (std::size_t i = 0; i < truth.size(); ++i) {
            ++intervals;
            held += std::abs(r.strength[i] - truth[i]) <= 1.959964 * r.error[i];
            meanError += (r.strength[i] - truth[i]) / (kStudies * 5.0);
        }
    }
    const double coverage = static_cast<double>(held) / intervals;
    EXPECT_GT(coverage, 0.92);
    EXPECT_LT(coverage, 0.975);
    EXPECT_NEAR(meanError, 0.0, 0.02);
}

TEST(Statistics, LuceWithTwoPlayersIsBradleyTerryInClosedForm) {
    // 30 wins to 10: w_a / w_b = 3, so the strengths are +-ln(3)/2, and the
    // variance of the difference is 1 / (n p (1 - p)) = 1 / 7.5.
    std::vector<RatedGame> games;
    for (int i = 0; i < 40; ++i) games.push_back({{0, 1}, i < 30 ? 0 : 1});
    const Rating r = fitLuce(games, 3);  // the third never plays
    ASSERT_TRUE(r.converged);
    EXPECT_NEAR(r.strength[0], std::log(3.0) / 2, 1e-8);
    EXPECT_NEAR(r.strength[1], -std::log(3.0) / 2, 1e-8);
    EXPECT_NEAR(r.error[0], std::sqrt(1 / 7.5) / 2, 1e-6);
    EXPECT_TRUE(std::isinf(r.error[2]));
    // One who never won has no finite strength.
    const Rating none = fitLuce({{{0, 1}, 0}, {{0, 1}, 0}}, 2);
    EXPECT_TRUE(std::isinf(none.strength[1]) && none.strength[1] < 0);
}

TEST(Statistics, TheSequentialTestKeepsItsErrorRates) {
    struct Case {
        double share;  // of decisive outcomes the first wins
        SequentialTest::Decision expected;
        double leastRate;  // of runs that decide as expected
    };
    // alpha 0.05, beta 0.1, effect 0.05: equal players are found different
    // in at most about 5% of runs, and a true 55:45 is found in about 90%.
    const std::vector<Case> cases = {
        {0.5, SequentialTest::Decision::NoDifference, 0.93},
        {0.55, SequentialTest::Decision::FirstBetter, 0.87},
        {0.45, SequentialTest::Decision::SecondBetter, 0.87},
        {0.65, SequentialTest::Decision::FirstBetter, 0.99},
    };
    std::uint64_t state = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        constexpr int kRuns = 1000;
        int expected = 0;
        std::uint64_t outcomes = 0;
        for (int run = 0; run < kRuns; ++run) {
            SequentialTest test(0.05, 0.1, 0.05);
            while (test.decision() == SequentialTest::Decision::Open && test.firstWins() + test.secondWins() < 100000)
                test.add(uniform(state) < c.share);
            ASSERT_NE(test.decision(), SequentialTest::Decision::Open);
            expected += test.decision() == c.expected;
            outcomes += test.firstWins() + test.secondWins();
        }
        EXPECT_GE(expected, kRuns * c.leastRate);
        // It stops well before a fixed test of the same power would need
        // (about 1,050 outcomes at 55:45).
        EXPECT_LT(outcomes / kRuns, 1050u);
    }
}

}  // namespace
}  // namespace tolvane::sim
