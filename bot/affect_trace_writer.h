// The affect trace: a record for every event the character appraises and
// every update of its emotions, with the game, the turn and the time, the
// event, every emotion and prospect, the mood and the liking of every other
// player. README ("Affect traces") lists the fields. The records go to an
// AffectTraceStream, compact (affect_trace_format.h: every string once, a
// part of a record only when it changed) or as JSON Lines.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "affect_trace.h"
#include "affect_trace_format.h"
#include "bot_observer.h"
#include "character.h"
#include "clock.h"

namespace tolvane::bot {

struct GameModel;

// One trace file. Several writers may share it if they run on one thread
// (the bots of a simulated table); each record names its character.
class AffectTraceStream {
public:
    enum class Format { Compact, JsonLines };

    // Keeps a reference to `out`, which must outlive it. `flushEveryTurn`:
    // flush at every update, so a file read while a game runs is at most a
    // turn behind (the bot program); a simulated game's file is read once it
    // is whole.
    AffectTraceStream(std::ostream& out, Format format, bool flushEveryTurn);

    // The number of `text` in this file; defined in it on first use. Text
    // that is not valid UTF-8 is read as Latin-1.
    std::uint32_t stringId(std::string_view text);
    std::uint32_t typeId(int type);
    // Encodes the character's emotions (or prospects) into `out`.
    void encodeFeelings(std::uint32_t character, bool prospects, const std::vector<Emotion>& list, std::string& out);
    // Writes a record: the head's game, turn, ms, current, character,
    // currentName and appraisal, then the encoded sections (0 the event, when
    // an appraisal; 1..5 as TraceSection's bits 1..5), each left out when it
    // equals the character's last. `update` ends a turn's records. The
    // sections written are kept for the next comparison and the caller gets
    // other buffers (of unspecified content) in their place.
    void write(const TraceRecord& head, std::string (&sections)[6], bool update);

private:
    std::ostream& out_;
    Format format_;
    bool flushEveryTurn_;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids_;
    std::uint32_t nextId_ = 0;
    // In front of ids_: the last string seen in each slot, the slot chosen
    // from its length and its first and last bytes. The same few dozen
    // strings come up in every record, and a hit costs one comparison.
    struct Recent {
        std::string text;
        std::uint32_t id = 0;
        bool used = false;
    };
    std::array<Recent, 256> recent_;
    std::string pending_;  // strings defined since the last record
    // What each character's last record held, by character number.
    // The part of a feeling that seldom changes (its type, reason and
    // targets) and its encoding, by place in the list: mostly the feeling
    // that was there in the character's last record.
    struct Fixed {
        int type = -1;
        std::string reason;
        std::vector<std::string> targets;
        std::string bytes;
    };
    struct Last {
        std::string sections[6];
        std::vector<Fixed> fixed[2];  // emotions, prospects
        bool seen = false;
    };
    std::vector<Last> last_;
    std::vector<std::int64_t> typeIds_;  // stringId of emotionTypeName(type), by type; -1 before its first use
    std::string item_;                   // reused from record to record
    // JSON Lines: the compact bytes read back and formatted.
    AffectTraceDecoder decoder_;
    std::string line_;
};

class AffectTraceWriter final : public AffectTrace, public BotObserver {
public:
    // Keeps references to `game` (the bot's game copy, read for the current
    // player and the other players' names), `clock` and `out`: they must
    // outlive the writer.
    AffectTraceWriter(const GameModel& game, Clock& clock, AffectTraceStream& out, std::uint64_t firstGame);

    // A game starts: the game number moves on (the first game keeps
    // `firstGame`), the turn count restarts and times count from now.
    void gameStarted() override;

    void appraised(EmotionEngine& engine, const AppraisalEvent& event) override;
    void updated(EmotionEngine& engine) override;

private:
    void write(EmotionEngine& engine, const AppraisalEvent* event);

    const GameModel& game_;
    Clock& clock_;
    AffectTraceStream& out_;
    std::uint64_t gameNumber_;
    bool started_ = false;
    int turn_ = 0;
    std::uint32_t startMs_ = 0;
    std::string sections_[6];  // reused from record to record
    // What the last record found of the player at each seat: its name (as
    // the character remembers it too), the name's number and its liking,
    // with the relation that liking came from.
    struct Seen {
        std::string name;
        std::string remembered;
        std::uint32_t id = 0;
        bool known = false;
        Relation relation;
        float liking = 0;
    };
    std::array<Seen, kMaxPlayers> seen_;
    // The player at seat p (in the table), looked up anew when its name changed.
    Seen& seen(int p);
};

}  // namespace tolvane::bot
