// Exact sign tests, Holm's adjustment, the Luce rating with its errors and
// the two-sided sequential probability ratio test.
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tolvane::sim {

// The smaller count is the tail that gets summed. Example: k = 8 of n = 10 gives tail 2, sum (1 +
// 10 + 45) / 1024 = 56/1024, and a p-value of 112/1024, about 0.109.
double signTestP(std::uint64_t k, std::uint64_t n) {
    if (n == 0) return 1.0;
    const std::uint64_t tail = std::min(k, n - k);
    // An exact even split is the least one-sided result possible; doubling its tail would count
    // the middle term twice and go past 1.
    if (2 * tail == n) return 1.0;
    // P(X <= tail) for X ~ Binomial(n, 1/2), term by term in logs so that
    // large n does not overflow.
    const double nd = static_cast<double>(n);
    // log(n! / 2^n) is shared by every term; each term then divides by i!(n - i)! to give C(n, i)
    // / 2^n.
    const double logAll = std::lgamma(nd + 1) - nd * std::log(2.0);
    double sum = 0;
    for (std::uint64_t i = 0; i <= tail; ++i) {
        const double id = static_cast<double>(i);
        sum += std::exp(logAll - std::lgamma(id + 1) - std::lgamma(nd - id + 1));
    }
    return std::min(1.0, 2 * sum);
}

std::vector<double> holmAdjust(const std::vector<double>& p) {
    const std::size_t m = p.size();
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(m);
    double running = 0;
    for (std::size_t rank = 0; rank < m; ++rank) {
        const std::size_t i = order[rank];
        running = std::max(running, std::min(1.0, static_cast<double>(m - rank) * p[i]));
        adjusted[i] = running;
    }
    return adjusted;
}

namespace {

// The inverse of a symmetric positive definite matrix by Gauss-Jordan with
// partial pivoting; false when it is singular.
bool invert(std::vector<std::vector<double>>& a) {
    const std::size_t n = a.size();
    std::vector<std::vector<double>> inv(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        // When a column has no usable entry at or below the diagonal there is no inverse, and `a`
        // is left part reduced.
        if (std::abs(a[pivot][c]) < 1e-300) return false;
        std::swap(a[c], a[pivot]);
        std::swap(inv[c], inv[pivot]);
        const double d = a[c][c];
        for (std::size_t k = 0; k < n; ++k) {
            a[c][k] /= d;
            inv[c][k] /= d;
        }
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c || a[r][c] == 0) continue;
            const double f = a[r][c];
            for (std::size_t k = 0; k < n; ++k) {
                a[r][k] -= f * a[c][k];
                inv[r][k] -= f * inv[c][k];
            }
        }
    }
    a = std::move(inv);
    return true;
}

}  // namespace

// A negative count of players is taken as none. Every index in `players` and `winner` must be
// below `players`, since these index the vectors directly.
Rating fitLuce(const std::vector<RatedGame>& games, int players) {
    const auto n = static_cast<std::size_t>(std::max(players, 0));
    Rating rating;
    rating.strength.assign(n, 0.0);
    rating.error.assign(n, std::numeric_limits<double>::infinity());
    std::vector<double> wins(n, 0.0);
    std::vector<bool> played(n, false);
    for (const RatedGame& g : games) {
        for (int p : g.players) played[static_cast<std::size_t>(p)] = true;
        wins[static_cast<std::size_t>(g.winner)] += 1;
    }
    std::vector<double> w(n, 1.0);
    std::vector<double> denominator(n);
    constexpr int kMaxIterations = 5000;
    // Each step sets w_i to i's wins divided by the sum, over i's games, of 1 over the table's
    // total strength. A player who never wins gets 0 and keeps it. Without convergence the loop
    // ends with `iterations` at 5001 and `converged` false.
    for (rating.iterations = 1; rating.iterations <= kMaxIterations; ++rating.iterations) {
        std::fill(denominator.begin(), denominator.end(), 0.0);
        for (const RatedGame& g : games) {
            double total = 0;
            for (int p : g.players) total += w[static_cast<std::size_t>(p)];
            if (total <= 0) continue;
            for (int p : g.players) denominator[static_cast<std::size_t>(p)] += 1 / total;
        }
        std::vector<double> next = w;
        double logSum = 0;
        std::size_t positive = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!played[i] || denominator[i] <= 0) continue;
            next[i] = wins[i] / denominator[i];
            if (next[i] > 0) {
                logSum += std::log(next[i]);
                ++positive;
            }
        }
        // This rescales so the winners' strengths have geometric mean 1, which is the mean-0
        // condition on their log strengths. A common factor leaves the likelihood unchanged.
        const double scale = positive ? std::exp(-logSum / static_cast<double>(positive)) : 1.0;
        double change = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!played[i]) continue;
            next[i] *= scale;
            if (next[i] > 0 && w[i] > 0) change = std::max(change, std::abs(std::log(next[i] / w[i])));
            // A strength that reaches 0, or leaves it, has no finite log ratio, so it counts as a
            // change of 1 and the loop goes on.
            if ((next[i] > 0) != (w[i] > 0)) change = std::max(change, 1.0);
        }
        w = std::move(next);
        if (change < 1e-10) {
            rating.converged = true;
            break;
        }
    }

    // The observed information of the finite log strengths.
    std::vector<std::size_t> finite;
    std::vector<long> index(n, -1);
    // Players with w of 0 stay out of the information matrix; their strength is -inf and their
    // error NaN.
    for (std::size_t i = 0; i < n; ++i) {
        if (!played[i]) continue;
        if (w[i] > 0) {
            index[i] = static_cast<long>(finite.size());
            finite.push_back(i);
            rating.strength[i] = std::log(w[i]);
        } else {
            rating.strength[i] = -std::numeric_limits<double>::infinity();
            rating.error[i] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    const std::size_t m = finite.size();
    if (m == 0) return rating;
    std::vector<std::vector<double>> info(m, std::vector<double>(m, 0.0));
    for (const RatedGame& g : games) {
        double total = 0;
        for (int p : g.players) total += w[static_cast<std::size_t>(p)];
        if (total <= 0) continue;
        // Because b also runs over a, each game adds p_a(1 - p_a) to the diagonal and -p_a p_b off
        // it. This is the Hessian of the negative log likelihood in log strengths.
        for (int a : g.players) {
            const long ia = index[static_cast<std::size_t>(a)];
            if (ia < 0) continue;
            const double pa = w[static_cast<std::size_t>(a)] / total;
            info[static_cast<std::size_t>(ia)][static_cast<std::size_t>(ia)] += pa;
            for (int b : g.players) {
                const long ib = index[static_cast<std::size_t>(b)];
                if (ib < 0) continue;
                info[static_cast<std::size_t>(ia)][static_cast<std::size_t>(ib)] -=
                    pa * w[static_cast<std::size_t>(b)] / total;
            }
        }
    }
    // The strengths are only known up to a common shift: the information has
    // the all-ones vector as null space. Adding J/m and taking it off again
    // after inverting gives the pseudo-inverse, the covariance of strengths
    // whose mean is fixed at 0.
    const double md = static_cast<double>(m);
    for (auto& row : info)
        for (double& v : row) v += 1 / md;
    if (!invert(info)) return rating;
    for (std::size_t k = 0; k < m; ++k) {
        // This is the diagonal of the pseudo-inverse with J/m taken off again. Rounding can leave
        // it at or below 0, which gives NaN.
        const double variance = info[k][k] - 1 / md;
        rating.error[finite[k]] = variance > 0 ? std::sqrt(variance) : std::numeric_limits<double>::quiet_NaN();
    }
    return rating;
}

// up_ and down_ are log(1 + 2 effect) and log(1 - 2 effect), the weight of one outcome. Example:
// alpha 0.05, beta 0.1, effect 0.1 give up_ about 0.182, down_ about -0.223, upper_ = log 36,
// about 3.58, and lower_ about -2.28.
SequentialTest::SequentialTest(double alpha, double beta, double effect)
    : up_(std::log((0.5 + effect) / 0.5)),
      down_(std::log((0.5 - effect) / 0.5)),
      upper_(std::log((1 - beta) / (alpha / 2))),
      lower_(std::log(beta / (1 - alpha / 2))) {}

// Once decided, outcomes are ignored and the counts stop. A side that has accepted equality can no
// longer reject, and rejection is checked before acceptance. Example with the numbers above: 20
// first wins in a row give llr_ about 3.65, past 3.58, so FirstBetter; llrDown_ had already passed
// -2.28 at the 11th.
SequentialTest::Decision SequentialTest::add(bool firstWon) {
    if (decision_ != Decision::Open) return decision_;
    (firstWon ? first_ : second_) += 1;
    // The test of "first better" weighs a first win by up_, the test of
    // "second better" by down_, and a second win the other way round.
    llr_ += firstWon ? up_ : down_;
    llrDown_ += firstWon ? down_ : up_;
    if (!upAccepted_ && llr_ >= upper_) return decision_ = Decision::FirstBetter;
    if (!downAccepted_ && llrDown_ >= upper_) return decision_ = Decision::SecondBetter;
    if (llr_ <= lower_) upAccepted_ = true;
    if (llrDown_ <= lower_) downAccepted_ = true;
    if (upAccepted_ && downAccepted_) decision_ = Decision::NoDifference;
    return decision_;
}

std::string decisionName(SequentialTest::Decision decision) {
    switch (decision) {
        case SequentialTest::Decision::FirstBetter:
            return "first better";
        case SequentialTest::Decision::SecondBetter:
            return "second better";
        case SequentialTest::Decision::NoDifference:
            return "no difference";
        case SequentialTest::Decision::Open:
            break;
    }
    return "open";
}

}  // namespace tolvane::sim
