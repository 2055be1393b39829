// Writes the affect trace. Each record is encoded in reused strings: a trace
// of a long simulated study holds millions of records, and most of a
// character's state (its base mood, often its emotions and liking) is the
// same from one record to the next.
#include "affect_trace_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "emotion_engine.h"
#include "game_model.h"
#include "text.h"

namespace tolvane::bot {
namespace {

// Unsigned LEB128: seven bits per byte, lowest first, the high bit set on every byte but the last.
// For example, 300 gives 0xAC then 0x02. Ten bytes hold any 64-bit value, since 64 bits at seven
// per byte need at most ten bytes.
void putVarint(std::string& out, std::uint64_t x) {
    char bytes[10];
    std::size_t n = 0;
    while (x >= 0x80) {
        bytes[n++] = static_cast<char>((x & 0x7f) | 0x80);
        x >>= 7;
    }
    bytes[n++] = static_cast<char>(x);
    out.append(bytes, n);
}

// The float's bit pattern, lowest byte first, whatever the host's byte order, so -0 and NaN
// payloads come back exactly.
void putF32(std::string& out, float x) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const char bytes[4] = {static_cast<char>(bits & 0xff), static_cast<char>((bits >> 8) & 0xff),
                           static_cast<char>((bits >> 16) & 0xff), static_cast<char>(bits >> 24)};
    out.append(bytes, 4);
}

// Floats are compared by their bits, so a NaN matches itself and -0 does not match +0. Any
// difference makes the caller work out the liking again.
bool sameBits(const Relation& a, const Relation& b) {
    const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    return a.numExp == b.numExp && bits(a.totalIntensity) == bits(b.totalIntensity) &&
           bits(a.intensity) == bits(b.intensity) && bits(a.colour.p) == bits(b.colour.p) &&
           bits(a.colour.a) == bits(b.colour.a) && bits(a.colour.d) == bits(b.colour.d);
}

}  // namespace

// The JSON Lines decoder is fed only the items made by write, never the magic line, so it must not
// wait for one.
AffectTraceStream::AffectTraceStream(std::ostream& out, Format format, bool flushEveryTurn)
    : out_(out), format_(format), flushEveryTurn_(flushEveryTurn) {
    if (format_ == Format::Compact) out_ << kAffectTraceMagic;
    decoder_.expectMagic(false);
}

// Two levels of lookup. The key mixes up to the first eight bytes, the last eight and the length,
// and its top byte picks one of 256 slots. A miss overwrites the slot, but the text is always
// compared, so a clash costs a map lookup, never a wrong number. A string new to the file gets its
// definition queued in pending_, which write sends ahead of the record that uses it.
std::uint32_t AffectTraceStream::stringId(std::string_view text) {
    std::uint64_t front = 0;
    std::uint64_t back = 0;
    const std::size_t n = text.size();
    if (n > 0) std::memcpy(&front, text.data(), std::min<std::size_t>(n, 8));
    if (n > 8) std::memcpy(&back, text.data() + n - 8, 8);
    const std::uint64_t key = (front ^ (back * 0x9E3779B97F4A7C15ull) ^ n) * 0xFF51AFD7ED558CCDull;
    Recent& slot = recent_[key >> 56];
    if (slot.used && slot.text == text) return slot.id;
    slot.used = true;
    slot.text.assign(text);
    if (const auto it = ids_.find(text); it != ids_.end()) return slot.id = it->second;
    slot.id = nextId_;
    // displayText makes any byte string valid UTF-8 (Latin-1 where it is not).
    const std::string shown = displayText(text);
    // The definition holds the displayed text, but ids_ is keyed by the raw bytes, so two raw
    // strings that display alike get two numbers.
    pending_ += 'S';
    putVarint(pending_, shown.size());
    pending_ += shown;
    ids_.emplace(std::string(text), nextId_);
    return nextId_++;
}

// Types 0..63 keep their number in typeIds_, where -1 means not looked up yet. Any other type goes
// through stringId on every call.
std::uint32_t AffectTraceStream::typeId(int type) {
    if (type < 0 || type >= 64) return stringId(emotionTypeName(type));
    const auto t = static_cast<std::size_t>(type);
    if (typeIds_.size() <= t) typeIds_.resize(t + 1, -1);
    if (typeIds_[t] < 0) typeIds_[t] = stringId(emotionTypeName(type));
    return static_cast<std::uint32_t>(typeIds_[t]);
}

// Each character and each list keeps a Fixed entry for each place in the list, holding the encoded
// type, reason and targets. These are re-encoded only when one of them differs; intensity and
// flags are written afresh every time. The entries never shrink, so a list that gets shorter and
// then grows finds its old entries again.
void AffectTraceStream::encodeFeelings(std::uint32_t character, bool prospects, const std::vector<Emotion>& list,
                                       std::string& out) {
    if (last_.size() <= character) last_.resize(character + 1);
    std::vector<Fixed>& fixed = last_[character].fixed[prospects ? 1 : 0];
    if (fixed.size() < list.size()) fixed.resize(list.size());
    out.clear();
    putVarint(out, list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Emotion& e = list[i];
        Fixed& f = fixed[i];
        if (f.type != e.type || f.reason != e.reason || f.targets != e.targets) {
            f.type = e.type;
            f.reason = e.reason;
            f.targets = e.targets;
            f.bytes.clear();
            putVarint(f.bytes, typeId(e.type));
            putVarint(f.bytes, stringId(e.reason));
            putVarint(f.bytes, e.targets.size());
            for (const std::string& t : e.targets) putVarint(f.bytes, stringId(t));
        }
        out += f.bytes;
        putF32(out, e.intensity);
        // For emotions, flag means active. For prospects, prospectActive means active and flag
        // means recurring.
        const bool active = prospects ? e.prospectActive : e.flag;
        const bool recurring = prospects && e.flag;
        out += static_cast<char>((active ? 1 : 0) | (recurring ? 2 : 0));
    }
}

// Sections 1..5 are compared with the character's last record, and a character's first record sets
// all their bits. Bit 0 follows appraisal only and is never compared. For example, an appraisal
// where only the mood changed gets bits 1|8 = 9.
void AffectTraceStream::write(const TraceRecord& head, std::string (&sections)[6], bool update) {
    std::string& item = item_;
    item.clear();
    item += 'R';
    putVarint(item, head.game);
    putVarint(item, head.turn);
    putVarint(item, head.ms);
    item += static_cast<char>(head.current);
    putVarint(item, head.character);
    putVarint(item, head.currentName);
    if (last_.size() <= head.character) last_.resize(head.character + 1);
    Last& last = last_[head.character];
    std::uint8_t bits = head.appraisal ? kTraceEvent : 0;
    for (int i = 1; i < 6; ++i) {
        const bool same = last.seen && sections[i] == last.sections[i];
        if (!same) bits |= static_cast<std::uint8_t>(1u << i);
    }
    last.seen = true;
    item += static_cast<char>(bits);
    for (int i = 0; i < 6; ++i) {
        if (!(bits & (1u << i))) continue;
        item += sections[i];
        // The swap keeps the written bytes without copying them; the caller's buffer gets the old
        // bytes back. Section 0 is never kept, because it is never compared.
        if (i > 0) last.sections[i].swap(sections[i]);  // the caller clears its buffers before use
    }
    if (format_ == Format::Compact) {
        // New string definitions go out before the record, so a reader knows every number before a
        // record uses it.
        if (!pending_.empty()) out_ << pending_;
        out_ << item;
    } else {
        // The strings and the record are decoded straight back, and the decoder hands the whole
        // record to the callback, which writes it as one JSON line.
        pending_ += item;
        std::string ignored;  // bytes made just above cannot be broken
        decoder_.decode(pending_, ignored, [&](const TraceRecord& r) {
            line_.clear();
            appendTraceJson(line_, r, decoder_.strings());
            out_ << line_;
        });
    }
    pending_.clear();
    if (update && flushEveryTurn_) out_.flush();
}

AffectTraceWriter::AffectTraceWriter(const GameModel& game, Clock& clock, AffectTraceStream& out,
                                     std::uint64_t firstGame)
    : game_(game), clock_(clock), out_(out), gameNumber_(firstGame), startMs_(clock.nowMs()) {}

// Only the first call keeps firstGame; each later call adds one.
void AffectTraceWriter::gameStarted() {
    if (started_) ++gameNumber_;
    started_ = true;
    turn_ = 0;
    startMs_ = clock_.nowMs();
}

void AffectTraceWriter::appraised(EmotionEngine& engine, const AppraisalEvent& event) { write(engine, &event); }

void AffectTraceWriter::updated(EmotionEngine& engine) {
    // The turn moves on at each update, so the appraisals after the n-th update carry turn n until
    // the next update.
    ++turn_;
    write(engine, nullptr);
}

// A seat's entry is looked up again only when the name there differs. The reset drops the cached
// relation and liking, so a new player never inherits the last one's liking.
AffectTraceWriter::Seen& AffectTraceWriter::seen(int p) {
    const std::string_view name = game_.players[static_cast<std::size_t>(p)].nameView();
    Seen& seen = seen_[static_cast<std::size_t>(p)];
    if (seen.name != name) {
        seen = Seen{};
        seen.name.assign(name);
        seen.remembered = rememberedName(name);
        seen.id = out_.stringId(name);
    }
    return seen;
}

void AffectTraceWriter::write(EmotionEngine& engine, const AppraisalEvent* event) {
    const GameModel& g = game_;
    const Character& c = engine.character();
    AffectTraceStream& s = out_;
    TraceRecord head;
    head.game = gameNumber_;
    head.turn = static_cast<std::uint64_t>(turn_);
    head.ms = clock_.nowMs() - startMs_;
    head.current = g.currentPlayer;
    head.character = s.stringId(c.name);
    // When the current player is not a seat in the table, the number of the empty string is
    // written.
    head.currentName = GameModel::inTable(g.currentPlayer) && g.currentPlayer < g.count()
                           ? seen(g.currentPlayer).id
                           : s.stringId(std::string_view());
    head.appraisal = event != nullptr;

    std::string& ev = sections_[0];
    ev.clear();
    if (event) {
        putVarint(ev, s.stringId(event->name));
        putVarint(ev, event->agents.size());
        for (const EventAgent& a : event->agents) {
            putVarint(ev, s.stringId(a.name));
            putF32(ev, a.praise);
        }
        putVarint(ev, event->effects.size());
        const std::vector<Goal>& goals = engine.goals();
        for (const EventEffect& effect : event->effects) {
            putVarint(ev, s.stringId(effect.name));
            // A goal index outside the engine's goals is written as the empty string.
            const bool known = effect.goal >= 0 && static_cast<std::size_t>(effect.goal) < goals.size();
            putVarint(ev, s.stringId(known ? std::string_view(goals[static_cast<std::size_t>(effect.goal)].name) : ""));
            putF32(ev, effect.desirability);
        }
    }
    s.encodeFeelings(head.character, false, c.emotions, sections_[1]);
    s.encodeFeelings(head.character, true, c.prospects, sections_[2]);

    std::string& mood = sections_[3];
    mood.clear();
    float strength = 0;
    const int octant = engine.moodOctant(&strength);
    putF32(mood, c.mood.p);
    putF32(mood, c.mood.a);
    putF32(mood, c.mood.d);
    // An octant outside 0..7 is written as the empty string.
    putVarint(mood, s.stringId(octant >= 0 && octant < 8 ? kOctantWords[static_cast<std::size_t>(octant)] : ""));
    putF32(mood, strength);

    std::string& base = sections_[4];
    base.clear();
    const PadPoint b = baseMood(c.personality);
    putF32(base, b.p);
    putF32(base, b.a);
    putF32(base, b.d);

    std::string& liking = sections_[5];
    liking.clear();
    // The count of other players goes first, so a reader knows how many pairs follow. The pairs
    // come in seat order, with the own seat skipped.
    std::uint64_t others = 0;
    for (int p = 0; p < g.count(); ++p) others += p != g.ownIndex;
    putVarint(liking, others);
    for (int p = 0; p < g.count(); ++p) {
        if (p == g.ownIndex) continue;
        const std::string_view name = g.players[p].nameView();
        Seen& seen = this->seen(p);
        // Only relations the character already holds are asked: asking for a
        // new name would add an empty relation to the character file. The
        // liking is worked out again only when the relation changed.
        const auto it = c.relations.find(seen.remembered);
        const bool known = it != c.relations.end();
        if (!known) {
            seen.liking = 0.0f;
            seen.known = false;
        } else if (!seen.known || !sameBits(it->second, seen.relation)) {
            seen.relation = it->second;
            seen.known = true;
            seen.liking = engine.likingOf(name);
        }
        putVarint(liking, seen.id);
        putF32(liking, seen.liking);
    }
    // An update is a record with no event, and only updates may flush the stream.
    s.write(head, sections_, event == nullptr);
}

}  // namespace tolvane::bot
