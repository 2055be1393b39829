// Appraisal of game events: the personality bends desirability and praise,
// then consequences for the character (joy, distress, hopes and fears and
// their outcomes), actions of agents (pride, shame, admiration, reproach),
// compound emotions (gratification, remorse, gratitude, anger) and the
// fortunes of others (happy for, pity, gloating, resentment).
#include <algorithm>
#include <cmath>

#include "bounds.h"
#include "emotion_engine.h"

namespace tolvane::bot {
namespace {

// An emotion's intensity bent by the praise q of the agent responsible for
// an outcome worth x. Praise may lie beyond +-1 (it sums over the event's
// effects); the factors q + 1 and 1 - q then stop at 0, not below.
float modulated(float intensity, float q, float x) {
    // Examples: with x > 0, q = 0.5 halves the intensity and q = -0.3 keeps 0.7 of it. With x < 0,
    // q = 1.5 gives 0. Zero praise or a zero outcome leaves the intensity as it was.
    if (x > 0) {
        if (q > 0) return intensity * q;
        if (q < 0) return intensity * std::max(q + 1.0f, 0.0f);
    } else if (x < 0) {
        if (q > 0) return intensity * std::max(1.0f - q, 0.0f);
        if (q < 0) return intensity * -q;
    }
    return intensity;
}

// The target list of an emotion aimed at one player.
std::span<const std::string> aimedAt(const std::string& name) { return {&name, 1}; }

}  // namespace

// Duplicate names are kept as separate goals; goalIndex finds the first.
int EmotionEngine::addGoal(const std::string& name, float importance) {
    goals_.push_back(Goal{name, importance});
    return static_cast<int>(goals_.size()) - 1;
}

int EmotionEngine::goalIndex(std::string_view name) const {
    for (std::size_t i = 0; i < goals_.size(); ++i) {
        if (goals_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

float EmotionEngine::goalImportance(int goal) const {
    // An unknown goal, such as -1, weighs 0, so its effect's desirability counts for nothing.
    if (goal < 0 || static_cast<std::size_t>(goal) >= goals_.size()) return 0;
    return goals_[static_cast<std::size_t>(goal)].importance;
}

Relation& EmotionEngine::Appraisal::agentRelation(EmotionEngine& engine, std::size_t i) {
    // Looked up on first use and cached for the rest of this appraisal. The cached pointer relies
    // on relations staying in place while appraising_ is set.
    if (agentRelations[i] == nullptr) agentRelations[i] = &engine.relationFor(event.agents[i].name);
    return *agentRelations[i];
}

Relation& EmotionEngine::Appraisal::effectRelation(EmotionEngine& engine, std::size_t i) {
    if (effectRelations[i] == nullptr) effectRelations[i] = &engine.relationFor(event.effects[i].name);
    return *effectRelations[i];
}

void EmotionEngine::appraise(AppraisalEvent& event) {
    // Relations the appraisal meets stay where they are until it is over;
    // then any beyond the limit are forgotten.
    struct Hold {
        EmotionEngine& engine;
        explicit Hold(EmotionEngine& e) : engine(e) { engine.appraising_ = true; }
        // Runs however appraise is left, so the hold is always released and the relations are
        // trimmed back to kMaxRelations.
        ~Hold() {
            engine.appraising_ = false;
            engine.strangers_.clear();
            engine.forgetLeastKnown(kMaxRelations);
        }
    } hold(*this);
    const Personality& traits = character_.personality;
    for (EventEffect& effect : event.effects) {
        // Bounded first, then shifted, so a neurotic character finds a neutral effect undesirable
        // and the shifted value may pass the bound.
        effect.desirability = bounded(effect.desirability, -kDesirabilityLimit, kDesirabilityLimit);
        effect.desirability -= traits.neuroticism * config_.neuroticDesireInfl;
    }

    const std::size_t agentCount = event.agents.size();
    const std::size_t effectCount = event.effects.size();
    // One buffer of cached relation pointers: the first agentCount slots belong to agents, the
    // rest to effects, in the same order.
    appraisalRelations_.assign(agentCount + effectCount, nullptr);
    Appraisal appraisal{event, std::span(appraisalRelations_).first(agentCount),
                        std::span(appraisalRelations_).subspan(agentCount)};

    for (EventAgent& agent : event.agents) {
        const bool agentIsSelf = isSelf(agent.name);
        float praise = 0;
        // Praise sums every effect. An effect on the character counts 1.35 × d. Any other counts
        // half the liking plus d, halved again when it falls on the agent itself. For example, d =
        // 0.4 and liking 0.6 give 0.7, or 0.35 for the agent's own effect.
        for (std::size_t i = 0; i < effectCount; ++i) {
            const EventEffect& effect = event.effects[i];
            float d = effect.desirability * goalImportance(effect.goal) -
                      traits.conscientiousness * config_.conscientiousPraiseInfl;
            if (!agentIsSelf) d += traits.agreeableness * config_.agreeablePraiseInfl;
            float t = 0;
            if (isSelf(effect.name)) {
                t = 1.35f * d;
            } else {
                t = 0.5f * likingOf(appraisal.effectRelation(*this, i)) + d;
                if (effect.name == agent.name) t = t / 2.0f;
            }
            praise += t;
        }
        agent.praise = praise;
    }

    // Only effects on the character itself give outcome, joy and compound emotions; effects on
    // others go to the fortune-of-others rule.
    for (std::size_t e = 0; e < effectCount; ++e) {
        const EventEffect& effect = event.effects[e];
        if (!isSelf(effect.name)) {
            fortuneOfOthersRule(appraisal, e);
            continue;
        }
        const float x = goalImportance(effect.goal) * effect.desirability;
        bool matched = false;
        auto& prospects = character_.prospects;
        for (std::size_t i = 0; i < prospects.size();) {
            Emotion& prospect = prospects[i];
            if (prospect.reason != event.name || !prospect.prospectActive) {
                ++i;
                continue;
            }
            matched = true;
            outcomeRule(appraisal, prospect, x);
            // A prospect whose flag is cleared is erased, and i stays put so the next prospect,
            // now at index i, is not skipped.
            if (!prospects[i].flag) {
                prospects.erase(prospects.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        // Joy or distress, and a new prospect, come only when no active prospect already expected
        // this event.
        if (!matched) joyRule(appraisal, effect, x);

        // The character's own part in the outcome gives gratification or remorse; other agents get
        // gratitude or anger aimed at them.
        for (const EventAgent& agent : event.agents) {
            if (!isSelf(agent.name)) continue;
            addEmotion(appraisal, x < 0 ? Remorse : Gratification, modulated(std::fabs(x), agent.praise, x));
        }
        for (const EventAgent& agent : event.agents) {
            if (isSelf(agent.name)) continue;
            addEmotion(appraisal, x < 0 ? Anger : Gratitude, modulated(std::fabs(x), agent.praise, x),
                       aimedAt(agent.name));
        }
    }

    // Runs last, so the relation changes from admiration and reproach do not affect the liking the
    // praise sums and the fortune-of-others rule used above.
    for (std::size_t i = 0; i < agentCount; ++i) praiseRule(appraisal, i);
    if (trace_) trace_->appraised(*this, event);
}

void EmotionEngine::outcomeRule(Appraisal& appraisal, Emotion& prospect, float x) {
    // a is how far the outcome passed the prospect. For example, a hope of 0.5 meeting x = 0.8
    // gives a = 0.3: satisfaction 0.3, and the hope grows by 0.3 × confirmFactor.
    const float a = x - prospect.intensity;
    const bool hope = prospect.type == Hope;
    int type = 0;
    if (a >= 0) {
        type = hope ? Satisfaction : FearsConfirmed;
        prospect.intensity = boundedIntensity(prospect.intensity + a * config_.confirmFactor);
    } else {
        type = hope ? Disappointment : Relief;
        // A disappointed hope or relieved fear may fall below 0: it stops there.
        prospect.intensity = boundedIntensity(prospect.intensity + a * config_.disappointFactor);
    }
    addEmotion(appraisal, type, std::fabs(a));
}

void EmotionEngine::joyRule(Appraisal& appraisal, const EventEffect& effect, float x) {
    // Zero desirability counts as good, giving joy and hope.
    const bool good = effect.desirability >= 0;
    addEmotion(appraisal, good ? Joy : Distress, std::fabs(x));
    Emotion prospect;
    prospect.type = good ? Hope : Fear;
    prospect.intensity = config_.prospectEmotionFactor * std::fabs(x);
    prospect.reason = appraisal.event.name;
    prospect.flag = true;  // recurring: the character expects this to happen again
    addProspect(std::move(prospect));
}

void EmotionEngine::fortuneOfOthersRule(Appraisal& appraisal, std::size_t e) {
    const EventEffect& effect = appraisal.event.effects[e];
    const float liking = likingOf(appraisal.effectRelation(*this, e));
    // A neutral relation gives no emotion. Otherwise a liked player's good luck gives happy-for
    // and bad luck gives pity; a disliked player's good luck gives resentment and bad luck gives
    // gloating. The intensity is not weighted by goal importance.
    if (liking == 0) return;
    const bool good = effect.desirability >= 0;
    const int type = liking > 0 ? (good ? HappyFor : Pity) : (good ? Resentment : Gloating);
    addEmotion(appraisal, type, std::fabs(liking * effect.desirability), aimedAt(effect.name));
}

void EmotionEngine::praiseRule(Appraisal& appraisal, std::size_t i) {
    const EventAgent& agent = appraisal.event.agents[i];
    const float intensity = std::fabs(agent.praise);
    // Praise of the character itself only gives pride or shame; no relation is changed.
    if (isSelf(agent.name)) {
        addEmotion(appraisal, agent.praise >= 0 ? Pride : Shame, intensity);
        return;
    }
    const int type = agent.praise >= 0 ? Admiration : Reproach;
    // The intensity addEmotion returns, not the raw praise, moves the relation toward this
    // emotion's point.
    const float scaled = addEmotion(appraisal, type, intensity, aimedAt(agent.name));
    updateRelation(appraisal.agentRelation(*this, i), scaled, emotionPoint(type));
}

}  // namespace tolvane::bot
