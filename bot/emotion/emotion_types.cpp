// Emotion type lookups and distances in pleasure-arousal-dominance space.
#include "emotion_types.h"

#include <cmath>

namespace tolvane::bot {

float distance(const PadPoint& x, const PadPoint& y) {
    const float dp = x.p - y.p;
    const float da = x.a - y.a;
    const float dd = x.d - y.d;
    return std::sqrt(dp * dp + da * da + dd * dd);
}

std::string_view emotionTypeName(int type) {
    if (type < 0 || type >= kEmotionTypeCount) return {};
    return kEmotionTypes[static_cast<std::size_t>(type)].name;
}

PadPoint emotionPoint(int type) {
    if (type < 0 || type >= kEmotionTypeCount) return {};
    return kEmotionTypes[static_cast<std::size_t>(type)].point;
}

std::optional<EmotionType> emotionTypeFromName(std::string_view name) {
    for (int i = 0; i < kEmotionTypeCount; ++i) {
        if (kEmotionTypes[static_cast<std::size_t>(i)].name == name) return static_cast<EmotionType>(i);
    }
    return std::nullopt;
}

}  // namespace tolvane::bot
