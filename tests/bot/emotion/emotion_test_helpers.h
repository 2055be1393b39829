// Small builders shared by the emotion engine tests.
#pragma once

#include <string>
#include <vector>

#include "emotion_engine.h"

namespace tolvane::testing {

using namespace tolvane::bot;

inline Emotion emotionOf(int type, float intensity, std::vector<std::string> targets = {}, std::string reason = "") {
    Emotion e;
    e.type = type;
    e.intensity = intensity;
    e.targets = std::move(targets);
    e.reason = std::move(reason);
    return e;
}

inline Emotion prospectOf(int type, const std::string& reason, float intensity, bool recurring, bool active) {
    Emotion p = emotionOf(type, intensity, {}, reason);
    p.flag = recurring;
    p.prospectActive = active;
    return p;
}

// Changes the engine's configuration as a bot does, through setConfig.
template <typename Change>
void changeConfig(EmotionEngine& engine, Change change) {
    EmotionConfig config = engine.config();
    change(config);
    engine.setConfig(config);
}

// Decay so slow that an update leaves intensities exactly as they are.
inline void freezeDecay(EmotionEngine& engine) {
    changeConfig(engine, [](EmotionConfig& config) { config.decay.fill(1e9f); });
}

inline PadPoint offset(PadPoint point, float dp, float da, float dd) {
    return {point.p + dp, point.a + da, point.d + dd};
}

}  // namespace tolvane::testing
