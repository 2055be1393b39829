// The bot's console screen: who it plays and how that character feels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "emotion_engine.h"
#include "text.h"

namespace tolvane::bot {

// Clears the terminal and moves the cursor home (ANSI escape sequence).
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// The strength word that opens the mood's octant description.
std::string_view strengthWord(float strength);

// What one screen shows at most: the first kScreenEmotions active emotions
// and kScreenProspects prospects, each emotion with its first kMaxPlayers
// targets; a line says how many more there are. With names of at most 40
// bytes once printable, a screen stays below 5 KiB however many events a
// server makes the character feel.
inline constexpr std::size_t kScreenEmotions = 8;
inline constexpr std::size_t kScreenProspects = 8;
// The screen is drawn again at most once in this many milliseconds, so no
// more than about 10 KiB a second reach the terminal.
inline constexpr std::uint32_t kScreenIntervalMs = 500;

// The whole screen, starting with the clear sequence: name, personality, mood
// with its octant, the active emotions with their targets, the prospects.
std::string printScreen(const EmotionEngine& engine);

// The screen as the bot program redraws it: remembers what the last screen
// was built from, so that a pass in which the character did not change builds
// no text at all.
class ConsoleScreen {
public:
    // The screen to draw when it differs from the one drawn last; nothing when
    // the character is unchanged or its text came out the same, or when the
    // last screen was drawn less than kScreenIntervalMs before `nowMs` (a
    // change then waits for a later call).
    std::optional<std::string> redraw(const EmotionEngine& engine, std::uint32_t nowMs);

private:
    bool unchanged(const Character& c) const;

    bool drawn_ = false;
    std::uint32_t drawnAt_ = 0;
    std::string name_;
    Personality personality_;
    PadPoint mood_;
    std::vector<Emotion> emotions_;
    std::vector<Emotion> prospects_;
    std::string shown_;
};

}  // namespace tolvane::bot
