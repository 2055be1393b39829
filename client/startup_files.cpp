#include "startup_files.h"

#include <tinyxml2.h>

namespace tolvane::client {

std::vector<HostEntry> readHostEntries(std::istream& in) {
    std::vector<HostEntry> entries;
    std::string token;
    while (in >> token) {
        if (token.size() > kMaxHostToken) continue;
        const auto colon = token.find(':');
        if (colon == std::string::npos) continue;
        HostEntry e{token.substr(0, colon), token.substr(colon + 1)};
        if (e.host.empty() || e.port.empty()) continue;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<std::string> loadChatLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.string().c_str()) != tinyxml2::XML_SUCCESS) return lines;
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (root == nullptr) return lines;
    for (const auto* e = root->FirstChildElement("chatChoice"); e != nullptr; e = e->NextSiblingElement("chatChoice")) {
        const char* text = e->GetText();
        lines.emplace_back(text != nullptr ? text : "");
    }
    return lines;
}

}  // namespace tolvane::client
