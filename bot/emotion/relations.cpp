// Relations toward other players and the liking derived from them.
#include <limits>

#include "emotion_engine.h"

namespace tolvane::bot {

Relation& EmotionEngine::relationFor(std::string_view name) {
    auto it = character.relations.find(name);
    if (it == character.relations.end()) it = character.relations.emplace(std::string(name), Relation{}).first;
    return it->second;
}

void EmotionEngine::updateRelation(std::string_view name, float intensity, const PadPoint& point) {
    Relation& r = relationFor(name);
    if (intensity == 0) return;
    if (r.numExp < std::numeric_limits<int>::max()) r.numExp += 1;
    r.totalIntensity += intensity;
    const float g = r.intensity;
    r.colour.p = (g * r.colour.p + intensity * point.p) / (intensity + g);
    r.colour.a = (g * r.colour.a + intensity * point.a) / (intensity + g);
    r.colour.d = (g * r.colour.d + intensity * point.d) / (intensity + g);
    r.intensity = r.totalIntensity / static_cast<float>(r.numExp);
}

float EmotionEngine::likingOf(std::string_view name) {
    const Relation& r = relationFor(name);
    const auto dist = [&r](int type) { return distance(r.colour, emotionPoint(type)); };
    float v = 1.0f;
    int current = Love;
    if (dist(Love) > dist(Liking)) {
        v = 0.33f;
        current = Liking;
    }
    if (dist(current) > dist(Disliking)) {
        v = -0.33f;
        current = Disliking;
    }
    if (dist(current) > dist(Hate)) v = -1.0f;
    return r.intensity * v;
}

}  // namespace tolvane::bot
