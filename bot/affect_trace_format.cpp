// Reading the compact affect trace, and its records as JSON text built by hand
// in one reused string: a trace of a long study holds millions of records.
#include "affect_trace_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>

namespace tolvane::bot {
namespace {

// Bytes of one decode call, read front to back; any read past the end
// marks the cursor short and gives zeros.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    bool atEnd() const { return pos_ >= bytes_.size(); }
    bool shortRead() const { return short_; }
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return bytes_.size() - pos_; }

    // A read past the end gives 0 and sets the short flag, so callers can read a whole record and
    // test shortRead() once at the end.
    std::uint8_t byte() {
        if (pos_ >= bytes_.size()) {
            short_ = true;
            return 0;
        }
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    // Little-endian base 128: each byte gives 7 low bits and its high bit says another byte
    // follows. For example 0xAC 0x02 gives 0x2C | (2 << 7) = 300. A short read yields 0, which
    // ends the loop.
    std::uint64_t varint() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            value |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return value;
        }
        short_ = true;  // more than ten bytes: no varint of ours
        return 0;
    }
    // Four bytes, least significant first, are taken as the bits of an IEEE float.
    float f32() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return std::bit_cast<float>(bits);
    }
    // Asking for more than is left moves the cursor to the end, marks it short and gives an empty
    // view.
    std::string_view take(std::size_t n) {
        if (n > left()) {
            short_ = true;
            pos_ = bytes_.size();
            return {};
        }
        const std::string_view s = bytes_.substr(pos_, n);
        pos_ += n;
        return s;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool short_ = false;
};

// A count read where each element takes at least one byte: more than the
// bytes left cannot be, and would only make a broken file allocate.
std::size_t countOf(Cursor& in) {
    const std::uint64_t n = in.varint();
    if (n > in.left()) {
        in.take(in.left() + 1);  // marks it short
        return 0;
    }
    return static_cast<std::size_t>(n);
}

// Each feeling is read as type, reason, a target count with that many targets, an intensity, and a
// flag byte in which bit 0 is active and bit 1 is recurring. resize keeps the list's storage from
// the character's previous record.
void readFeelings(Cursor& in, std::vector<TraceRecord::Feeling>& list) {
    list.resize(countOf(in));
    for (TraceRecord::Feeling& f : list) {
        f.type = static_cast<std::uint32_t>(in.varint());
        f.reason = static_cast<std::uint32_t>(in.varint());
        f.targets.resize(countOf(in));
        for (std::uint32_t& t : f.targets) t = static_cast<std::uint32_t>(in.varint());
        f.intensity = in.f32();
        const std::uint8_t flags = in.byte();
        f.active = flags & 1;
        f.recurring = flags & 2;
    }
}

void appendString(std::string& out, std::string_view text) {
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
    // to_chars with no format gives the shortest text that reads back to the same value, and 32
    // bytes hold any float.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    out.append(buffer, end);
}

void appendInteger(std::string& out, std::uint64_t x) {
    // 24 bytes hold the 20 digits of the largest 64-bit value.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    out.append(buffer, end);
}

void appendPoint(std::string& out, const float (&point)[3]) {
    out += "\"p\":";
    appendNumber(out, point[0]);
    out += ",\"a\":";
    appendNumber(out, point[1]);
    out += ",\"d\":";
    appendNumber(out, point[2]);
}

}  // namespace

bool isCompactTrace(std::string_view bytes) { return bytes.starts_with(kAffectTraceMagic); }

// Strings, last records and the byte offset persist in the decoder between calls, so a trace can
// be fed in pieces. Each piece must end on an item boundary, because an item cut at the end of a
// piece fails as cut short.
bool AffectTraceDecoder::decode(std::string_view bytes, std::string& error,
                                const std::function<void(const TraceRecord&)>& sink) {
    Cursor in(bytes);
    // Error positions count from the start of the whole trace, not from the start of this piece.
    const auto fail = [&](const std::string& what) {
        error = what + " at byte " + std::to_string(offset_ + in.pos());
        return false;
    };
    // Only the first call checks for the magic and skips it.
    if (magicDue_) {
        if (!isCompactTrace(bytes)) return fail("not an affect trace");
        in.take(kAffectTraceMagic.size());
        magicDue_ = false;
    }
    // String ids are positions in strings_, in order of definition: the first 'S' item is id 0.
    const auto known = [&](std::uint64_t id) { return id < strings_.size(); };
    while (!in.atEnd()) {
        const std::size_t start = in.pos();
        const std::uint8_t tag = in.byte();
        // A string item is a length varint followed by that many bytes.
        if (tag == 'S') {
            const std::string_view s = in.take(countOf(in));
            if (in.shortRead()) return fail("a string cut short");
            strings_.emplace_back(s);
        } else if (tag == 'R') {
            TraceRecord head;
            head.game = in.varint();
            head.turn = in.varint();
            head.ms = in.varint();
            head.current = in.byte();
            head.character = static_cast<std::uint32_t>(in.varint());
            head.currentName = static_cast<std::uint32_t>(in.varint());
            const std::uint8_t sections = in.byte();
            if (in.shortRead()) return fail("a record cut short");
            if (!known(head.character)) return fail("a record of an unknown character");
            // Records are kept per character id and overwritten in place. Any section missing from
            // this record's flags keeps the value from that character's previous record; only
            // agents and targets are cleared.
            if (last_.size() <= head.character) last_.resize(head.character + 1);
            TraceRecord& r = last_[head.character];
            r.game = head.game;
            r.turn = head.turn;
            r.ms = head.ms;
            r.current = head.current;
            r.character = head.character;
            r.currentName = head.currentName;
            // A record without the event section is an update, and its kind keeps the value from
            // the character's previous record.
            r.appraisal = sections & kTraceEvent;
            r.agents.clear();
            r.targets.clear();
            if (r.appraisal) {
                r.kind = static_cast<std::uint32_t>(in.varint());
                r.agents.resize(countOf(in));
                for (auto& a : r.agents) {
                    a.name = static_cast<std::uint32_t>(in.varint());
                    a.praise = in.f32();
                }
                r.targets.resize(countOf(in));
                for (auto& t : r.targets) {
                    t.name = static_cast<std::uint32_t>(in.varint());
                    t.goal = static_cast<std::uint32_t>(in.varint());
                    t.desirability = in.f32();
                }
            }
            if (sections & kTraceEmotions) readFeelings(in, r.emotions);
            if (sections & kTraceProspects) readFeelings(in, r.prospects);
            if (sections & kTraceMood) {
                for (float& x : r.mood) x = in.f32();
                r.octant = static_cast<std::uint32_t>(in.varint());
                r.strength = in.f32();
            }
            if (sections & kTraceBase)
                for (float& x : r.base) x = in.f32();
            if (sections & kTraceLiking) {
                r.liking.resize(countOf(in));
                for (auto& l : r.liking) {
                    l.name = static_cast<std::uint32_t>(in.varint());
                    l.liking = in.f32();
                }
            }
            // A single check is enough here because every read past the end returned zeros and set
            // the flag.
            if (in.shortRead()) return fail("a record cut short");
            // Every string a record names was defined before it.
            bool named = known(r.currentName) && known(r.kind) && known(r.octant);
            for (const auto& a : r.agents) named = named && known(a.name);
            for (const auto& t : r.targets) named = named && known(t.name) && known(t.goal);
            for (const auto* list : {&r.emotions, &r.prospects})
                for (const auto& f : *list) {
                    named = named && known(f.type) && known(f.reason);
                    for (std::uint32_t t : f.targets) named = named && known(t);
                }
            for (const auto& l : r.liking) named = named && known(l.name);
            if (!named) {
                in = Cursor(bytes);
                in.take(start);
                return fail("a record naming a string not defined before it");
            }
            // The sink gets a reference into last_, which the next record of the same character
            // overwrites, so it must copy anything it keeps.
            sink(r);
        } else {
            in = Cursor(bytes);
            in.take(start);
            return fail("an unknown item");
        }
    }
    // The offset advances only after a whole piece has decoded.
    offset_ += bytes.size();
    return true;
}

// One JSON object per line. String ids index strings without a bounds check, so strings must be
// the same decoder's table that accepted the record.
void appendTraceJson(std::string& out, const TraceRecord& r, const std::vector<std::string>& strings) {
    const auto str = [&](std::uint32_t id) { appendString(out, strings[id]); };
    out += "{\"game\":";
    appendInteger(out, r.game);
    out += ",\"turn\":";
    appendInteger(out, r.turn);
    out += ",\"ms\":";
    appendInteger(out, r.ms);
    out += ",\"character\":";
    str(r.character);
    out += ",\"current\":";
    appendInteger(out, r.current);
    out += ",\"current_name\":";
    str(r.currentName);
    out += ",\"step\":";
    // An update record writes its event as null.
    out += r.appraisal ? "\"appraisal\"" : "\"update\"";
    out += ",\"event\":";
    if (r.appraisal) {
        out += "{\"kind\":";
        str(r.kind);
        out += ",\"agents\":[";
        for (std::size_t i = 0; i < r.agents.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"name\":";
            str(r.agents[i].name);
            out += ",\"praise\":";
            appendNumber(out, r.agents[i].praise);
            out += '}';
        }
        out += "],\"targets\":[";
        for (std::size_t i = 0; i < r.targets.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"name\":";
            str(r.targets[i].name);
            out += ",\"goal\":";
            str(r.targets[i].goal);
            out += ",\"desirability\":";
            appendNumber(out, r.targets[i].desirability);
            out += '}';
        }
        out += "]}";
    } else {
        out += "null";
    }
    // Both lists share one writer, and only prospects carry the recurring flag.
    for (const bool prospects : {false, true}) {
        const std::vector<TraceRecord::Feeling>& list = prospects ? r.prospects : r.emotions;
        out += prospects ? ",\"prospects\":[" : ",\"emotions\":[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            const TraceRecord::Feeling& e = list[i];
            if (i > 0) out += ',';
            out += "{\"type\":";
            str(e.type);
            out += ",\"intensity\":";
            appendNumber(out, e.intensity);
            out += ",\"active\":";
            out += e.active ? "true" : "false";
            if (prospects) {
                out += ",\"recurring\":";
                out += e.recurring ? "true" : "false";
            }
            out += ",\"reason\":";
            str(e.reason);
            out += ",\"targets\":[";
            for (std::size_t t = 0; t < e.targets.size(); ++t) {
                if (t > 0) out += ',';
                str(e.targets[t]);
            }
            out += "]}";
        }
        out += ']';
    }
    out += ",\"mood\":{";
    appendPoint(out, r.mood);
    out += ",\"octant\":";
    str(r.octant);
    out += ",\"strength\":";
    appendNumber(out, r.strength);
    out += "},\"base\":{";
    appendPoint(out, r.base);
    // Liking is written as an object keyed by the names' strings, one member per entry.
    out += "},\"liking\":{";
    for (std::size_t i = 0; i < r.liking.size(); ++i) {
        if (i > 0) out += ',';
        str(r.liking[i].name);
        out += ':';
        appendNumber(out, r.liking[i].liking);
    }
    out += "}}\n";
}

bool exportTraceJson(std::istream& in, std::ostream& out, std::string& error) {
    // The whole input is read into memory before any decoding begins.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!isCompactTrace(bytes)) {
        // JSON Lines already (a bot program's trace, or an export): as it is.
        if (!bytes.empty() && bytes.front() != '{') {
            error = "not an affect trace";
            return false;
        }
        out << bytes;
        return true;
    }
    AffectTraceDecoder decoder;
    std::string line;
    // One line buffer is cleared and reused for every record, so its storage is allocated only
    // once across millions of records.
    return decoder.decode(bytes, error, [&](const TraceRecord& r) {
        line.clear();
        appendTraceJson(line, r, decoder.strings());
        out << line;
    });
}

}  // namespace tolvane::bot
