// The game events the bot hands to the appraisal: each builder reads what it
// needs from the bot's view of the game and appraises one event.
#include <algorithm>
#include <cmath>
#include <string>

#include "emotion_engine.h"

namespace tolvane::bot {
namespace {

// Every caller has already checked the index with validPlayer or kept it below the table size,
// because this lookup does no bounds check of its own.
std::string_view nameOf(const GameView& game, int index) {
    return game.players[static_cast<std::size_t>(index)].nameView();
}

// Each name is constructed from its view, which costs less than assigning
// it to the empty name of a default element (the string's general replace).
void addEffect(AppraisalEvent& event, std::string_view name, int goal, float desirability) {
    event.effects.push_back(EventEffect{std::string(name), goal, desirability});
}

void addAgent(AppraisalEvent& event, std::string_view name) { event.agents.push_back(EventAgent{std::string(name)}); }

const PlayerRecord& recordOf(const GameView& game, int index) { return game.players[static_cast<std::size_t>(index)]; }

// Sum of the buildings a player needs before Walls (Walls and Palace not counted).
int infrastructure(const PlayerRecord& player) {
    int sum = 0;
    // This relies on Guild through Sweatshop being contiguous in the building enumeration. A
    // building placed outside that range is not counted.
    for (int b = Guild; b <= Sweatshop; ++b) sum += player.bld[static_cast<std::size_t>(b)];
    return sum;
}

// Largest infrastructure count among the players other than `except`, at least 0.
int largestInfrastructureBesides(const GameView& game, int except) {
    // Starting at 0 means a table with no other players yields 0. The builder's deficit is then
    // simply the negative of its own count.
    int largest = 0;
    for (std::size_t i = 0; i < game.players.size(); ++i) {
        if (static_cast<int>(i) != except) largest = std::max(largest, infrastructure(game.players[i]));
    }
    return largest;
}

int price(const GameView& game, int resource) { return game.rules.price[static_cast<std::size_t>(resource)]; }

int chosenCost(const GameView& game, int resource) {
    // When no building is chosen, or the index is out of range, every cost reads as 0. A resource
    // then never counts as short.
    if (game.chosenBuilding < 0 || game.chosenBuilding >= kBuildingCount) return 0;
    return game.rules.cost[static_cast<std::size_t>(game.chosenBuilding)][static_cast<std::size_t>(resource)];
}

// The value of being freed from jail: one resource draw, and one more unit.
float bailWorth(const GameView& game, int jailed) {
    // The fraction is dropped before adding one. An expected value of 3.7 gives 1 + 3 = 4.
    return 1.0f + std::trunc(expectedDrawValue(game.rules, recordOf(game, jailed)));
}

}  // namespace

AppraisalEvent& EmotionEngine::newEvent(std::string_view name) {
    // Events of one kind often follow each other (bids, buildings).
    if (event_.name != name) event_.name.assign(name);
    // Clearing keeps the vectors' capacity, so a run of events of the same kind reuses their
    // storage.
    event_.agents.clear();
    event_.effects.clear();
    return event_;
}

float expectedDrawValue(const Rules& rules, const PlayerRecord& player) {
    // The manufacture shift splits into a whole number of units k per draw and a remainder rem
    // that offsets the draw along a 100-step range.
    const int shift = player.bld[Manufacture] * rules.shiftPerManufacture;
    const int k = shift / 100 + 1;
    int rem = shift % 100;
    int sum = 0;
    // Each resource takes c steps after the running offset. Steps that fit before 100 pay k units,
    // and steps that wrap past 100 pay k+1 units. For example, with shift 30 and two resources of
    // chance 50: the first has low 50 and high 0, and rem becomes 80. The second has low 20 and
    // high 30, so 30 of its steps pay 2.
    for (int r = 0; r < kResourceCount; ++r) {
        const int c = rules.chance[static_cast<std::size_t>(r)];
        const int low = std::min(100 - rem, c);
        const int high = std::max(0, c + rem - 100);
        sum += rules.price[static_cast<std::size_t>(r)] * (low * k + high * (k + 1));
        rem = (c + rem) % 100;
    }
    // With a shift of 0, this is just the chance-weighted mean price, because the sum of price
    // times c is divided by 100.
    return static_cast<float>(sum) / 100.0f;
}

void EmotionEngine::appraiseTheft(const GameView& game, int thief, int victim, int resource, int result) {
    const int goal = goalIndex("Build");
    if (goal < 0 || !game.validPlayer(thief) || !game.validPlayer(victim)) return;
    const bool thiefIsSelf = thief == game.ownIndex;
    const bool victimIsSelf = victim == game.ownIndex;
    float dT = 0;
    float dV = 0;
    if (result > 0) {
        if (resource < 0 || resource >= kResourceCount) return;
        // If ownIndex is not a valid player, neither thief nor victim can equal it. The 0 only
        // avoids an out-of-range read.
        const int own =
            game.validPlayer(game.ownIndex) ? recordOf(game, game.ownIndex).res[static_cast<std::size_t>(resource)] : 0;
        dT = 0.1f * static_cast<float>(price(game, resource));
        // Both sides move by a tenth of the resource's price. At price 5, the thief gains 0.5, or
        // 0.75 when the bot is the thief and holds fewer units than the chosen building costs.
        if (thiefIsSelf && chosenCost(game, resource) > own) dT *= 1.5f;
        dV = -0.1f * static_cast<float>(price(game, resource));
        // The victim's loss grows when the bot is the victim and one unit less would leave it
        // below the chosen building's cost.
        if (victimIsSelf && own - 1 < chosenCost(game, resource)) dV *= 1.5f;
    } else if (result == 0) {
        dT = -0.1f;
    } else {
        dT = -0.7f;
    }
    // The event's name depends on whether the bot was the thief. The victim's effect is added even
    // when it stays 0.
    AppraisalEvent& event = newEvent(thiefIsSelf ? "Stealing" : "Theft");
    addEffect(event, nameOf(game, thief), goal, dT);
    addEffect(event, nameOf(game, victim), goal, dV);
    addAgent(event, nameOf(game, thief));
    appraise(event);
}

void EmotionEngine::appraiseBuilding(const GameView& game, int builder, int building) {
    const int goal = goalIndex("Build");
    if (goal < 0 || !game.validPlayer(builder) || building < 0 || building >= kBuildingCount) return;
    int costValue = 0;
    // Each unit of the building's cost is weighed by its price. For example, costs of 2 and 1 at
    // prices 3 and 4 give 10, so v is 0.35.
    for (int k = 0; k < kResourceCount; ++k) {
        costValue += game.rules.cost[static_cast<std::size_t>(building)][static_cast<std::size_t>(k)] * price(game, k);
    }
    const float v = 0.035f * static_cast<float>(costValue);
    const int m = largestInfrastructureBesides(game, builder);
    // A Palace is always worth 1. Any other building is worth v scaled by how far the builder
    // trails the largest other infrastructure. A builder at 3 against 5 gets v × 1.3, and a
    // builder leading by more than 11 gets a negative value.
    const float dB =
        building == Palace ? 1.0f : v * (1.1f + 0.1f * static_cast<float>(m - infrastructure(recordOf(game, builder))));

    AppraisalEvent& event = newEvent("Building");
    addEffect(event, nameOf(game, builder), goal, dB);
    // The bot's own effect is added only when someone else built, and only when the bot has a
    // valid index.
    if (builder != game.ownIndex && game.validPlayer(game.ownIndex)) {
        const PlayerRecord& own = recordOf(game, game.ownIndex);
        const int ownInfrastructure = infrastructure(own);
        float dO = 0;
        // Any Walls built by another player always falls through to the negative branch, whatever
        // the bot's own state.
        if (building != Walls && own.bld[Walls] >= 1) {
            dO = 0.25f * v;
        } else if (building != Walls && ownInfrastructure >= game.rules.buildingsNeeded) {
            dO = 0.5f * v;
        } else {
            const int mOwn = largestInfrastructureBesides(game, game.ownIndex);
            // This mirrors the builder's formula from the bot's side, negated. The further the bot
            // trails the leader, the worse another's building is for it.
            dO = -v * (1.1f + 0.1f * static_cast<float>(mOwn - ownInfrastructure));
        }
        // The bot's effect is a fifth of the value computed above.
        addEffect(event, nameOf(game, game.ownIndex), goal, 0.2f * dO);
    }
    addAgent(event, nameOf(game, builder));
    appraise(event);
}

void EmotionEngine::appraiseAuctionBids(const GameView& game, const AuctionRecord& stored,
                                        const AuctionRecord& newRecord) {
    const int goal = goalIndex("Build");
    if (goal < 0 || !game.validPlayer(game.ownIndex)) return;
    const std::string_view self = nameOf(game, game.ownIndex);
    // lot is the value of what the bot itself offered in the stored record. Every bid is measured
    // against it.
    const int lot = offeredValue(game.rules, stored.offers[static_cast<std::size_t>(game.ownIndex)]);
    // The loop stays within both the table size and kMaxPlayers.
    const int count = std::min(static_cast<int>(game.players.size()), kMaxPlayers);
    for (int i = 0; i < count; ++i) {
        if (i == game.ownIndex) continue;
        const Amounts& bid = newRecord.offers[static_cast<std::size_t>(i)];
        // Only bids that changed since the stored record are appraised, and not one whose first
        // amount is negative.
        if (bid == stored.offers[static_cast<std::size_t>(i)] || bid[0] < 0) continue;
        AppraisalEvent& event = newEvent("Auction Bid");
        // For example, a bid worth 30 against a lot of 20 gives 0.5, and a bid below the lot gives
        // a negative value. Each changing bidder gets its own event and appraisal.
        addEffect(event, self, goal, 0.05f * static_cast<float>(cashValue(game.rules, bid) - lot));
        addAgent(event, nameOf(game, i));
        appraise(event);
    }
}

void EmotionEngine::appraiseAuctionWon(const GameView& game, const AuctionRecord& auction) {
    const int goal = goalIndex("Build");
    const int auctioneer = auction.auctioneer;
    if (goal < 0 || !game.validPlayer(game.ownIndex) || !game.validPlayer(auctioneer)) return;
    const int lot = offeredValue(game.rules, auction.offers[static_cast<std::size_t>(auctioneer)]);
    const int bid = cashValue(game.rules, auction.offers[static_cast<std::size_t>(game.ownIndex)]);
    // Nothing is appraised when the bot paid at least what the auctioneer's lot is worth.
    if (lot <= bid) return;
    AppraisalEvent& event = newEvent("Auction Won");
    // For example, a lot worth 20 won for 12 gives 0.075 × 8 + 0.15 = 0.75.
    addEffect(event, nameOf(game, game.ownIndex), goal, 0.075f * static_cast<float>(lot - bid) + 0.15f);
    addAgent(event, nameOf(game, auctioneer));
    appraise(event);
}

void EmotionEngine::appraiseAuctionFail(const GameView& game) {
    const int goal = goalIndex("Build");
    if (goal < 0 || !game.validPlayer(game.ownIndex)) return;
    AppraisalEvent& event = newEvent("Auction Fail");
    // This has a fixed cost and no agent, so no player is credited with the failure.
    addEffect(event, nameOf(game, game.ownIndex), goal, -0.5f);
    appraise(event);
}

void EmotionEngine::appraiseBailOffer(const GameView& game, int jailed, int other, const Amounts& amounts) {
    const int goal = goalIndex("Build");
    if (goal < 0 || !game.validPlayer(game.ownIndex) || !game.validPlayer(jailed) || !game.validPlayer(other)) return;
    const float worth = bailWorth(game, jailed);
    const float price = static_cast<float>(cashValue(game.rules, amounts));
    // The jailed side gains when the price is below what freedom is worth to
    // it; the other party gains the difference the other way round.
    const bool selfJailed = jailed == game.ownIndex;
    const int counterpart = selfJailed ? other : jailed;
    // For example, with worth 4 and price 6 and the bot jailed, the bot gets −0.2 and the other
    // party gets +0.2. With the bot as the other party, the signs swap.
    const float forSelf = selfJailed ? 0.1f * (worth - price) : 0.1f * (price - worth);
    const float forCounterpart = selfJailed ? 0.1f * (price - worth) : 0.1f * (worth - price);
    AppraisalEvent& event = newEvent("Bail offer");
    addEffect(event, nameOf(game, game.ownIndex), goal, forSelf);
    addEffect(event, nameOf(game, counterpart), goal, forCounterpart);
    // The bot itself is the event's only agent.
    addAgent(event, nameOf(game, game.ownIndex));
    appraise(event);
}

void EmotionEngine::appraiseBailEnd(const GameView& game, bool accepted, int jailed, const Amounts& amounts) {
    const int goal = goalIndex("Build");
    if (goal < 0 || !game.validPlayer(game.ownIndex) || !game.validPlayer(jailed)) return;
    const float worth = bailWorth(game, jailed);
    const float price = static_cast<float>(cashValue(game.rules, amounts));
    // Only an accepted bail below its worth, or a refused one above it, is appraised. For example,
    // worth 4 and price 6 refused gives −0.2.
    if (!(accepted && price < worth) && !(!accepted && price > worth)) return;
    AppraisalEvent& event = newEvent("Bail end");
    addEffect(event, nameOf(game, game.ownIndex), goal, 0.1f * (worth - price));
    appraise(event);
}

void EmotionEngine::appraiseConspiracy(const GameView& game, const ConspiracyRecord& conspiracy) {
    const int goal = goalIndex("Build");
    if (goal < 0 || !game.validPlayer(conspiracy.target)) return;
    AppraisalEvent& event = newEvent("Conspiration");
    // The target always loses a full 1.0. The event may end with no agents when nobody both was
    // invited and pledged.
    addEffect(event, nameOf(game, conspiracy.target), goal, -1.0f);
    const int count = std::min(static_cast<int>(game.players.size()), kMaxPlayers);
    for (int i = 0; i < count; ++i) {
        if (conspiracy.invited[static_cast<std::size_t>(i)] != 0 && conspiracy.pledged(i)) {
            addAgent(event, nameOf(game, i));
        }
    }
    appraise(event);
}

void EmotionEngine::appraiseStealAttempt(const GameView& game, int victim, int resource) {
    // Unlike the builders above, this one needs no Build goal. It adds prospects rather than
    // appraising an event, and their reason matches the name of the event that a theft by the bot
    // gives.
    if (!game.validPlayer(game.ownIndex) || !game.validPlayer(victim)) return;
    const PlayerRecord& own = recordOf(game, game.ownIndex);
    const PlayerRecord& target = recordOf(game, victim);
    const bool aimed = resource >= 0 && resource < kResourceCount;
    // What the loot is worth to the bot: a tenth of the price, half as much
    // again when the building in view lacks it; an unknown blind loot 0.2.
    float value = 0.2f;
    if (aimed) {
        value = price(game, resource) * 0.1f;
        if (chosenCost(game, resource) > own.res[static_cast<std::size_t>(resource)]) value *= 1.5f;
    }
    // stealChance and bustedChance are percentages.
    Emotion hope;
    hope.reason = "Stealing";
    hope.type = Hope;
    // For example, a short resource at price 5 is worth 0.75. A 60 percent steal chance then gives
    // 0.75 × 0.001 × 60 = 0.045.
    hope.intensity = value * 0.001f * stealChance(game.rules, own, target, aimed ? resource : -1);
    addProspect(hope);
    Emotion fear;
    fear.reason = "Stealing";
    fear.type = Fear;
    // Fear ignores the loot's value. A 20 percent busted chance gives 0.14.
    fear.intensity = bustedChance(game.rules, own, target) * 0.007f;
    addProspect(fear);
}

}  // namespace tolvane::bot
