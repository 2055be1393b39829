// The affect trace: one JSON object per line for every event the character
// appraises and every update of its emotions, with the game, the turn and
// the time, the event, every emotion and prospect, the mood and the liking
// of every other player. README ("Affect traces") lists the fields;
// scripts/plot-affect draws them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "affect_trace.h"
#include "bot_observer.h"
#include "clock.h"

namespace tolvane::bot {

struct GameModel;

class AffectTraceWriter final : public AffectTrace, public BotObserver {
public:
    // Keeps references to `game` (the bot's game copy, read for the current
    // player and the other players' names), `clock` and `out`: they must
    // outlive the writer. Several writers may share one stream if they run on
    // one thread (the bots of a simulated table); each line names its character.
    AffectTraceWriter(const GameModel& game, Clock& clock, std::ostream& out, std::uint64_t firstGame);

    // A game starts: the game number moves on (the first game keeps
    // `firstGame`), the turn count restarts and times count from now.
    void gameStarted() override;

    void appraised(EmotionEngine& engine, const AppraisalEvent& event) override;
    void updated(EmotionEngine& engine) override;

private:
    void write(EmotionEngine& engine, const AppraisalEvent* event);

    const GameModel& game_;
    Clock& clock_;
    std::ostream& out_;
    std::uint64_t gameNumber_;
    bool started_ = false;
    int turn_ = 0;
    std::uint32_t startMs_ = 0;
    std::string line_;  // reused from record to record
};

}  // namespace tolvane::bot
