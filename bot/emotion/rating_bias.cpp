// The emotional bias of the bot's action ratings: fears and hopes about
// recurring events, anger, liking, dominance and traits bend each rating
// within a fixed range.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "emotion_engine.h"

namespace tolvane::bot {
namespace {

// Limits v to -range..+range; a value exactly at a bound passes unchanged.
float clampTo(float v, float range) { return std::min(std::max(v, -range), range); }

// One prospect strength a rating asks for: the active prospects of `type`
// caused by the event `reason`.
struct ProspectQuery {
    int type;
    std::string_view reason;
};

// The strengths of two queries in one pass over the prospects; each sum adds
// its prospects in list order, as prospectStrength does.
std::array<float, 2> prospectStrengths(const std::vector<Emotion>& prospects, ProspectQuery first,
                                       ProspectQuery second) {
    // Both sums start at zero, so a query that matches nothing contributes 0.
    std::array<float, 2> sums{};
    for (const Emotion& p : prospects) {
        if (!p.prospectActive) continue;
        if (p.type == first.type && p.reason == first.reason) sums[0] += p.intensity;
        if (p.type == second.type && p.reason == second.reason) sums[1] += p.intensity;
    }
    return sums;
}

}  // namespace

// With no reason given, the active prospects of that type are summed over every reason.
float EmotionEngine::prospectStrength(int type, std::optional<std::string_view> reason) const {
    float sum = 0;
    for (const Emotion& p : character_.prospects) {
        if (p.type == type && p.prospectActive && (!reason || p.reason == *reason)) sum += p.intensity;
    }
    return sum;
}

// With no name, the intensities of all active anger are summed in full. With a name, only anger
// aimed at that player counts, and only the part above the threshold set by the relation's colour.
// Because relationFor is called, a relation may be created, which is why this method is not const.
float EmotionEngine::angerToward(std::optional<std::string_view> name) {
    float sum = 0;
    for (const Emotion& e : character_.emotions) {
        if (e.type != Anger || !e.flag) continue;
        if (!name) {
            sum += e.intensity;
            continue;
        }
        if (std::find(e.targets.begin(), e.targets.end(), *name) == e.targets.end()) continue;
        const float t = thresholdAt(relationFor(*name).colour, Anger);
        if (e.intensity > t) sum += e.intensity - t;
    }
    return sum;
}

// Only a positive value is measured against the threshold, and the result can be negative: a value
// of 0.4 against a threshold of 0.5 gives -0.1. A value of 0 or less gives 0.
float EmotionEngine::excess(float value, int type) const { return value > 0 ? value - activationThreshold(type) : 0; }

// Buildings other than Guild, Harbor and Tower get no bias. Whatever the sum of the terms, the
// rating moves by at most 0.5 either way.
float EmotionEngine::adjustBuildRating(float value, int building) {
    const float dominance = character_.mood.d;
    const Personality& traits = character_.personality;
    float bias = 0;
    switch (building) {
        case Guild:
            // Expected stealing, high dominance and general anger favour a Guild; agreeable and
            // conscientious traits count against it, each term capped on its own.
            bias = excess(prospectStrength(Fear, "Stealing"), Fear) + clampTo(dominance, 0.3f) +
                   clampTo(excess(angerToward(), Anger), 0.3f) - clampTo(traits.agreeableness, 0.2f) -
                   clampTo(traits.conscientiousness, 0.2f);
            break;
        case Harbor: {
            const auto [failFear, bidFear] =
                prospectStrengths(character_.prospects, {Fear, "Auction Fail"}, {Fear, "Auction Bid"});
            // The bid fear counts at one fifth of the fail fear, and dominance lowers the bias.
            bias = excess(failFear, Fear) + 0.2f * excess(bidFear, Fear) - clampTo(dominance, 0.3f);
            break;
        }
        case Tower:
            bias = 1.5f * excess(prospectStrength(Fear, "Theft"), Fear);
            break;
        default:
            break;
    }
    return value + clampTo(bias, 0.5f);
}

// Liking the target and expecting stealing lower the bias, while anger at that player raises it.
// The total is capped at ±0.7.
float EmotionEngine::adjustStealRating(std::string_view player, float value) {
    const Personality& traits = character_.personality;
    const float bias = -likingOf(player) + excess(angerToward(player), Anger) -
                       clampTo(traits.conscientiousness, 0.3f) - clampTo(traits.agreeableness, 0.3f) -
                       excess(prospectStrength(Fear, "Stealing"), Fear);
    return value + clampTo(bias, 0.7f);
}

float EmotionEngine::adjustAuctionRating(float value) {
    const auto [bidHope, failFear] =
        prospectStrengths(character_.prospects, {Hope, "Auction Bid"}, {Fear, "Auction Fail"});
    // Hope for the bid raises the rating, fear of failure lowers it, and dominance adds at most
    // 0.2.
    const float bias = excess(bidHope, Hope) - excess(failFear, Fear) + clampTo(character_.mood.d, 0.2f);
    return value + clampTo(bias, 0.7f);
}

float EmotionEngine::adjustConspireRating(std::string_view player, float value) {
    const auto [buildingFear, buildingHope] =
        prospectStrengths(character_.prospects, {Fear, "Building"}, {Hope, "Building"});
    // Anger at the player and fear about buildings favour conspiring, while hope about buildings
    // counts against it.
    const float bias = excess(angerToward(player), Anger) + excess(buildingFear, Fear) - excess(buildingHope, Hope);
    return value + clampTo(bias, 0.7f);
}

float EmotionEngine::adjustTradeRating(float value) {
    const auto [failFear, bidHope] =
        prospectStrengths(character_.prospects, {Fear, "Auction Fail"}, {Hope, "Auction Bid"});
    // This mirrors adjustAuctionRating with every sign reversed, so a state that makes an auction
    // more attractive makes a trade less attractive.
    const float bias = excess(failFear, Fear) - excess(bidHope, Hope) - clampTo(character_.mood.d, 0.2f);
    return value + clampTo(bias, 0.7f);
}

}  // namespace tolvane::bot
