// Emotion type lookups by index and by name.
#include "emotion_types.h"

namespace tolvane::bot {

std::string_view emotionTypeName(int type) {
    if (type < 0 || type >= kEmotionTypeCount) return {};
    return kEmotionTypes[static_cast<std::size_t>(type)].name;
}

std::optional<EmotionType> emotionTypeFromName(std::string_view name) {
    for (int i = 0; i < kEmotionTypeCount; ++i) {
        if (kEmotionTypes[static_cast<std::size_t>(i)].name == name) return static_cast<EmotionType>(i);
    }
    return std::nullopt;
}

}  // namespace tolvane::bot
