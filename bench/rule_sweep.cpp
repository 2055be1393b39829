// The long sweep of rule variants, run by hand for the record: rule sets
// drawn from a seeded generator within the ranges config.cfg accepts, each
// played by 2, 4 and 8 bots in turn. Prints the games played, the stalls,
// how many of them came under rules that server --check warns about, and
// one line for every rule set the check says nothing of whose games stalled
// (exit status 1 when there is any). The unit test of rule sets runs a short
// sweep of the same kind (tests/sim/rule_sets_test.cpp).
//
//   build/bin/rule_sweep [SETS [GAMES_PER_SET [SEED]]]   (300 30 2024)
#include "rule_sweep.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace tolvane::sim::testing;
    const auto arg = [&](int i, long fallback) { return argc > i ? std::atol(argv[i]) : fallback; };
    const int sets = static_cast<int>(arg(1, 300));
    const auto games = static_cast<std::uint64_t>(arg(2, 30));
    const auto seed = static_cast<std::uint32_t>(arg(3, 2024));
    if (sets <= 0 || games == 0) {
        std::fprintf(stderr, "usage: rule_sweep [SETS [GAMES_PER_SET [SEED]]]\n");
        return 2;
    }
    const Sweep s = sweep(seed, sets, games);
    std::printf(
        "seed %u: %d rule sets (%d refused by the check), %llu games played: %llu stalled, %llu of them "
        "under rules the check warns about\n",
        seed, sets, s.refusedSets, static_cast<unsigned long long>(s.games),
        static_cast<unsigned long long>(s.stalledGames), static_cast<unsigned long long>(s.warnedStalls));
    std::fputs(joined(s.silentStalls).c_str(), stdout);
    return s.silentStalls.empty() ? 0 : 1;
}
