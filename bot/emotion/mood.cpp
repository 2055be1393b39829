// Personality and mood: the base mood, the pull or push of the active
// emotions, the return to the base mood, and the mood octants.
#include <cmath>

#include "emotion_engine.h"

namespace tolvane::bot {
namespace {

// Each of the eight sign combinations of pleasure, arousal and dominance appears exactly once, and
// the position in this table is the octant number that moodOctant returns.
constexpr std::array<PadPoint, 8> kOctantDirections = {{
    {-1, 1, 1},
    {1, -1, -1},
    {1, 1, 1},
    {-1, -1, -1},
    {1, 1, -1},
    {-1, -1, 1},
    {1, -1, 1},
    {-1, 1, -1},
}};

float dot(const PadPoint& x, const PadPoint& y) { return x.p * y.p + x.a * y.a + x.d * y.d; }

}  // namespace

// A fixed linear map from the five traits to a point in pleasure, arousal and dominance; a
// personality with every trait at 0 gives the origin.
PadPoint baseMood(const Personality& t) {
    return {
        0.21f * t.extraversion + 0.59f * t.agreeableness + 0.19f * t.neuroticism,
        0.15f * t.openness + 0.30f * t.agreeableness - 0.57f * t.neuroticism,
        0.25f * t.openness + 0.17f * t.conscientiousness + 0.60f * t.extraversion - 0.32f * t.agreeableness,
    };
}

// Each octant is scored by projecting the mood onto its unit diagonal (direction divided by √3).
// Because of the >=, a tie goes to the later index, so a mood at the origin scores 0 everywhere
// and returns 7. For mood {0.5, 0.5, 0.5}, index 2 wins with 1.5/√3 ≈ 0.866. That projection,
// which is not divided by the mood's length, is the strength.
int moodOctant(const PadPoint& mood, float* strength) {
    const float root3 = std::sqrt(3.0f);
    int best = 0;
    float bestValue = dot(kOctantDirections[0], mood) / root3;
    for (int i = 1; i < 8; ++i) {
        const float c = dot(kOctantDirections[static_cast<std::size_t>(i)], mood) / root3;
        if (c >= bestValue) {
            best = i;
            bestValue = c;
        }
    }
    if (strength != nullptr) *strength = bestValue;
    return best;
}

// The centre is the intensity-weighted mean point of the flagged emotions, which needs a non-zero
// activeSum and emotionCount. Neuroticism sets the speed k: -1 gives 0.025, 0 gives 0.1625 and 1
// gives 0.3. Each call moves the mood by dt·k·(mean intensity).
void EmotionEngine::updateMood(float dt, float activeSum, std::size_t emotionCount) {
    PadPoint& centre = character_.emotionCentre;
    centre = {};
    for (const Emotion& e : character_.emotions) {
        if (!e.flag) continue;
        const float w = e.intensity / activeSum;
        const PadPoint q = emotionPoint(e.type);
        centre.p += w * q.p;
        centre.a += w * q.a;
        centre.d += w * q.d;
    }
    const float lengthSquared = dot(centre, centre);
    // With no flagged emotion, or weights that cancel, the centre has no direction, and dividing
    // by its length would fail.
    if (lengthSquared == 0) return;

    const float avg = activeSum / static_cast<float>(emotionCount);
    const float length = std::sqrt(lengthSquared);
    const PadPoint u{centre.p / length, centre.a / length, centre.d / length};
    const float k = (character_.personality.neuroticism + 1.0f) * 0.1375f + 0.025f;
    PadPoint& mood = character_.mood;
    PadPoint v = u;
    // While the mood's projection onto the centre's direction is below 1, it is pulled straight
    // toward the centre. From there on it is pushed further along that direction.
    if (dot(mood, u) < 1.0f) {
        const PadPoint toCentre{centre.p - mood.p, centre.a - mood.a, centre.d - mood.d};
        const float gap = std::sqrt(dot(toCentre, toCentre));
        if (gap == 0) return;  // already at the centre: no direction to move in
        v = {toCentre.p / gap, toCentre.a / gap, toCentre.d / gap};
    }
    const float step = dt * k * avg;
    mood.p += step * v.p;
    mood.a += step * v.a;
    mood.d += step * v.d;
}

// The mood moves toward the personality's base mood at a fixed speed of 0.02 per unit of dt,
// whatever the distance. A mood already at the base is left alone so that the division by the gap
// cannot fail.
void EmotionEngine::returnToBaseMood(float dt) {
    const PadPoint base = baseMood(character_.personality);
    PadPoint& mood = character_.mood;
    const PadPoint toBase{base.p - mood.p, base.a - mood.a, base.d - mood.d};
    const float distanceSquared = dot(toBase, toBase);
    if (distanceSquared == 0) return;
    const float gap = std::sqrt(distanceSquared);
    const float step = dt * 0.02f;
    mood.p += step * toBase.p / gap;
    mood.a += step * toBase.a / gap;
    mood.d += step * toBase.d / gap;
}

}  // namespace tolvane::bot
