// The bot's console screen: who it plays and how that character feels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emotion_engine.h"
#include "text.h"

namespace tolvane::bot {

// Clears the terminal and moves the cursor home (ANSI escape sequence).
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// The strength word that opens the mood's octant description.
std::string_view strengthWord(float strength);

// The whole screen, starting with the clear sequence: name, personality, mood
// with its octant, the active emotions with their targets, every prospect.
std::string printScreen(const EmotionEngine& engine);

// The screen as the bot program redraws it: remembers what the last screen
// was built from, so that a pass in which the character did not change builds
// no text at all.
class ConsoleScreen {
public:
    // The screen to draw when it differs from the one drawn last; nothing when
    // the character is unchanged or its text came out the same.
    std::optional<std::string> redraw(const EmotionEngine& engine);

private:
    bool unchanged(const Character& c) const;

    bool drawn_ = false;
    std::string name_;
    Personality personality_;
    PadPoint mood_;
    std::vector<Emotion> emotions_;
    std::vector<Emotion> prospects_;
    std::string shown_;
};

}  // namespace tolvane::bot
