// Rating functions, the choice of an action, and the composition of the
// trade and the auction lot the bot asks for.
#include "ratings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "budget.h"
#include "text.h"

namespace tolvane::bot {

namespace {

// Names come from the network: a line end or an escape must not break the log.
// Every log line is only built for a log that is enabled: printf itself would
// format nothing otherwise, but its arguments would still be made.
std::string nameOf(const GameModel& game, int p) { return printableText(game.players[p].nameView()); }

int wealth(const GameModel& game) {
    const PlayerRecord& own = game.own();
    int w = 0;
    for (int r = 0; r < kResourceCount; ++r) w += own.res[r] * game.rules.price[r];
    return w;
}

}  // namespace

namespace {

// What the building values read of the game, gathered once for all seven.
struct ValueInputs {
    explicit ValueInputs(const GameModel& game) {
        const PlayerRecord& own = game.own();
        W = static_cast<float>(wealth(game));
        G = own.bld[Guild];
        H = own.bld[Harbor];
        M = own.bld[Manufacture];
        T = own.bld[Tower];
        S = own.bld[Sweatshop];
        int sum = 0;
        for (int p = 0; p < game.count(); ++p) sum += game.players[p].bld[Guild] + game.players[p].bld[Walls];
        guardsAndWalls = static_cast<float>(sum);
        players = static_cast<float>(game.playerCount);
        enoughBuildings = totalBuildings(own) >= game.rules.buildingsNeeded;
        hasWalls = own.bld[Walls] > 0;
    }

    float W, G, H, M, T, S;  // own wealth and own buildings of those kinds
    float guardsAndWalls;    // Guilds and Walls of every player at the table
    float players;
    bool enoughBuildings;  // own buildings reach the number the rules need
    bool hasWalls;
};

// While the bot has fewer buildings than the rules need, a building of Guild
// to Mill is worth no less than nothing, so one it can pay for still gets a
// build rating: a rich bot valued Guilds and Manufactures below nothing and,
// with only those left to build, never built again.
constexpr float kStillNeeded = 0.0f;

float plainValue(const ValueInputs& in, int building) {
    switch (building) {
        case Guild:
            return 0.1f * in.G + 0.1f * in.H + 0.5f - in.W / 40.0f;
        case Harbor:
            return in.W / 60.0f + 0.2f * in.M;
        case Manufacture:
            return 0.5f - in.W / 40.0f + 0.2f * in.H;
        case Tower:
            return 0.2f * in.guardsAndWalls - 0.1f * in.T + 0.0625f * in.players;
        case Sweatshop:
            return (in.G > 0 ? 0.1f * in.T : 0.0f) + 0.3f * in.G - 0.2f * in.S;
        case Walls:
            return in.enoughBuildings ? 5.0f : 0.0f;
        case Palace:
            return in.hasWalls ? 10.0f : 0.0f;
        default:
            return 0.0f;
    }
}

float valueOf(const ValueInputs& in, int building) {
    const float v = plainValue(in, building);
    return building <= Sweatshop && !in.enoughBuildings ? std::max(v, kStillNeeded) : v;
}

// Own turns of average draws beyond which a building the bot has no need of
// is out of reach: it does not hold its resources back for it, which under
// rules with one very dear building left it hoarding for good. Walls and the
// Palace are always in view.
constexpr float kOutOfReachTurns = 25.0f;
// So few missing units are in reach whatever the draws: a trade or a purchase
// brings them.
constexpr int kFewUnits = 4;

// `perTurn` holds the own expected draws of a turn once asked for, so the
// buildings of one rating share them.
bool outOfReach(const GameModel& game, int building, std::optional<std::array<float, kResourceCount>>& perTurn) {
    if (building == Walls || building == Palace) return false;
    const PlayerRecord& own = game.own();
    if (!perTurn) perTurn = expectedDraws(game.rules, own.bld[Manufacture]);
    const auto& cost = game.rules.cost[static_cast<std::size_t>(building)];
    for (std::size_t r = 0; r < kResourceCount; ++r) {
        const int missing = cost[r] - own.res[r];
        if (missing > kFewUnits && static_cast<float>(missing) > kOutOfReachTurns * (*perTurn)[r]) return true;
    }
    return false;
}

}  // namespace

float buildingValue(const GameModel& game, int building) { return valueOf(ValueInputs(game), building); }

Amounts stockLessCost(const GameModel& game, int building) {
    Amounts balance{};
    const auto& cost = game.rules.cost[static_cast<std::size_t>(building) % kBuildingCount];
    for (int r = 0; r < kResourceCount; ++r) balance[r] = static_cast<std::int8_t>(game.own().res[r] - cost[r]);
    return balance;
}

Amounts stockLessCost(const DecisionBasis& basis) {
    Amounts balance{};
    for (int r = 0; r < kResourceCount; ++r) balance[r] = static_cast<std::int8_t>(basis.spare[r] - basis.missing[r]);
    return balance;
}

int spareValue(const Rules& rules, const Amounts& spare) {
    int sum = 0;
    for (int r = 0; r < kResourceCount; ++r)
        if (spare[r] > 0) sum += rules.price[r] * spare[r];
    return sum;
}

DecisionBasis basisFor(const GameModel& game, int building) {
    DecisionBasis basis;
    basis.chosenBuilding = building;
    const auto& cost = game.rules.cost[static_cast<std::size_t>(building) % kBuildingCount];
    for (int r = 0; r < kResourceCount; ++r) {
        const int beyond = game.own().res[r] - cost[r];
        basis.spare[r] = static_cast<std::int8_t>(std::clamp(beyond, 0, 127));
        basis.missing[r] = static_cast<std::int8_t>(std::clamp(-beyond, 0, 127));
    }
    return basis;
}

DecisionBasis decisionBasis(const GameModel& game, EmotionEngine& engine, DecisionLog& log, bool bend) {
    const bool logging = log.enabled();
    int chosen = 0;
    float chosenValue = 0;
    bool buildableNow = false;
    std::array<float, kBuildingCount> v{};
    const ValueInputs inputs(game);
    std::optional<std::array<float, kResourceCount>> perTurn;
    for (int b = 0; b < kBuildingCount; ++b) {
        const BuildResult check = buildCheck(game.rules, game.own(), static_cast<std::uint8_t>(b));
        const bool reachable = check != BuildTooExpensive || !outOfReach(game, b, perTurn);
        v[b] = reachable ? valueOf(inputs, b) + (check == BuildOk ? 0.25f : 0.0f) : 0.0f;
        if (v[b] > 0) {
            const float plain = v[b];
            if (bend) v[b] = engine.adjustBuildRating(v[b], b);
            if (logging) log.printf("Build %s: %f -> %f\n", std::string(kBuildingNames[b]).c_str(), plain, v[b]);
        }
        if ((check == BuildOk || check == BuildTooExpensive) && reachable && v[chosen] <= v[b]) {
            chosen = b;
            chosenValue = v[b];
            buildableNow = check == BuildOk;
        }
    }
    DecisionBasis basis = basisFor(game, chosen);
    basis.chosenValue = chosenValue;
    basis.buildableNow = buildableNow;
    return basis;
}

void rateBuild(RatingContext& c) { c.slots.buildRating = c.basis.buildableNow ? c.basis.chosenValue : 0.0f; }

void rateSteal(RatingContext& c) {
    Ratings& s = c.slots;
    const GameModel& g = c.game;
    const PlayerRecord& own = g.own();
    const bool logging = c.log.enabled();
    const Amounts& missing = c.basis.missing;
    int lacking = 0;
    for (int r = 0; r < kResourceCount; ++r)
        if (missing[r] > 0) ++lacking;
    for (auto& row : s.stealRating) row.fill(0.0f);
    if (!(g.actionFlags & ActionSteal)) return;
    for (int p = 0; p < g.count(); ++p) {
        // Stealing from oneself gains nothing and still risks jail.
        if (p == g.ownIndex) continue;
        const PlayerRecord& victim = g.players[p];
        // Chances are percentages: 0.1 is a tenth of a percent, so nearly any chance will do.
        const bool mayTarget = lacking == 1 || lacking == 2;
        const float aimedChance = mayTarget ? stealChance(g.rules, own, victim, 0) : 0.0f;
        const bool targeted = mayTarget && aimedChance >= 0.1f;
        const float chance = targeted ? aimedChance : stealChance(g.rules, own, victim, -1);
        float R = chance - 0.25f * bustedChance(g.rules, own, victim);
        if (totalBuildings(victim) >= g.rules.buildingsNeeded)
            R = R * 1.5f;
        else if (lacking == 0)
            R = R * 0.75f;
        R = R * 0.01f;
        if (!targeted) {
            s.stealRating[p][kBlindSteal] = R;
            continue;
        }
        for (int k = 0; k < kResourceCount; ++k) {
            if (missing[k] == 0 || g.resourceBelief[p][k] == 0) continue;
            s.stealRating[p][k] = R;
            if (R > 0) {
                if (c.bend) s.stealRating[p][k] = c.engine.adjustStealRating(g.players[p].nameView(), R);
                if (logging)
                    c.log.printf("Steal (%s, %s): %f -> %f\n", nameOf(g, p).c_str(),
                                 std::string(kResourceNames[k]).c_str(), R, s.stealRating[p][k]);
            }
        }
    }
}

void rateBuy(RatingContext& c) {
    Ratings& s = c.slots;
    s.buyRating = 0;
    const int cash = c.game.own().cash;
    if (cash == 0) return;
    int need = 0;
    for (int r = 0; r < kResourceCount; ++r) need += c.basis.missing[r] * c.game.rules.price[r];
    if (need <= 0 || cash < need) return;
    s.buyRating = static_cast<float>(cash - need) * 0.1f + 0.5f;
    if (c.log.enabled()) c.log.printf("Buy: %f -> %f\n", s.buyRating, s.buyRating);
}

void rateTrade(RatingContext& c) {
    Ratings& s = c.slots;
    s.tradeRating = 0;
    if (!(c.game.actionFlags & ActionTrade)) return;
    const Amounts give = stockLessCost(c.basis);
    // With nothing missing a trade would only give resources away.
    if (std::none_of(give.begin(), give.end(), [](std::int8_t n) { return n < 0; })) return;
    const int balance = tradeBalance(c.game.rules, c.game.own(), give);
    if (balance < 0) return;
    s.tradeRating = static_cast<float>(std::min(balance, 10)) * 0.75f / 10.0f + 0.2f;
    const float plain = s.tradeRating;
    if (c.bend) s.tradeRating = c.engine.adjustTradeRating(s.tradeRating);
    if (c.log.enabled()) c.log.printf("Trade: %f -> %f\n", plain, s.tradeRating);
}

void rateBail(RatingContext& c) {
    Ratings& s = c.slots;
    const GameModel& g = c.game;
    const bool logging = c.log.enabled();
    s.bailRating.fill(0.0f);
    for (int p = 0; p < g.count(); ++p) {
        if (!g.players[p].jailed) continue;
        float rating = 0.3f;
        for (int r = 0; r < kResourceCount; ++r) {
            const int belief = g.resourceBelief[p][r];
            float t = belief > 0 ? static_cast<float>(belief * g.rules.price[r]) / 35.0f : 0.0f;
            if (c.basis.missing[r] > 0) t *= 1.5f;
            rating += t;
        }
        s.bailRating[p] = rating;
        if (logging) c.log.printf("Bail %s: %f\n", nameOf(g, p).c_str(), rating);
    }
}

void ratePeek(RatingContext& c) {
    Ratings& s = c.slots;
    const GameModel& g = c.game;
    s.peekRating.fill(0.0f);
    if (!(g.actionFlags & ActionPeek)) return;
    const float T = g.own().bld[Tower];
    const bool logging = c.log.enabled();
    for (int p = 0; p < g.count(); ++p) {
        for (int r = 0; r < kResourceCount; ++r)
            if (g.resourceBelief[p][r] < 0) s.peekRating[p] += T * 0.2f * 0.25f;
        if (logging) c.log.printf("Peek %s: %f\n", nameOf(g, p).c_str(), s.peekRating[p]);
    }
}

void rateConspire(RatingContext& c) {
    Ratings& s = c.slots;
    const GameModel& g = c.game;
    s.conspireRating.fill(0.0f);
    if (g.count() <= 2 || !(g.actionFlags & ActionConspire)) return;
    const int ownBuildings = totalBuildings(g.own());
    const float surplus = static_cast<float>(spareValue(g.rules, c.basis.spare));
    const bool logging = c.log.enabled();
    for (int p = 0; p < g.count(); ++p) {
        if (p == g.ownIndex) continue;
        const int theirs = totalBuildings(g.players[p]);
        float R = static_cast<float>(theirs - ownBuildings) * 0.1f;
        if (theirs >= g.rules.buildingsNeeded) R *= 1.5f;
        R = R + surplus / 50.0f;
        s.conspireRating[p] = R;
        if (R > 0) {
            if (c.bend) s.conspireRating[p] = c.engine.adjustConspireRating(g.players[p].nameView(), R);
            if (logging) c.log.printf("Conspire vs %s: %f -> %f\n", nameOf(g, p).c_str(), R, s.conspireRating[p]);
        }
    }
}

void rateAuction(RatingContext& c) {
    Ratings& s = c.slots;
    const GameModel& g = c.game;
    const DecisionBasis& basis = c.basis;
    s.auctionRating = 0;
    int cheapest = 0;
    for (int r = 1; r < kResourceCount; ++r)
        if (basis.spare[r] == 0 && g.rules.price[r] < g.rules.price[cheapest]) cheapest = r;
    if (spareValue(g.rules, basis.spare) <= g.rules.price[cheapest]) return;
    for (int r = 0; r < kResourceCount; ++r) {
        if (basis.missing[r] == 0) continue;
        for (int p = 0; p < g.count(); ++p) {
            if (p == g.ownIndex) continue;
            const int belief = g.resourceBelief[p][r];
            s.auctionRating += belief >= 0 ? static_cast<float>(belief) * 0.15f : g.rules.chance[r] * 0.025f;
        }
    }
    if (s.auctionRating > 0) {
        const float plain = s.auctionRating;
        if (c.bend) s.auctionRating = c.engine.adjustAuctionRating(s.auctionRating);
        if (c.log.enabled()) c.log.printf("Auction: %f -> %f\n", plain, s.auctionRating);
    }
}

int chooseAction(const Ratings& s, int playerCount) {
    float best = 0;
    int code = ActionCodeEndTurn;
    auto consider = [&](float rating, int candidate) {
        if (rating > best) {
            best = rating;
            code = candidate;
        }
    };
    consider(s.buildRating, ActionCodeBuild);
    consider(s.buyRating, ActionCodeBuy);
    consider(s.tradeRating, ActionCodeTrade);
    consider(s.auctionRating, ActionCodeAuction);
    const int n = std::min(playerCount, kMaxPlayers);
    for (int p = 0; p < n; ++p) {
        consider(s.peekRating[p], ActionCodePeek);
        consider(s.conspireRating[p], ActionCodeConspire);
        consider(s.bailRating[p], ActionCodeBail);
        for (int k = 0; k < kStealChoices; ++k) consider(s.stealRating[p][k], ActionCodeSteal);
    }
    return code;
}

std::pair<int, int> bestSteal(const Ratings& s, int playerCount) {
    std::pair<int, int> best{0, 0};
    const int n = std::min(playerCount, kMaxPlayers);
    for (int p = 0; p < n; ++p)
        for (int k = 0; k < kStealChoices; ++k)
            if (s.stealRating[p][k] > s.stealRating[best.first][best.second]) best = {p, k};
    return best;
}

int bestBail(const Ratings& s, int playerCount) {
    int best = 0;
    const int n = std::min(playerCount, kMaxPlayers);
    for (int p = 1; p < n; ++p)
        if (s.bailRating[p] > s.bailRating[best]) best = p;
    return best;
}

std::optional<Amounts> composeTrade(const GameModel& game, const Amounts& missing) {
    Amounts a = missing;
    const int balance = tradeBalance(game.rules, game.own(), a);
    if (balance < 0) return std::nullopt;
    // The surplus the balance pays for is kept back, Iron first.
    Amounts surplus{};
    for (int r = 0; r < kResourceCount; ++r) surplus[r] = static_cast<std::int8_t>(std::max<int>(a[r], 0));
    const Amounts kept = fillWithinBudget(game.rules, surplus, balance).amounts;
    for (int r = 0; r < kResourceCount; ++r) a[r] = static_cast<std::int8_t>(a[r] - kept[r]);
    return a;
}

std::optional<Amounts> composeAuctionLot(const Rules& rules, Amounts missing, int surplus) {
    int need = 0;
    int last = 0;
    for (int r = 0; r < kResourceCount; ++r) {
        if (missing[r] < 0) {
            need += rules.price[r] * -missing[r];
            last = r;
        }
    }
    if (!rules.buyInCash && surplus < rules.price[last]) return std::nullopt;
    Amounts lot{};
    int total = 0;
    for (int r = kResourceCount - 1; r >= 0; --r) {
        if (missing[r] < 0) {
            lot[r] = -1;
        } else {
            while (missing[r] > 0 && (rules.buyInCash || total < need)) {
                --missing[r];
                ++lot[r];
                total += rules.price[r];
            }
        }
    }
    if (total <= 0) return std::nullopt;
    return lot;
}

}  // namespace tolvane::bot
