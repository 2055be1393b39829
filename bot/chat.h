// Chat lines chosen by emotion. chat.xml lists the lines as "chatChoice"
// elements; a line's number is its position in the file, which is what
// travels in MsgChat, so the bot and the client must read the same file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "emotion_types.h"

namespace tolvane::bot {

// Copies are cheap: they share the loaded lines, which never change once
// loaded (a later load builds a new table for that copy alone), so every bot
// started from the same files reads one table.
class ChatTable {
public:
    // Missing or malformed file: the table stays as it was (empty unless
    // loaded before), and with no line at all the bot never chats. A second
    // load adds its lines to those already there.
    bool loadChat(const std::filesystem::path& path);
    bool loadText(const char* xml);

    // The line that fits an emotion of this type and intensity best: the
    // nearest intensity, ties to the lower one. Nothing when the type has no
    // line or the best line's number does not fit a signed byte.
    std::optional<std::uint8_t> choose(int type, float intensity) const;

    // Lines by intensity for a type (index 24 collects unknown emotion names).
    const std::map<float, std::uint8_t>& linesFor(int type) const;

    using Table = std::array<std::map<float, std::uint8_t>, kEmotionTypeCount + 1>;

private:
    std::shared_ptr<const Table> table_;  // null until a load succeeds
};

}  // namespace tolvane::bot
