// The compact affect trace: what AffectTraceStream writes and how it is read
// back, record by record, and turned into the JSON Lines of README
// ("Affect traces").
//
// A file starts with the line kAffectTraceMagic, then items, each opened by
// a tag byte:
//   'S' a string: varint length, its bytes (UTF-8). Strings are numbered
//       0, 1, 2, ... in the order they appear; records name them by number.
//   'R' a record: varint game, varint turn, varint ms, byte current, varint
//       character, varint current_name, byte of sections (bit 0: an
//       appraisal, with its event; bits 1..5: emotions, prospects, mood,
//       base, liking follow), then those sections:
//       event     varint kind, varint n, n x (varint name, f32 praise),
//                 varint n, n x (varint name, varint goal, f32 desirability)
//       emotions  varint n, n x (varint type, varint reason, varint n,
//       prospects n x varint target, f32 intensity, byte flags (1 active, 2 recurring))
//       mood      f32 p, a, d, varint octant, f32 strength
//       base      f32 p, a, d
//       liking    varint n, n x (varint name, f32 liking)
//       A section left out is the same as in the character's record before.
// Varints are unsigned LEB128, f32 the bits of an IEEE float, little end
// first. Floats keep every bit, so the JSON made from a record is the same
// text, byte for byte, as a writer of JSON would have made.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::bot {

inline constexpr std::string_view kAffectTraceMagic = "tolvane-affect-trace 1\n";

enum TraceSection : std::uint8_t {
    kTraceEvent = 1,
    kTraceEmotions = 2,
    kTraceProspects = 4,
    kTraceMood = 8,
    kTraceBase = 16,
    kTraceLiking = 32,
};

// One step of one character, every string as its number in the file.
struct TraceRecord {
    struct Agent {
        std::uint32_t name = 0;
        float praise = 0;
    };
    struct Target {
        std::uint32_t name = 0;
        std::uint32_t goal = 0;
        float desirability = 0;
    };
    struct Feeling {
        std::uint32_t type = 0;
        float intensity = 0;
        bool active = false;
        bool recurring = false;
        std::uint32_t reason = 0;
        std::vector<std::uint32_t> targets;
    };
    struct Liking {
        std::uint32_t name = 0;
        float liking = 0;
    };

    std::uint64_t game = 0;
    std::uint64_t turn = 0;
    std::uint64_t ms = 0;
    std::uint8_t current = 0;
    std::uint32_t character = 0;
    std::uint32_t currentName = 0;
    bool appraisal = false;  // else an update, with no event
    std::uint32_t kind = 0;
    std::vector<Agent> agents;
    std::vector<Target> targets;
    std::vector<Feeling> emotions;
    std::vector<Feeling> prospects;
    float mood[3] = {};
    std::uint32_t octant = 0;
    float strength = 0;
    float base[3] = {};
    std::vector<Liking> liking;
};

// Reads items as they come. Keeps the strings and each character's last
// record, so it must see a file's items in order, from the first.
class AffectTraceDecoder {
public:
    // Decodes the items of `bytes` (the magic line first, on the first call,
    // unless `expectMagic` was false), each record whole, handing every
    // record to `sink`. False, with `error` set, when the bytes are no trace
    // or end inside an item.
    bool decode(std::string_view bytes, std::string& error, const std::function<void(const TraceRecord&)>& sink);
    void expectMagic(bool expect) { magicDue_ = expect; }
    const std::vector<std::string>& strings() const { return strings_; }
    // Bytes read so far (for a message about where a file went wrong).
    std::uint64_t offset() const { return offset_; }

private:
    std::vector<std::string> strings_;
    std::vector<TraceRecord> last_;  // by character number
    bool magicDue_ = true;
    std::uint64_t offset_ = 0;
};

// The record as one line of JSON, its line end included, appended to `out`.
void appendTraceJson(std::string& out, const TraceRecord& record, const std::vector<std::string>& strings);

// True when `bytes` (a file's first bytes) start a compact trace.
bool isCompactTrace(std::string_view bytes);

// Reads a whole trace (compact, or JSON Lines passed through as they are) from
// `in` and writes it to `out` as JSON Lines. False, with `error` set, when
// it is neither or is cut short.
bool exportTraceJson(std::istream& in, std::ostream& out, std::string& error);

}  // namespace tolvane::bot
