// Reading chat.xml with tinyxml2.
#include "chat_file.h"

#include <tinyxml2.h>

#include <cmath>

namespace tolvane {

namespace {
// Without a root element there is nothing; with one, each "chatChoice" directly under it takes its
// position as number, even when its text is empty. GetText() gives no text when the element is
// empty or its first child is an element, and the line then keeps an empty text.
std::optional<std::vector<ChatChoice>> chatChoices(const tinyxml2::XMLDocument& doc) {
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (root == nullptr) return std::nullopt;
    std::vector<ChatChoice> lines;
    for (const auto* e = root->FirstChildElement("chatChoice"); e != nullptr; e = e->NextSiblingElement("chatChoice")) {
        ChatChoice line;
        line.number = static_cast<int>(lines.size());
        if (const char* text = e->GetText()) line.text = text;
        if (const char* emotion = e->Attribute("emotion")) line.emotion = emotion;
        float intensity = 0;
        // An intensity that fails to parse, or parses as infinity or NaN, leaves the field unset
        // rather than zero.
        if (e->QueryFloatAttribute("intensity", &intensity) == tinyxml2::XML_SUCCESS && std::isfinite(intensity))
            line.intensity = intensity;
        lines.push_back(std::move(line));
    }
    return lines;
}
}  // namespace

// A file that cannot be opened and one that is not XML both give nothing, just as parseChatText
// does for text.
std::optional<std::vector<ChatChoice>> readChatFile(const std::filesystem::path& path) {
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.string().c_str()) != tinyxml2::XML_SUCCESS) return std::nullopt;
    return chatChoices(doc);
}

std::optional<std::vector<ChatChoice>> parseChatText(std::string_view xml) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return std::nullopt;
    return chatChoices(doc);
}

}  // namespace tolvane
