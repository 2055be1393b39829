// Rule sets drawn from a seeded generator within the ranges config.cfg
// accepts, and whole games played under them: what the unit test of rule sets
// and the long sweep (bench/rule_sweep.cpp) share. A stall a sweep finds
// is reproduced by its seed and its rule set's number.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "random.h"
#include "study.h"
#include "test_support.h"

namespace tolvane::sim::testing {

inline Study studyOf(int bots, const Rules& rules, std::uint64_t seed) {
    StudyOptions options;
    options.data = tolvane::testing::dataDir();
    options.bots = bots;
    Study study = loadStudy(options);
    const std::uint8_t minPlayers = study.config.rules.minPlayers;
    study.config.rules = rules;
    study.config.rules.minPlayers = minPlayers;
    study.seed = seed;
    return study;
}

// Stalled games of `games` played under `rules`.
inline int stalls(int bots, const Rules& rules, std::uint64_t games, std::uint64_t seed = 1) {
    int stalled = 0;
    runStudy(studyOf(bots, rules, seed), games, Shard{}, 2, [&](const GameRow& row) {
        if (row.ending == Ending::Stalled) ++stalled;
    });
    return stalled;
}

enum class Verdict { Silent, Warned, Refused };

inline Verdict verdictOf(const Rules& rules) {
    const RulesWarnings w = rulesWarnings(rules);
    if (!w.noWinner.empty()) return Verdict::Refused;
    return w.ceiling.empty() ? Verdict::Silent : Verdict::Warned;
}

// A rule set within the ranges config.cfg accepts, drawn from `random`: the
// shipped rules with a handful of keys changed, some to their extremes.
inline Rules drawRules(Mt19937& random) {
    Rules r = defaultConfig().rules;
    const auto draw = [&](std::uint32_t most) { return static_cast<std::uint8_t>(randInt(random, most)); };
    const int changes = 1 + static_cast<int>(randInt(random, 3));
    for (int i = 0; i < changes; ++i) {
        switch (randInt(random, 9)) {
            case 0:
                r.startCards = draw(randInt(random, 1) ? 255 : 12);
                break;
            case 1:
                r.cardsPerTurn = draw(randInt(random, 1) ? 60 : 6);
                break;
            case 2:
                r.actionsPerTurn = draw(6);
                r.actionsPerMill = draw(3);
                break;
            case 3:
                r.buildingsNeeded = draw(16);
                break;
            case 4:
                r.cost[randInt(random, kBuildingCount - 1)][randInt(random, kResourceCount - 1)] =
                    draw(randInt(random, 1) ? 255 : 8);
                break;
            case 5:
                r.maxBuildings[randInt(random, 5)] = draw(6);
                break;
            case 6:
                r.resourcesPerManufacture = draw(4);
                r.shiftPerManufacture = draw(99);
                break;
            case 7:
                r.price[randInt(random, kResourceCount - 1)] = draw(10);
                break;
            default:
                r.chance[randInt(random, kResourceCount - 2)] = draw(100);
                break;
        }
    }
    return r;
}

// What a sweep found: games played, and the stalls of rule sets the check
// says nothing of, each as a line that names its rule set.
struct Sweep {
    std::uint64_t games = 0;
    std::uint64_t stalledGames = 0;
    std::uint64_t warnedStalls = 0;
    int refusedSets = 0;
    std::vector<std::string> silentStalls;
};

inline Sweep sweep(std::uint32_t seed, int sets, std::uint64_t gamesPerSet) {
    Mt19937 random(seed);
    Sweep s;
    const int tables[] = {2, 4, 8};
    for (int i = 0; i < sets; ++i) {
        const Rules rules = drawRules(random);
        const int bots = tables[i % 3];
        const Verdict verdict = verdictOf(rules);
        if (verdict == Verdict::Refused) {
            ++s.refusedSets;
            continue;
        }
        const int stalled = stalls(bots, rules, gamesPerSet, seed + static_cast<std::uint64_t>(i));
        s.games += gamesPerSet;
        s.stalledGames += static_cast<std::uint64_t>(stalled);
        if (stalled == 0) continue;
        if (verdict == Verdict::Warned) {
            s.warnedStalls += static_cast<std::uint64_t>(stalled);
            continue;
        }
        GameConfig shown;
        shown.rules = rules;
        std::ostringstream line;
        line << "rule set " << i << " of seed " << seed << ", " << bots << " bots: " << stalled << " of " << gamesPerSet
             << " stalled; differs from the shipped rules in:";
        std::istringstream mine(configText(shown)), shipped(configText(defaultConfig()));
        for (std::string a, b; std::getline(mine, a) && std::getline(shipped, b);)
            if (a != b) line << " " << a << ";";
        s.silentStalls.push_back(line.str());
    }
    return s;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

}  // namespace tolvane::sim::testing
