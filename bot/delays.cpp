// Reading delays.xml and computing pauses.
#include "delays.h"

#include <tinyxml2.h>

namespace tolvane::bot {

namespace {
// Matches each child of the root element to kDelayNames and skips unknown names. An absent or
// unreadable attribute leaves the value already in the table, so loading a second file overlays
// the first. Fails only when there is no root element.
bool readDelays(tinyxml2::XMLDocument& doc, std::array<Delay, kDelayKinds>& table) {
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (!root) return false;
    for (auto* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        for (int k = 0; k < kDelayKinds; ++k) {
            if (kDelayNames[k] != e->Name()) continue;
            int value = 0;
            if (e->QueryIntAttribute("delay", &value) == tinyxml2::XML_SUCCESS) table[k].delay = value;
            if (e->QueryIntAttribute("variance", &value) == tinyxml2::XML_SUCCESS) table[k].variance = value;
        }
    }
    return true;
}
}  // namespace

bool Delays::loadDelays(const std::filesystem::path& path) {
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.string().c_str()) != tinyxml2::XML_SUCCESS) return false;
    return readDelays(doc, table_);
}

bool Delays::loadText(const char* xml) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml) != tinyxml2::XML_SUCCESS) return false;
    return readDelays(doc, table_);
}

std::uint32_t Delays::pauseMs(DelayKind kind, int n) const {
    const Delay& d = (*this)[kind];
    // Example: delay 800, variance 400, n = 250 gives 800 + 400 × 0.25 = 900 ms. A negative or NaN
    // result gives 0, and anything past the uint32 range is held at its maximum.
    const double ms = d.delay + d.variance * (n / 1000.0);
    if (!(ms > 0)) return 0;
    if (ms >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(ms);
}

}  // namespace tolvane::bot
