// The vocabulary of the emotion engine: points in pleasure-arousal-dominance
// space and the 24 emotion types with their display names and fixed points.
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace tolvane::bot {

// A point in pleasure-arousal-dominance space; nothing clamps the components.
struct PadPoint {
    float p = 0;  // pleasure
    float a = 0;  // arousal
    float d = 0;  // dominance

    bool operator==(const PadPoint&) const = default;
};

// Inline: the engine measures distances many times per event and update.
inline float distance(const PadPoint& x, const PadPoint& y) {
    const float dp = x.p - y.p;
    const float da = x.a - y.a;
    const float dd = x.d - y.d;
    return std::sqrt(dp * dp + da * da + dd * dd);
}

// Index into the emotion type table. The table is in alphabetical order of the
// names; chat lines and every other table of the bot use these indices.
enum EmotionType : int {
    Admiration = 0,
    Anger = 1,
    Disliking = 2,
    Disappointment = 3,
    Distress = 4,
    Fear = 5,
    FearsConfirmed = 6,
    Gloating = 7,
    Gratification = 8,
    Gratitude = 9,
    HappyFor = 10,
    Hate = 11,
    Hope = 12,
    Joy = 13,
    Liking = 14,
    Love = 15,
    Pity = 16,
    Pride = 17,
    Relief = 18,
    Remorse = 19,
    Reproach = 20,
    Resentment = 21,
    Satisfaction = 22,
    Shame = 23,
};

inline constexpr int kEmotionTypeCount = 24;
inline constexpr int kNoEmotion = 24;  // "no emotion" in tables indexed by type

struct EmotionTypeInfo {
    std::string_view name;
    PadPoint point;
};

inline constexpr std::array<EmotionTypeInfo, kEmotionTypeCount> kEmotionTypes = {{
    {"Admiration", {0.5f, 0.3f, -0.2f}},
    {"Anger", {-0.51f, 0.59f, 0.25f}},
    {"Disliking", {-0.4f, 0.2f, 0.1f}},
    {"Disappointment", {-0.3f, 0.1f, -0.4f}},
    {"Distress", {-0.4f, -0.2f, -0.5f}},
    {"Fear", {-0.64f, 0.6f, -0.43f}},
    {"Fears confirmed", {-0.5f, -0.3f, -0.7f}},
    {"Gloating", {0.3f, -0.3f, -0.1f}},
    {"Gratification", {0.6f, 0.5f, 0.4f}},
    {"Gratitude", {0.4f, 0.2f, -0.3f}},
    {"Happy for", {0.4f, 0.2f, 0.2f}},
    {"Hate", {-0.6f, 0.6f, 0.3f}},
    {"Hope", {0.2f, 0.2f, -0.1f}},
    {"Joy", {0.4f, 0.2f, 0.1f}},
    {"Liking", {0.4f, 0.16f, -0.24f}},
    {"Love", {0.3f, 0.1f, 0.2f}},
    {"Pity", {-0.4f, -0.2f, -0.5f}},
    {"Pride", {0.4f, 0.3f, 0.3f}},
    {"Relief", {0.2f, -0.3f, 0.4f}},
    {"Remorse", {-0.3f, 0.1f, -0.6f}},
    {"Reproach", {-0.3f, -0.1f, 0.4f}},
    {"Resentment", {-0.2f, -0.3f, -0.2f}},
    {"Satisfaction", {0.3f, -0.2f, 0.4f}},
    {"Shame", {-0.3f, 0.1f, -0.6f}},
}};

// Display name of a type; "" for an index outside 0..23.
std::string_view emotionTypeName(int type);
// Fixed point of a type; the origin for an index outside 0..23.
inline PadPoint emotionPoint(int type) {
    if (type < 0 || type >= kEmotionTypeCount) return {};
    return kEmotionTypes[static_cast<std::size_t>(type)].point;
}
// The type whose name equals `name` exactly (case and blanks count).
std::optional<EmotionType> emotionTypeFromName(std::string_view name);

}  // namespace tolvane::bot
