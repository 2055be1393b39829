// What a study's games answer: a rating of every character from who won at
// which table, exact pairwise tests with Holm's correction for many
// comparisons, and a sequential test that says when a comparison of two has
// its answer. Pure arithmetic on counts, so it can be checked on games whose
// answer is known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::sim {

// The two-sided p-value of an exact sign test: `k` of `n` decisive outcomes
// fell one way, each way as likely as the other when nothing differs. With
// matched games (both sides in the same game, or one game played by two
// variants) this is McNemar's exact test on the discordant pairs.
double signTestP(std::uint64_t k, std::uint64_t n);

// Holm's step-down adjustment of p-values for testing them all at once: the
// family-wise error rate stays at most the level each adjusted value is
// compared with. Adjusted values in the order given, each at most 1.
std::vector<double> holmAdjust(const std::vector<double>& p);

// One game as the rating sees it: the players at the table (indices) and the
// one who won, who must be among them.
struct RatedGame {
    std::vector<int> players;
    int winner = -1;
};

// The strength of each player under the Luce choice model (Plackett-Luce
// with only the first place observed, Bradley-Terry for two players): the
// winner of a table S is i with probability w_i / sum of w_j over S. Given as
// log strengths with mean 0, each with its standard error from the observed
// information (the constraint taken out by the pseudo-inverse).
struct Rating {
    std::vector<double> strength;  // log w_i; -inf for a player who never won
    std::vector<double> error;     // standard error of strength; NaN when not finite
    int iterations = 0;
    bool converged = false;
};
// Maximum likelihood by Hunter's MM iteration. Players who never played
// keep strength 0 with an infinite error.
Rating fitLuce(const std::vector<RatedGame>& games, int players);

// Wald's sequential probability ratio test of "the first wins as often as the
// second" among the outcomes that told the two apart, two-sided (Sobel and
// Wald: two one-sided tests at alpha/2 each). It rejects equality with
// probability about `alpha` when the two are equal, and misses a difference
// with probability about `beta` when the first wins a share 0.5 + effect (or
// 0.5 - effect) of those outcomes. It stops once it has decided.
class SequentialTest {
public:
    enum class Decision { Open, FirstBetter, SecondBetter, NoDifference };

    SequentialTest(double alpha, double beta, double effect);
    // One outcome that told the two apart; the decision so far.
    Decision add(bool firstWon);
    Decision decision() const { return decision_; }
    std::uint64_t firstWins() const { return first_; }
    std::uint64_t secondWins() const { return second_; }
    // The log likelihood ratio of "the first wins 0.5 + effect" over "0.5".
    double logRatio() const { return llr_; }
    double upperBound() const { return upper_; }  // reject at +upper or -upper
    double lowerBound() const { return lower_; }  // a side accepts equality at lower

private:
    double up_, down_, upper_, lower_;
    double llr_ = 0;      // of "first better" over "equal"
    double llrDown_ = 0;  // of "second better" over "equal"
    bool upAccepted_ = false, downAccepted_ = false;
    std::uint64_t first_ = 0, second_ = 0;
    Decision decision_ = Decision::Open;
};

// "first better", "second better", "no difference", "open".
std::string decisionName(SequentialTest::Decision decision);

}  // namespace tolvane::sim
