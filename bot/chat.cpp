// Reading chat.xml and choosing a line for an emotion.
#include "chat.h"

#include <tinyxml2.h>

#include <cmath>

namespace tolvane::bot {

namespace {
bool readChat(tinyxml2::XMLDocument& doc, std::array<std::map<float, std::uint8_t>, kEmotionTypeCount + 1>& table) {
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (!root) return false;
    int index = 0;
    float intensity = 0.0f;  // a first line without an intensity fits 0
    for (auto* e = root->FirstChildElement("chatChoice"); e; e = e->NextSiblingElement("chatChoice"), ++index) {
        int type = kNoEmotion;
        if (const char* name = e->Attribute("emotion")) {
            if (auto t = emotionTypeFromName(name)) type = *t;
        }
        float value = 0;
        if (e->QueryFloatAttribute("intensity", &value) == tinyxml2::XML_SUCCESS && std::isfinite(value))
            intensity = value;
        table[static_cast<std::size_t>(type)][intensity] = static_cast<std::uint8_t>(index);
    }
    return true;
}
}  // namespace

bool ChatTable::loadChat(const std::filesystem::path& path) {
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.string().c_str()) != tinyxml2::XML_SUCCESS) return false;
    return readChat(doc, table_);
}

bool ChatTable::loadText(const char* xml) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml) != tinyxml2::XML_SUCCESS) return false;
    return readChat(doc, table_);
}

std::optional<std::uint8_t> ChatTable::choose(int type, float intensity) const {
    if (type < 0 || type >= kEmotionTypeCount) return std::nullopt;
    const auto& lines = table_[static_cast<std::size_t>(type)];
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
