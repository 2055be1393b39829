// chat.xml as a list of lines. A line's number is its position among the
// "chatChoice" elements; the number is what travels in MsgChat, so the bot
// (which picks lines by emotion) and the client (which shows their text) both
// take their lines from this one reader.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct ChatChoice {
    int number = 0;                      // position among the "chatChoice" elements, from 0
    std::string text;                    // the line as people see it; empty when the element has none
    std::optional<std::string> emotion;  // the "emotion" attribute as written, not checked against any names
    std::optional<float> intensity;      // the "intensity" attribute, only when it reads as a finite number

    bool operator==(const ChatChoice&) const = default;
};

// Every "chatChoice" child of the document's first element (any name), in
// document order; "chatChoice" elements elsewhere do not count. Nothing when
// the file cannot be read, is not XML or holds no element; an empty list when
// the document is fine but has no lines.
std::optional<std::vector<ChatChoice>> readChatFile(const std::filesystem::path& path);
std::optional<std::vector<ChatChoice>> parseChatText(std::string_view xml);

}  // namespace tolvane
