// Emotions and prospects: activation thresholds, adding and merging, and the
// per-turn update that decays emotions, moves the mood and settles prospects.
#include <algorithm>
#include <vector>

#include "bounds.h"
#include "emotion_engine.h"

namespace tolvane::bot {
namespace {

// The merge of two intensities of one emotion, within the safety bound: two
// intensities above 1 merge into a negative one (4.5 and 4.5 give -11.25).
float merged(float old, float added) { return boundedIntensity(old + (1.0f - old) * added); }

}  // namespace

float EmotionEngine::thresholdAt(const PadPoint& point, int type) const {
    return thresholdAtDistance(distance(point, emotionPoint(type)));
}

float EmotionEngine::thresholdAtDistance(float distance) const {
    return distance * config_.thresholdFactor / 3.5f -
           character_.personality.extraversion * config_.extravertedThresholdInfl;
}

float EmotionEngine::activationThreshold(int type) const { return thresholdAt(character_.mood, type); }

float EmotionEngine::extraversionFactor(float minimum, float maximum) const {
    return minimum + (maximum - minimum) * 0.5f * (character_.personality.extraversion + 1.0f);
}

float EmotionEngine::addEmotion(const AppraisalEvent& event, Emotion emotion) {
    std::vector<Relation*> agentRelations(event.agents.size(), nullptr);
    Appraisal appraisal{event, agentRelations, {}};
    const bool mergedIntoOld = feelEmotion(appraisal, emotion.type, emotion.intensity, emotion.targets);
    const float intensity = emotion.intensity;
    if (!mergedIntoOld) {
        emotion.reason = event.name;
        character_.emotions.push_back(std::move(emotion));
    }
    return intensity;
}

float EmotionEngine::addEmotion(Appraisal& appraisal, int type, float intensity, std::span<const std::string> targets) {
    if (!feelEmotion(appraisal, type, intensity, targets)) {
        Emotion& added = character_.emotions.emplace_back();
        added.reason = appraisal.event.name;
        added.type = type;
        added.intensity = intensity;
        added.targets.assign(targets.begin(), targets.end());
    }
    return intensity;
}

bool EmotionEngine::feelEmotion(Appraisal& appraisal, int type, float& intensity,
                                std::span<const std::string> targets) {
    const AppraisalEvent& event = appraisal.event;
    intensity = boundedIntensity(intensity * extraversionFactor(config_.extravertedEmotionIntensityFacMin,
                                                                config_.extravertedEmotionIntensityFacMax));
    for (std::size_t i = 0; i < event.agents.size(); ++i) {
        if (!isSelf(event.agents[i].name))
            updateRelation(appraisal.agentRelation(*this, i), intensity, emotionPoint(type));
    }
    bool found = false;
    for (Emotion& old : character_.emotions) {
        if (old.type == type && old.reason == event.name && std::ranges::equal(old.targets, targets)) {
            old.intensity = merged(old.intensity, intensity);
            found = true;
        }
    }
    return found;
}

void EmotionEngine::addProspect(Emotion prospect) {
    const float f =
        extraversionFactor(config_.extravertedProspectIntensityFacMin, config_.extravertedProspectIntensityFacMax);
    const float o = character_.personality.openness * config_.openOptiInfl;
    const float n = character_.personality.neuroticism * config_.neuroticPessiInfl;
    if (prospect.type == Hope) {
        prospect.intensity = boundedIntensity(prospect.intensity * f + o - n);
    } else {
        prospect.intensity = boundedIntensity(prospect.intensity * f - o + n);
    }
    bool found = false;
    for (Emotion& old : character_.prospects) {
        if (old.type == prospect.type && old.reason == prospect.reason && old.flag == prospect.flag) {
            old.intensity = merged(old.intensity, prospect.intensity);
            found = true;
        }
    }
    if (!found) {
        prospect.prospectActive = activationThreshold(prospect.type) <= prospect.intensity;
        character_.prospects.push_back(std::move(prospect));
    }
}

void EmotionEngine::updateEmotions(float dt) {
    // Decay and activation, all against the mood as it was before this update.
    float activeSum = 0;
    // Copies of the emotions that turned active, for the hook. The list is
    // taken out of the engine while in use, so that a hook that updates the
    // engine again gets a list of its own; its capacity, and that of the
    // copies' strings, is reused from update to update.
    std::vector<Emotion> activated = std::move(activated_);
    std::size_t activatedCount = 0;
    auto& emotions = character_.emotions;
    // Decayed-out emotions are dropped by moving the kept ones forward in one
    // pass, in their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < emotions.size(); ++i) {
        Emotion& e = emotions[i];
        // One distance serves the decay and the threshold: the mood stays put during this pass.
        const float fromMood = distance(character_.mood, emotionPoint(e.type));
        const float s = fromMood * 1.5f / 3.5f + 0.5f;
        const float decay =
            (e.type >= 0 && e.type < kEmotionTypeCount) ? config_.decay[static_cast<std::size_t>(e.type)] : 10.0f;
        e.intensity = boundedIntensity(e.intensity - dt * s / decay);
        if (e.intensity <= 0) continue;
        const bool wasActive = e.flag;
        e.flag = thresholdAtDistance(fromMood) <= e.intensity;
        if (e.flag) activeSum += e.intensity;
        if (!wasActive && e.flag && onEmotionActivated_) {
            if (activatedCount < activated.size()) {
                activated[activatedCount] = e;
            } else {
                activated.push_back(e);
            }
            ++activatedCount;
        }
        if (kept != i) emotions[kept] = std::move(e);
        ++kept;
    }
    emotions.erase(emotions.begin() + static_cast<std::ptrdiff_t>(kept), emotions.end());
    // The hook runs after the pass, so a hook that reaches back into the
    // engine cannot disturb the list being walked.
    for (std::size_t i = 0; i < activatedCount; ++i) onEmotionActivated_(activated[i]);
    activated_ = std::move(activated);

    updateMood(dt, activeSum, emotions.size());
    returnToBaseMood(dt);
    character_.mood = bounded(character_.mood, kMoodLimit);

    auto& prospects = character_.prospects;
    kept = 0;
    for (std::size_t i = 0; i < prospects.size(); ++i) {
        Emotion& p = prospects[i];
        p.prospectActive = activationThreshold(p.type) <= p.intensity;
        if (p.intensity > 1.0f) {
            p.intensity = 1.0f;
        } else if (p.intensity <= 0) {
            continue;
        }
        if (kept != i) prospects[kept] = std::move(p);
        ++kept;
    }
    prospects.erase(prospects.begin() + static_cast<std::ptrdiff_t>(kept), prospects.end());
    if (trace_) trace_->updated(*this);
}

}  // namespace tolvane::bot
