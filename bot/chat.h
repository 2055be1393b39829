// Chat lines chosen by emotion. chat.xml lists the lines as "chatChoice"
// elements; a line's number is its position in the file, which is what
// travels in MsgChat, so the bot and the client must read the same file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "emotion_types.h"

namespace tolvane::bot {

class ChatTable {
public:
    // Missing or malformed file: the table stays empty and the bot never chats.
    bool loadChat(const std::filesystem::path& path);
    bool loadText(const char* xml);

    // The line that fits an emotion of this type and intensity best: the
    // nearest intensity, ties to the lower one. Nothing when the type has no
    // line or the best line's number does not fit a signed byte.
    std::optional<std::uint8_t> choose(int type, float intensity) const;

    // Lines by intensity for a type (index 24 collects unknown emotion names).
    const std::map<float, std::uint8_t>& linesFor(int type) const { return table_[static_cast<std::size_t>(type)]; }

private:
    std::array<std::map<float, std::uint8_t>, kEmotionTypeCount + 1> table_{};
};

}  // namespace tolvane::bot
