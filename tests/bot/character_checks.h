// Checks that a character, in memory or as written to its file, holds only
// finite values within the engine's safety bounds. Shared by the bot's tests
// and its fuzz targets; each returns what is wrong, or nothing.
#pragma once

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "emotion_engine.h"
#include "well_formed_xml.h"

namespace tolvane::testing {

namespace detail {

inline std::optional<std::string> outside(const std::string& what, double value, double limit) {
    if (std::isfinite(value) && std::fabs(value) <= limit) return std::nullopt;
    return what + " is " + std::to_string(value) + ", beyond " + std::to_string(limit);
}

}  // namespace detail

inline std::optional<std::string> characterProblem(const bot::Character& c) {
    using namespace bot;
    for (const auto& [name, value] : {std::pair{"mood p", c.mood.p}, {"mood a", c.mood.a}, {"mood d", c.mood.d}})
        if (auto p = detail::outside(name, value, kMoodLimit)) return p;
    for (const auto& [with, r] : c.relations) {
        if (auto p = detail::outside("intensity toward " + with, r.intensity, kRelationLimit)) return p;
        if (r.intensity < 0) return "a negative intensity toward " + with;
        if (!std::isfinite(r.totalIntensity)) return "a total intensity toward " + with + " that is not finite";
        for (float x : {r.colour.p, r.colour.a, r.colour.d})
            if (auto p = detail::outside("colour toward " + with, x, kColourLimit)) return p;
    }
    for (const auto* list : {&c.emotions, &c.prospects})
        for (const Emotion& e : *list) {
            if (auto p = detail::outside("an intensity of " + e.reason, e.intensity, kIntensityLimit)) return p;
            if (e.intensity < 0) return "a negative intensity of " + e.reason;
        }
    return std::nullopt;
}

// The text of a character file: well-formed XML whose root is "character"
// with a name, every number in it finite, and the mood, traits and
// relations within their bounds.
inline std::optional<std::string> characterFileProblem(std::string_view text) {
    using namespace bot;
    if (!wellFormedXml(text)) return "not well-formed XML";
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return "not read by tinyxml2";
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (root == nullptr || std::string_view(root->Name()) != "character" || root->Attribute("name") == nullptr)
        return "no named character";
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        const std::string element = e->Name();
        for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
            const std::string attribute = a->Name();
            if (attribute == "with") continue;
            char* end = nullptr;
            const double value = std::strtod(a->Value(), &end);
            const std::string what = element + " " + attribute;
            if (end == a->Value() || *end != '\0') return what + " is not a number: " + a->Value();
            double limit = HUGE_VAL;
            if (element == "mood") limit = kMoodLimit;
            if (element == "personality") limit = kTraitLimit;
            if (element == "relation")
                limit = attribute == "intensity"                                     ? kRelationLimit
                        : (attribute == "p" || attribute == "a" || attribute == "d") ? kColourLimit
                                                                                     : HUGE_VAL;
            if (auto p = detail::outside(what, value, limit)) return p;
        }
    }
    return std::nullopt;
}

}  // namespace tolvane::testing
