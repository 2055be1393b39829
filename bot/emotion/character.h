// The character the bot plays: its personality, mood, relations, emotions and
// prospects, plus the goals and events that the appraisal works on.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "emotion_types.h"

namespace tolvane::bot {

// One emotion, or one prospect (an emotion about something expected).
struct Emotion {
    std::string reason;  // name of the event that caused it
    int type = Joy;      // EmotionType
    float intensity = 0;
    // Emotion list: the emotion is active. Prospect list: the prospect is
    // recurring (kept after the expected event has happened).
    bool flag = false;
    bool prospectActive = false;       // prospect list only
    std::vector<std::string> targets;  // players the emotion is aimed at

    bool operator==(const Emotion&) const = default;
};

// What the character has felt toward one player.
struct Relation {
    int numExp = 0;
    float totalIntensity = 0;
    float intensity = 0;  // mean intensity
    PadPoint colour;      // intensity-weighted mean point

    bool operator==(const Relation&) const = default;
};

struct Personality {
    float extraversion = 0;
    float agreeableness = 0;
    float neuroticism = 0;
    float openness = 0;
    float conscientiousness = 0;

    bool operator==(const Personality&) const = default;
};

struct Character {
    std::string path;  // file it was loaded from
    std::string name;  // empty until a character is loaded
    // False when the file held more than was read (an element beside the
    // character): rewriting it would lose that, so it is never rewritten.
    bool wholeFile = true;
    // Keyed by player name in byte-wise order; std::less<> allows lookups by string_view.
    std::map<std::string, Relation, std::less<>> relations;
    PadPoint emotionCentre;
    PadPoint mood;
    Personality personality;
    std::vector<Emotion> emotions;
    std::vector<Emotion> prospects;  // Hope or Fear

    bool loaded() const { return !name.empty(); }
};

struct Goal {
    std::string name;
    float importance = 0;
};

// A player whose action the event is; praise is computed by the appraisal.
struct EventAgent {
    std::string name;
    float praise = 0;
};

// A player the event affects: positive desirability helps the goal.
struct EventEffect {
    std::string name;
    int goal = 0;  // index into the goal list
    float desirability = 0;
};

struct AppraisalEvent {
    std::string name;  // becomes the reason of every emotion it causes
    std::vector<EventAgent> agents;
    std::vector<EventEffect> effects;
};

// Called for each emotion that turns from inactive to active in an update.
using EmotionHook = std::function<void(const Emotion&)>;

}  // namespace tolvane::bot
