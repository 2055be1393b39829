// Relations toward other players, the liking derived from them, and the form
// in which a player's name is remembered.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "bounds.h"
#include "emotion_engine.h"
#include "text.h"

namespace tolvane::bot {
namespace {

// U+FFFE and U+FFFF are valid UTF-8 but no XML 1.0 character.
bool isNonCharacter(std::string_view text, std::size_t i) {
    return i + 2 < text.size() && static_cast<std::uint8_t>(text[i]) == 0xEF &&
           static_cast<std::uint8_t>(text[i + 1]) == 0xBF && (static_cast<std::uint8_t>(text[i + 2]) & 0xFE) == 0xBE;
}

bool isC0OrDel(std::uint8_t c) { return c < 0x20 || c == 0x7F; }

// True when rememberedName would change nothing: the common case, checked
// without building a string.
bool alreadyRemembered(std::string_view bytes) {
    // Printable ASCII, what nearly every name is, needs none of the checks below.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) {
            const auto b = static_cast<std::uint8_t>(c);
            return b >= 0x20 && b < 0x7F;
        }))
        return true;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (isC0OrDel(static_cast<std::uint8_t>(bytes[i])) || isNonCharacter(bytes, i)) return false;
    return isValidUtf8(bytes);
}

}  // namespace

std::string rememberedName(std::string_view bytes) {
    if (alreadyRemembered(bytes)) return std::string(bytes);
    const std::string text = displayText(bytes);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (isC0OrDel(c)) {
            // U+2400 + c, or U+2421 for DEL, in UTF-8: E2 90 80+c (E2 90 A1).
            const std::uint8_t picture = c == 0x7F ? 0x21 : c;
            out += '\xE2';
            out += static_cast<char>(0x90 + (picture >> 6));
            out += static_cast<char>(0x80 | (picture & 0x3F));
        } else if (isNonCharacter(text, i)) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

Relation& EmotionEngine::relationFor(std::string_view name) { return relation(name, true); }

Relation& EmotionEngine::stranger(std::string_view name) {
    if (!appraising_) strangers_.clear();
    std::string remembered = rememberedName(name);
    for (auto& [known, r] : strangers_)
        if (known == remembered) return r;
    return strangers_.emplace_back(std::move(remembered), Relation{}).second;
}

Relation& EmotionEngine::relation(std::string_view name, bool capped) {
    // Every key is a remembered form (the engine makes relations only here,
    // and the relations' contract asks the same of anyone else), and a
    // remembered form is its own remembered form: a name found as it is
    // needs no check of its bytes. Only a name not found is checked.
    auto& relations = character_.relations;
    const auto it = relations.lower_bound(name);
    if (it != relations.end() && it->first == name) return it->second;
    // A new name: the least known relation makes room for it once the
    // character holds kMaxRelations, so no table of invented names can grow
    // a character (or its file) without limit. An appraisal holds pointers to
    // its relations, so during one the room is made when it ends.
    if (capped) {
        if (newThisGame_ >= kMaxNewRelationsPerGame) return stranger(name);
        ++newThisGame_;
    }
    if (!appraising_ && relations.size() >= kMaxRelations) forgetLeastKnown(kMaxRelations - 1);
    if (alreadyRemembered(name)) return relations.emplace(std::string(name), Relation{}).first->second;
    return relations[rememberedName(name)];
}

void EmotionEngine::forgetLeastKnown(std::size_t keep) {
    auto& relations = character_.relations;
    // The fewest experiences, then the weakest, then the last name: the
    // same relation is forgotten whatever order the names arrived in.
    const auto lessKnown = [](const auto& a, const auto& b) {
        if (a.second.numExp != b.second.numExp) return a.second.numExp < b.second.numExp;
        if (a.second.totalIntensity != b.second.totalIntensity)
            return a.second.totalIntensity < b.second.totalIntensity;
        return a.first > b.first;
    };
    while (relations.size() > keep) relations.erase(std::min_element(relations.begin(), relations.end(), lessKnown));
}

void EmotionEngine::updateRelation(std::string_view name, float intensity, const PadPoint& point) {
    updateRelation(relationFor(name), intensity, point);
}

void EmotionEngine::updateRelation(Relation& r, float intensity, const PadPoint& point) {
    intensity = bounded(intensity, 0.0f, kIntensityLimit);
    if (intensity == 0) return;
    if (r.numExp < std::numeric_limits<int>::max()) r.numExp += 1;
    r.totalIntensity += intensity;
    const float g = r.intensity;
    r.colour.p = (g * r.colour.p + intensity * point.p) / (intensity + g);
    r.colour.a = (g * r.colour.a + intensity * point.a) / (intensity + g);
    r.colour.d = (g * r.colour.d + intensity * point.d) / (intensity + g);
    r.intensity = std::min(r.totalIntensity / static_cast<float>(r.numExp), kRelationLimit);
}

float EmotionEngine::likingOf(std::string_view name) { return likingOf(relationFor(name)); }

float EmotionEngine::likingOf(const Relation& r) {
    // The reference point nearest the relation's colour, the earlier one on a tie.
    const auto dist = [&r](int type) { return distance(r.colour, emotionPoint(type)); };
    float v = 1.0f;
    float nearest = dist(Love);
    if (const float liking = dist(Liking); nearest > liking) {
        v = 0.33f;
        nearest = liking;
    }
    if (const float disliking = dist(Disliking); nearest > disliking) {
        v = -0.33f;
        nearest = disliking;
    }
    if (nearest > dist(Hate)) v = -1.0f;
    return r.intensity * v;
}

}  // namespace tolvane::bot
