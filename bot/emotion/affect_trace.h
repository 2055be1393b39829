// The seam through which the emotion engine tells a recorder about every step
// it takes: each appraised event and each per-turn update. The engine holds
// at most one recorder and calls it only when one is attached, so a bot that
// records nothing pays one null test per step.
#pragma once

namespace tolvane::bot {

class EmotionEngine;
struct AppraisalEvent;

class AffectTrace {
public:
    virtual ~AffectTrace() = default;
    // After `event` was appraised; its desirabilities are those the appraisal
    // used (bounded and shifted by neuroticism).
    virtual void appraised(EmotionEngine& engine, const AppraisalEvent& event) = 0;
    // After an update of emotions, mood and prospects.
    virtual void updated(EmotionEngine& engine) = 0;
};

}  // namespace tolvane::bot
