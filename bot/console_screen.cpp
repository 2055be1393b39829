// Text of the bot's console screen.
#include "console_screen.h"

#include <algorithm>
#include <cstdio>

namespace tolvane::bot {

namespace {
// Formats into a 512-byte buffer. snprintf returns the length the whole text would need, so a
// longer line is cut to the 511 bytes that fit, and an error (negative n) or empty result adds
// nothing.
void appendf(std::string& out, const char* format, auto... args) {
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format, args...);
    if (n > 0) out.append(buf, std::min(static_cast<std::size_t>(n), sizeof buf - 1));
}
}  // namespace

// The bands are 0.1, 0.3, 0.5 and 0.7: a strength of 0.45 reads "(moderately ", and anything from
// 0.7 up reads "(extremely ". printScreen closes the parenthesis after the octant word.
std::string_view strengthWord(float strength) {
    if (strength < 0.1f) return "(slightly ";
    if (strength < 0.3f) return "(somewhat ";
    if (strength < 0.5f) return "(moderately ";
    if (strength < 0.7f) return "(very ";
    return "(extremely ";
}

std::string printScreen(const EmotionEngine& engine) {
    const Character& c = engine.character();
    std::string out(kClearScreen);
    appendf(out, "%s\n", printableText(c.name).c_str());
    const PadPoint base = baseMood(c.personality);
    appendf(out, "Personality: %.2f / %.2f / %.2f\n", base.p, base.a, base.d);
    appendf(out, "Mood: %.2f / %.2f / %.2f ", c.mood.p, c.mood.a, c.mood.d);
    float strength = 0;
    const int octant = engine.moodOctant(&strength);
    out += strengthWord(strength);
    // The octant is taken modulo the table's size, so any index moodOctant returns selects a word.
    out += kOctantWords[static_cast<std::size_t>(octant) % kOctantWords.size()];
    out += ")\n";
    std::size_t active = 0;
    for (const Emotion& e : c.emotions) {
        // active counts every flagged emotion, including those past the limit, so the line after
        // the loop can say how many were not shown: with 11 active, 8 are printed and "and 3 more
        // emotions" follows.
        if (!e.flag || ++active > kScreenEmotions) continue;
        appendf(out, "%s (%.2f), reason: %s\n", std::string(emotionTypeName(e.type)).c_str(), e.intensity,
                printableText(e.reason).c_str());
        out += "Aimed at:\n";
        const std::size_t targets = std::min(e.targets.size(), static_cast<std::size_t>(kMaxPlayers));
        for (std::size_t i = 0; i < targets; ++i) out += "\t" + printableText(e.targets[i]) + "\n";
        if (targets < e.targets.size()) appendf(out, "\tand %zu more\n", e.targets.size() - targets);
        out += "\n";
    }
    if (active > kScreenEmotions) appendf(out, "and %zu more emotions\n", active - kScreenEmotions);
    // Prospects are shown whether active or not, but only the first kScreenProspects of them.
    const std::size_t prospects = std::min(c.prospects.size(), kScreenProspects);
    for (std::size_t i = 0; i < prospects; ++i) {
        const Emotion& p = c.prospects[i];
        appendf(out, "%s (%.2f, %s), reason: %s\n", std::string(emotionTypeName(p.type)).c_str(), p.intensity,
                p.prospectActive ? "active" : "inactive", printableText(p.reason).c_str());
    }
    if (prospects < c.prospects.size()) appendf(out, "and %zu more prospects\n", c.prospects.size() - prospects);
    return out;
}

bool ConsoleScreen::unchanged(const Character& c) const {
    return drawn_ && c.name == name_ && c.personality == personality_ && c.mood == mood_ && c.emotions == emotions_ &&
           c.prospects == prospects_;
}

std::optional<std::string> ConsoleScreen::redraw(const EmotionEngine& engine, std::uint32_t nowMs) {
    const Character& c = engine.character();
    // drawnAt_ moves only when new text is returned, so the interval counts from the last screen
    // actually drawn. A call inside the interval returns before the snapshot below is taken, so a
    // later call still sees the change.
    if (drawn_ && elapsedMs(drawnAt_, nowMs) < kScreenIntervalMs) return std::nullopt;
    if (unchanged(c)) return std::nullopt;
    // The snapshot is taken before the text is built, so a change too small to alter the text is
    // not rebuilt until the character changes again.
    drawn_ = true;
    name_ = c.name;
    personality_ = c.personality;
    mood_ = c.mood;
    emotions_ = c.emotions;
    prospects_ = c.prospects;
    // Numbers are shown to two decimals: a change below that leaves the text,
    // and redrawing the same text would only make it flicker.
    std::string screen = printScreen(engine);
    if (screen == shown_) return std::nullopt;
    shown_ = screen;
    drawnAt_ = nowMs;
    return screen;
}

}  // namespace tolvane::bot
