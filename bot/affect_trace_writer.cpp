// Writes the affect trace, one JSON object per line. Text is built by hand in
// one reused string: the fields are few and fixed, and a trace of a long
// simulated study holds millions of lines.
#include "affect_trace_writer.h"

#include <charconv>
#include <cmath>

#include "emotion_engine.h"
#include "game_model.h"
#include "text.h"

namespace tolvane::bot {
namespace {

void appendString(std::string& out, std::string_view bytes) {
    // displayText makes any byte string valid UTF-8 (Latin-1 where it is not).
    const std::string text = displayText(bytes);
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Shortest text that reads back to the same float; JSON has no NaN or infinity.
void appendNumber(std::string& out, float x) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    out.append(buffer, end);
}

void appendInteger(std::string& out, std::uint64_t x) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    out.append(buffer, end);
}

void appendPoint(std::string& out, const PadPoint& point) {
    out += "\"p\":";
    appendNumber(out, point.p);
    out += ",\"a\":";
    appendNumber(out, point.a);
    out += ",\"d\":";
    appendNumber(out, point.d);
}

void appendEmotions(std::string& out, const std::vector<Emotion>& list, bool prospects) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Emotion& e = list[i];
        if (i > 0) out += ',';
        out += "{\"type\":";
        appendString(out, emotionTypeName(e.type));
        out += ",\"intensity\":";
        appendNumber(out, e.intensity);
        out += ",\"active\":";
        out += (prospects ? e.prospectActive : e.flag) ? "true" : "false";
        if (prospects) {
            out += ",\"recurring\":";
            out += e.flag ? "true" : "false";
        }
        out += ",\"reason\":";
        appendString(out, e.reason);
        out += ",\"targets\":[";
        for (std::size_t t = 0; t < e.targets.size(); ++t) {
            if (t > 0) out += ',';
            appendString(out, e.targets[t]);
        }
        out += "]}";
    }
    out += ']';
}

void appendEvent(std::string& out, const EmotionEngine& engine, const AppraisalEvent& event) {
    out += "{\"kind\":";
    appendString(out, event.name);
    out += ",\"agents\":[";
    for (std::size_t i = 0; i < event.agents.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"name\":";
        appendString(out, event.agents[i].name);
        out += ",\"praise\":";
        appendNumber(out, event.agents[i].praise);
        out += '}';
    }
    out += "],\"targets\":[";
    for (std::size_t i = 0; i < event.effects.size(); ++i) {
        const EventEffect& effect = event.effects[i];
        if (i > 0) out += ',';
        out += "{\"name\":";
        appendString(out, effect.name);
        out += ",\"goal\":";
        const std::vector<Goal>& goals = engine.goals();
        const bool known = effect.goal >= 0 && static_cast<std::size_t>(effect.goal) < goals.size();
        appendString(out, known ? std::string_view(goals[static_cast<std::size_t>(effect.goal)].name) : "");
        out += ",\"desirability\":";
        appendNumber(out, effect.desirability);
        out += '}';
    }
    out += "]}";
}

}  // namespace

AffectTraceWriter::AffectTraceWriter(const GameModel& game, Clock& clock, std::ostream& out, std::uint64_t firstGame)
    : game_(game), clock_(clock), out_(out), gameNumber_(firstGame), startMs_(clock.nowMs()) {}

void AffectTraceWriter::gameStarted() {
    if (started_) ++gameNumber_;
    started_ = true;
    turn_ = 0;
    startMs_ = clock_.nowMs();
}

void AffectTraceWriter::appraised(EmotionEngine& engine, const AppraisalEvent& event) { write(engine, &event); }

void AffectTraceWriter::updated(EmotionEngine& engine) {
    ++turn_;
    write(engine, nullptr);
    // Once a turn, so a trace read while the game runs is at most a turn behind.
    out_.flush();
}

void AffectTraceWriter::write(EmotionEngine& engine, const AppraisalEvent* event) {
    const GameModel& g = game_;
    const Character& c = engine.character();
    std::string& out = line_;
    out.clear();
    out += "{\"game\":";
    appendInteger(out, gameNumber_);
    out += ",\"turn\":";
    appendInteger(out, static_cast<std::uint64_t>(turn_));
    out += ",\"ms\":";
    appendInteger(out, clock_.nowMs() - startMs_);
    out += ",\"character\":";
    appendString(out, c.name);
    out += ",\"current\":";
    appendInteger(out, g.currentPlayer);
    out += ",\"current_name\":";
    appendString(out, GameModel::inTable(g.currentPlayer) && g.currentPlayer < g.count()
                          ? g.players[g.currentPlayer].nameView()
                          : std::string_view());
    out += ",\"step\":";
    out += event ? "\"appraisal\"" : "\"update\"";
    out += ",\"event\":";
    if (event) {
        appendEvent(out, engine, *event);
    } else {
        out += "null";
    }
    out += ",\"emotions\":";
    appendEmotions(out, c.emotions, false);
    out += ",\"prospects\":";
    appendEmotions(out, c.prospects, true);
    float strength = 0;
    const int octant = engine.moodOctant(&strength);
    out += ",\"mood\":{";
    appendPoint(out, c.mood);
    out += ",\"octant\":";
    appendString(out, octant >= 0 && octant < 8 ? kOctantWords[static_cast<std::size_t>(octant)] : "");
    out += ",\"strength\":";
    appendNumber(out, strength);
    out += "},\"base\":{";
    appendPoint(out, baseMood(c.personality));
    out += "},\"liking\":{";
    bool first = true;
    for (int p = 0; p < g.count(); ++p) {
        if (p == g.ownIndex) continue;
        const std::string_view name = g.players[p].nameView();
        // Only relations the character already holds are asked: asking for a
        // new name would add an empty relation to the character file.
        const bool known = c.relations.find(rememberedName(name)) != c.relations.end();
        if (!first) out += ',';
        first = false;
        appendString(out, name);
        out += ':';
        appendNumber(out, known ? engine.likingOf(name) : 0.0f);
    }
    out += "}}\n";
    out_ << out;
}

}  // namespace tolvane::bot
