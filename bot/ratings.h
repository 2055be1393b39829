// Action rating and choice: every action the bot could take on its turn gets
// a number from the game model and the rules, bent by the character's
// emotions for most actions; the highest rating above 0 is carried out.
#pragma once

#include <array>
#include <cstdint>

#include "decision_log.h"
#include "emotion_engine.h"
#include "game_model.h"

namespace tolvane::bot {

// Internal action codes of the bot.
enum ActionCode : int {
    ActionCodePeek = 2,
    ActionCodeBuild = 10,
    ActionCodeTrade = 11,
    ActionCodeAuction = 12,
    ActionCodeSteal = 14,
    ActionCodeEndTurn = 15,
    ActionCodeBail = 23,
    ActionCodeConspire = 27,
    ActionCodeBuy = 32,
};

// The second index of a steal rating: 0..3 aims at that resource, 4 is a
// blind steal (sent as resource -1).
inline constexpr int kStealChoices = 5;
inline constexpr int kBlindSteal = 4;

// The rating slots, overwritten at every decision. A rating of 0 or less
// means the action is not worth doing. Ratings have no unit. A steal rating
// is the chance of success less a quarter of the chance of jail, as a
// fraction (stealChance and bustedChance are percentages, scaled by 0.01).
struct Ratings {
    float buildRating = 0;
    float buyRating = 0;
    float tradeRating = 0;
    float auctionRating = 0;
    std::array<float, kMaxPlayers> peekRating{};
    std::array<float, kMaxPlayers> conspireRating{};
    std::array<float, kMaxPlayers> bailRating{};
    std::array<std::array<float, kStealChoices>, kMaxPlayers> stealRating{};  // [player][choice]
};

// What every rating and the plan of the chosen action start from, worked out
// once per decision before any rating, so that no rating depends on another
// having run first.
struct DecisionBasis {
    // The building in view: the best valued of those the bot can build now or
    // could once it holds the resources (the later one on a tie).
    int chosenBuilding = 0;
    // Its value, the emotional bias included; the build rating when it can be
    // built now.
    float chosenValue = 0;
    bool buildableNow = false;
    // Per resource, against the chosen building's cost; both are never negative
    // and at most one of them is above 0.
    Amounts spare{};    // own stock beyond the cost
    Amounts missing{};  // what the cost still needs beyond own stock
};

// Values every building (the emotional bias included, each value logged) and
// chooses the one in view.
// Without `bend`, the values are those of a character without emotions.
DecisionBasis decisionBasis(const GameModel& game, EmotionEngine& engine, DecisionLog& log, bool bend = true);
// The spare and missing resources for `building`, with no value.
DecisionBasis basisFor(const GameModel& game, int building);

// What the rating functions read and write: the caller's objects, held for
// one decision only.
struct RatingContext {
    const GameModel& game;
    const DecisionBasis& basis;
    Ratings& slots;
    EmotionEngine& engine;
    DecisionLog& log;
    // False: no emotional bias on any rating (Baseline::Flat and Random).
    bool bend = true;
};

// The building values the bot sees from its own buildings and wealth.
float buildingValue(const GameModel& game, int building);
// Own stock less the cost of `building`, per resource: positive where some is
// spare, negative where some is missing.
Amounts stockLessCost(const GameModel& game, int building);
// The same from a basis: spare less missing.
Amounts stockLessCost(const DecisionBasis& basis);
// Value of spare resources at list prices.
int spareValue(const Rules& rules, const Amounts& spare);

void rateBuild(RatingContext& c);
void rateSteal(RatingContext& c);
void rateBuy(RatingContext& c);
void rateTrade(RatingContext& c);
void rateBail(RatingContext& c);
void ratePeek(RatingContext& c);
void rateConspire(RatingContext& c);
void rateAuction(RatingContext& c);

// The action with the highest rating above 0 (earlier candidates win ties), or
// ActionCodeEndTurn.
int chooseAction(const Ratings& slots, int playerCount);

// The first (player, choice) pair with the highest steal rating; choice
// kBlindSteal is a blind steal. (0, 0) when no rating is above the first.
std::pair<int, int> bestSteal(const Ratings& slots, int playerCount);
// The first player with the highest bail rating.
int bestBail(const Ratings& slots, int playerCount);

// The trade the bot asks for: give its surplus, take its shortfall, keeping as
// much surplus (Iron first) as the bank's terms allow. Nothing when unfair.
std::optional<Amounts> composeTrade(const GameModel& game, const Amounts& missing);
// The auction lot for the surplus: positive = offered, -1 = wanted. Nothing
// when there is no lot worth opening.
std::optional<Amounts> composeAuctionLot(const Rules& rules, Amounts missing, int surplus);

}  // namespace tolvane::bot
