// The bot's console screen: who it plays and how that character feels.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace tolvane::bot
