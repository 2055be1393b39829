// The bot's chat table: chat.xml's lines by emotion and intensity, and the
// choice of a line for an emotion.
#include "chat.h"

#include <cmath>

#include "chat_file.h"

namespace tolvane::bot {

namespace {
using Table = ChatTable::Table;

// Adds the lines to a fresh copy of `shared`, which then takes the copy's
// place: whoever else holds the old table keeps it unchanged.
bool fill(const std::optional<std::vector<ChatChoice>>& lines, std::shared_ptr<const Table>& shared) {
    if (!lines) return false;
    auto table = shared ? std::make_shared<Table>(*shared) : std::make_shared<Table>();
    float intensity = 0.0f;  // a first line without an intensity fits 0
    for (const ChatChoice& line : *lines) {
        int type = kNoEmotion;
        if (line.emotion) {
            if (auto t = emotionTypeFromName(*line.emotion)) type = *t;
        }
        if (line.intensity) intensity = *line.intensity;
        // Only the low 8 bits of the number travel; choose() keeps the ones
        // that do not fit a signed byte from being sent.
        (*table)[static_cast<std::size_t>(type)][intensity] = static_cast<std::uint8_t>(line.number);
    }
    shared = std::move(table);
    return true;
}
}  // namespace

bool ChatTable::loadChat(const std::filesystem::path& path) { return fill(readChatFile(path), table_); }

bool ChatTable::loadText(const char* xml) { return xml != nullptr && fill(parseChatText(xml), table_); }

const std::map<float, std::uint8_t>& ChatTable::linesFor(int type) const {
    static const std::map<float, std::uint8_t> kNone;
    return table_ ? (*table_)[static_cast<std::size_t>(type)] : kNone;
}

std::optional<std::uint8_t> ChatTable::choose(int type, float intensity) const {
    if (!table_ || type < 0 || type >= kEmotionTypeCount) return std::nullopt;
    const auto& lines = (*table_)[static_cast<std::size_t>(type)];
    if (lines.empty()) return std::nullopt;
    auto best = lines.begin();
    float bestDistance = std::fabs(best->first - intensity);
    for (auto it = std::next(lines.begin()); it != lines.end(); ++it) {
        const float d = std::fabs(it->first - intensity);
        if (d < bestDistance) {
            best = it;
            bestDistance = d;
        }
    }
    if (static_cast<std::int8_t>(best->second) < 0) return std::nullopt;
    return best->second;
}

}  // namespace tolvane::bot
