// The engine's safety bounds applied to one value (see emotion_engine.h for
// the limits and why they lie where they do). Internal to the engine.
#pragma once

#include <algorithm>
#include <cmath>

#include "emotion_engine.h"
#include "emotion_types.h"

namespace tolvane::bot {

// `x` within [low, high]; NaN, which carries no number, counts as 0 (brought
// into the range too).
inline float bounded(float x, float low, float high) { return std::clamp(std::isnan(x) ? 0.0f : x, low, high); }

// An emotion's or prospect's intensity: never negative, at most the limit.
inline float boundedIntensity(float x) { return bounded(x, 0.0f, kIntensityLimit); }

inline PadPoint bounded(const PadPoint& x, float limit) {
    return {bounded(x.p, -limit, limit), bounded(x.a, -limit, limit), bounded(x.d, -limit, limit)};
}

}  // namespace tolvane::bot
