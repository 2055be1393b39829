// Emotions and prospects: activation thresholds, adding and merging, and the
// per-turn update that decays emotions, moves the mood and settles prospects.
#include <vector>

#include "bounds.h"
#include "emotion_engine.h"

namespace tolvane::bot {
namespace {

// The merge of two intensities of one emotion, within the safety bound.
float merged(float old, float added) { return bounded(old + (1.0f - old) * added, -kIntensityLimit, kIntensityLimit); }

float boundedIntensity(float x) { return bounded(x, -kIntensityLimit, kIntensityLimit); }

}  // namespace

float EmotionEngine::thresholdAt(const PadPoint& point, int type) const {
    return distance(point, emotionPoint(type)) * config.thresholdFactor / 3.5f -
           character.personality.extraversion * config.extravertedThresholdInfl;
}

float EmotionEngine::activationThreshold(int type) const { return thresholdAt(character.mood, type); }

float EmotionEngine::extraversionFactor(float minimum, float maximum) const {
    return minimum + (maximum - minimum) * 0.5f * (character.personality.extraversion + 1.0f);
}

float EmotionEngine::addEmotion(const AppraisalEvent& event, Emotion emotion) {
    std::vector<Relation*> agentRelations(event.agents.size(), nullptr);
    Appraisal appraisal{event, agentRelations, {}};
    return addEmotion(appraisal, std::move(emotion));
}

float EmotionEngine::addEmotion(Appraisal& appraisal, Emotion emotion) {
    const AppraisalEvent& event = appraisal.event;
    const float intensity =
        boundedIntensity(emotion.intensity * extraversionFactor(config.extravertedEmotionIntensityFacMin,
                                                                config.extravertedEmotionIntensityFacMax));
    for (std::size_t i = 0; i < event.agents.size(); ++i) {
        if (!isSelf(event.agents[i].name))
            updateRelation(appraisal.agentRelation(*this, i), intensity, emotionPoint(emotion.type));
    }
    bool found = false;
    for (Emotion& old : character.emotions) {
        if (old.type == emotion.type && old.reason == event.name && old.targets == emotion.targets) {
            old.intensity = merged(old.intensity, intensity);
            found = true;
        }
    }
    if (!found) {
        emotion.intensity = intensity;
        emotion.reason = event.name;
        character.emotions.push_back(std::move(emotion));
    }
    return intensity;
}

void EmotionEngine::addProspect(Emotion prospect) {
    const float f =
        extraversionFactor(config.extravertedProspectIntensityFacMin, config.extravertedProspectIntensityFacMax);
    const float o = character.personality.openness * config.openOptiInfl;
    const float n = character.personality.neuroticism * config.neuroticPessiInfl;
    if (prospect.type == Hope) {
        prospect.intensity = boundedIntensity(prospect.intensity * f + o - n);
    } else {
        prospect.intensity = boundedIntensity(prospect.intensity * f - o + n);
    }
    bool found = false;
    for (Emotion& old : character.prospects) {
        if (old.type == prospect.type && old.reason == prospect.reason && old.flag == prospect.flag) {
            old.intensity = merged(old.intensity, prospect.intensity);
            found = true;
        }
    }
    if (!found) {
        prospect.prospectActive = activationThreshold(prospect.type) <= prospect.intensity;
        character.prospects.push_back(std::move(prospect));
    }
}

void EmotionEngine::updateEmotions(float dt) {
    // Decay and activation, all against the mood as it was before this update.
    float activeSum = 0;
    std::vector<Emotion> activated;
    auto& emotions = character.emotions;
    for (std::size_t i = 0; i < emotions.size();) {
        Emotion& e = emotions[i];
        const float s = distance(character.mood, emotionPoint(e.type)) * 1.5f / 3.5f + 0.5f;
        const float decay =
            (e.type >= 0 && e.type < kEmotionTypeCount) ? config.decay[static_cast<std::size_t>(e.type)] : 10.0f;
        e.intensity = boundedIntensity(e.intensity - dt * s / decay);
        if (e.intensity <= 0) {
            emotions.erase(emotions.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const bool wasActive = e.flag;
        e.flag = activationThreshold(e.type) <= e.intensity;
        if (e.flag) activeSum += e.intensity;
        if (!wasActive && e.flag && onEmotionActivated) activated.push_back(e);
        ++i;
    }
    // The hook runs after the pass, so a hook that reaches back into the
    // engine cannot disturb the list being walked.
    for (const Emotion& e : activated) onEmotionActivated(e);

    updateMood(dt, activeSum, emotions.size());
    returnToBaseMood(dt);
    character.mood = bounded(character.mood, kMoodLimit);

    auto& prospects = character.prospects;
    for (std::size_t i = 0; i < prospects.size();) {
        Emotion& p = prospects[i];
        p.prospectActive = activationThreshold(p.type) <= p.intensity;
        if (p.intensity > 1.0f) {
            p.intensity = 1.0f;
        } else if (p.intensity <= 0) {
            prospects.erase(prospects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    if (trace) trace->updated(*this);
}

}  // namespace tolvane::bot
