// The emotion engine: one character, its configuration and goals, and every
// operation on them (appraisal of game events, the per-turn update of
// emotions and mood, relations, character files and the bias of the bot's
// action ratings). Plain code: no network, no console, no globals; whoever
// plays a character owns one EmotionEngine.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "affect_trace.h"
#include "character.h"
#include "emotion_config.h"
#include "file_lock.h"
#include "game_view.h"
#include "records.h"

namespace tolvane::bot {

// Base mood of a personality: the point the mood drifts back to.
PadPoint baseMood(const Personality& personality);

// Words of the eight mood octants, by octant index.
inline constexpr std::array<std::string_view, 8> kOctantWords = {"hostile",   "docile",     "exuberant", "bored",
                                                                 "dependent", "disdainful", "relaxed",   "anxious"};

// The octant `mood` lies in most (0..7); writes its strength when asked.
int moodOctant(const PadPoint& mood, float* strength);

// Safety bounds. Desirabilities, intensities, moods, traits and relation
// colours are meant to lie within -1..1, but nothing in the game's formulas
// keeps them there: an auction lot or a bail price worth dozens of cash gives
// a desirability of several units; two intensities above 1 merge into a
// negative one (4.5 and 4.5 give -11.25) and further merges swing wider each
// time; a mood pushed by such emotions walks off without end. In 12,000
// simulated games of two to eight bots on the shipped rules, tables of two
// reached an intensity of 339 and a mood of 11 that way. A server or player
// that sends absurd offers reaches any value, infinities and NaN included
// (NaN counts as 0 wherever a bound is applied).
//
// An event's desirability enters the appraisal within +-1, the span of the
// game's fixed desirabilities (a Palace +1, a conspiracy -1). With that, the
// same 12,000 games kept every emotion's intensity below 3.3, every relation's
// mean intensity below 0.88 and every mood component below 0.68 (the moods
// the characters start in included). In ordinary play it seldom acts: in
// 3,000 games each of two, four and eight bots, in 0.33%, 0.03% and 0.02% of
// appraisals.
inline constexpr float kDesirabilityLimit = 1.0f;
// Every emotion and prospect intensity, as added and after every merge,
// confirmation and decay, within 0..8: an intensity is never negative, and
// the upper end keeps the mood steps and the rating bias finite. The lower
// end is where it acts: a neurotic character's faint hope or an open one's
// faint fear, a hope disappointed beyond what it was, a merge of intensities
// above 1, and praise beyond +-1 bending a gratitude or an anger. Emotions
// stay far below the upper end. A prospect above 1 that merges
// with a weaker or negative one grows further, so between two turns prospects
// of tables of eight reach it; the next update caps them at 1 in any case.
inline constexpr float kIntensityLimit = 8.0f;
// What a relation is fed, within 0..8 (the engine never feeds it a negative
// intensity but through an emoConfig.xml with negative factors), and its mean
// intensity within 0..2: liking feeds praise, which feeds the relation again,
// so a stream of events from one player could otherwise raise it to the
// limit above.
inline constexpr float kRelationLimit = 2.0f;
// Each mood component within +-3 after every update and as loaded and saved.
// The mood may leave the PAD cube (-1..1): emotions that stay active far from
// it push it further out, by 0.3 a turn at most with intensities up to 1. The
// bound stops only the walk that emotions far stronger than honest play makes
// could carry on without end.
inline constexpr float kMoodLimit = 3.0f;
// As loaded and saved: traits within +-1 (the engine's interpolations map -1
// and +1 to the ends of their factors), relation colours within +-1 (a mean
// of emotion points, which all lie there).
inline constexpr float kTraitLimit = 1.0f;
inline constexpr float kColourLimit = 1.0f;

// A player's name as the character remembers it: valid UTF-8 stays as it is
// and any other byte is read as Latin-1 (as names are shown everywhere); then
// every C0 control character and DEL, which an XML 1.0 file cannot hold
// (tab, line feed and carriage return not as they were), becomes its symbol
// from the Control Pictures block (U+2400 + code, U+2421 for DEL), and the
// non-characters U+FFFE and U+FFFF become U+FFFD. Relations are kept, saved
// and looked up under this form, so a player is recognised again after a
// save and a load whatever bytes its name holds. Only a name that already
// holds such a symbol meets another name's form; the mapping is idempotent.
std::string rememberedName(std::string_view bytes);

// What liking is worth in the bot's deals (auctions, bail). A liking of 1 (a
// relation of mean intensity 1 nearest Love) counts as 3 cash, one Iron at
// the shipped prices: the bot gives a liked player that much more and asks
// that much less, and the reverse for a disliked one.
// The most relations a character keeps: past them the least known is
// forgotten first, so a character file stays small (a few dozen KiB) however
// many names a server invents.
inline constexpr std::size_t kMaxRelations = 256;
// The most new names one game (with the lobby before it) adds to a character:
// beyond them, a name not known yet is not remembered until the next game,
// and its player is met as a stranger (liking 0) each time. A table holds at
// most seven other players, so honest play never comes near it; a server that
// invents names grows the character file by at most 32 relations (8.4 KB
// with the longest names) a game, and needs eight games to push out every
// relation of no experience, instead of one.
inline constexpr std::size_t kMaxNewRelationsPerGame = 32;
inline constexpr float kLikingCashWeight = 3.0f;
// The same for conspiracies, counted in buildings: the bot joins against a
// target only while the target's lead, plus twice the liking, is not above 0.
inline constexpr float kLikingBuildingWeight = 2.0f;

// Why no character could be chosen.
enum class CharacterShortage {
    None,
    NoFolder,       // the characters' folder cannot be listed
    NoUsableFile,   // no file in it holds a character the server would accept
    AllNamesTaken,  // every usable character's name is borne by another player
    AllHeld,        // every usable character not so named is held by another bot
};

class EmotionEngine {
public:
    EmotionEngine() = default;
    explicit EmotionEngine(const EmotionConfig& config) : config_(config) {}

    const EmotionConfig& config() const { return config_; }
    void setConfig(const EmotionConfig& config) { config_ = config; }
    // The character played; empty (not loaded()) until one is loaded or adopted.
    const Character& character() const { return character_; }
    // Plays `character` from now on, in place of the one held (whose file, if
    // held, stays held). The engine's goals and configuration stay as they are.
    void adoptCharacter(Character character) {
        character_ = std::move(character);
        newThisGame_ = 0;
    }
    const std::vector<Goal>& goals() const { return goals_; }
    // Told of every emotion that becomes active; may be empty.
    void setEmotionHook(EmotionHook hook) { onEmotionActivated_ = std::move(hook); }
    // Told of every appraisal and update; not owned, may be null.
    void setTrace(AffectTrace* trace) { trace_ = trace; }
    // Character name -> file, filled by chooseCharacter.
    const std::map<std::string, std::filesystem::path>& characterIndex() const { return characterIndex_; }

    // For tests only: the character, to be set up in place.
    Character& TEST_character() { return character_; }

    // Emotions and prospects.
    float activationThreshold(int type) const;
    // Returns the intensity after the extraversion scaling.
    float addEmotion(const AppraisalEvent& event, Emotion emotion);
    void addProspect(Emotion prospect);
    // One time step (the bot calls it with 1.0 at every turn start): decay and
    // activation of emotions, mood pull or push, return to the base mood,
    // activation and capping of prospects.
    void updateEmotions(float dt);

    // Goals and appraisal.
    int addGoal(const std::string& name, float importance);
    // Index of the first goal of that name, or -1.
    int goalIndex(std::string_view name) const;
    void appraise(AppraisalEvent& event);

    // Event builders. Each builds one game event from the view and appraises
    // it; indices outside the view's players are ignored. The effects use the
    // "Build" goal; without it registered, the builders do nothing.
    // A steal as the server reports it: `resource` 0..3 (the one aimed at),
    // `result` 1 stolen, 0 failed, -1 caught.
    void appraiseTheft(const GameView& game, int thief, int victim, int resource, int result);
    void appraiseBuilding(const GameView& game, int builder, int building);
    // `stored` is the auction record held before `newRecord` arrived.
    void appraiseAuctionBids(const GameView& game, const AuctionRecord& stored, const AuctionRecord& newRecord);
    void appraiseAuctionWon(const GameView& game, const AuctionRecord& auction);
    // The bot closed its own auction without a sale.
    void appraiseAuctionFail(const GameView& game);
    // A bail offer or counter-offer: `jailed` is the player a deal would free,
    // `other` the other party of the deal, `amounts` the price on the table.
    void appraiseBailOffer(const GameView& game, int jailed, int other, const Amounts& amounts);
    // A bail negotiation ended while the bot was the jailed party.
    void appraiseBailEnd(const GameView& game, bool accepted, int jailed, const Amounts& amounts);
    // A conspiracy was carried out (the record as finally stored).
    void appraiseConspiracy(const GameView& game, const ConspiracyRecord& conspiracy);
    // The bot is about to steal from `victim`: `resource` is the one aimed at,
    // or -1 for a blind steal. Adds two prospects with the reason "Stealing",
    // a Hope that the steal works and a Fear of being caught, which the
    // appraisal of the outcome later confirms or disconfirms. Unlike the
    // builders above it needs no goal.
    void appraiseStealAttempt(const GameView& game, int victim, int resource);

    // Mood.
    // The mood's octant and strength (see moodOctant above).
    int moodOctant(float* strength) const { return tolvane::bot::moodOctant(character_.mood, strength); }

    // Relations, keyed by rememberedName(name) (so is every lookup by name).
    // A new name beyond kMaxRelations makes the least known one forgotten. A
    // new name beyond kMaxNewRelationsPerGame in one game gives a fresh
    // relation that is not kept: valid until the next lookup (to the end of
    // the appraisal, during one).
    Relation& relationFor(std::string_view name);
    // From now on, another kMaxNewRelationsPerGame new names may be
    // remembered; the bot calls it once a game is over and saved.
    void beginGame() { newThisGame_ = 0; }
    void updateRelation(std::string_view name, float intensity, const PadPoint& point);
    float likingOf(std::string_view name);

    // Character files.
    // Lists `botsDir`, then loads the first character that is short enough
    // for the server to accept, whose name no other player bears and, when
    // `hold` is set, whose file no other bot holds; holds its file then (see
    // holdCharacterFile). Returns the loaded character's name, which the
    // caller then sends; nothing when no character is free, and shortage()
    // then says why.
    std::optional<std::string> chooseCharacter(std::span<const PlayerRecord> players, int ownIndex,
                                               const std::filesystem::path& botsDir = "./bots", bool hold = false);
    // Why the last chooseCharacter found nothing (CharacterShortage::None
    // after a success, and before any choice).
    CharacterShortage shortage() const { return shortage_; }
    // False when the file is missing, malformed or holds no "character". A
    // well-formed file clears the relations first, whatever its root.
    bool loadCharacter(const std::filesystem::path& path);
    // Takes an advisory lock on "<path>.lock" beside the character file (the
    // file itself is replaced by a rename at every save), held until another
    // file is held, releaseCharacterFile(), or the engine or the process ends.
    // False only when another bot holds it; a lock file that cannot be made
    // at all (a folder the bot may not write, where it cannot save either)
    // leaves the file unheld and counts as free. Once held, the temporary
    // copies a bot killed during its save left beside the file are removed.
    bool holdCharacterFile(const std::filesystem::path& path);
    void releaseCharacterFile() { characterLock_.release(); }
    // Writes the character back to its file (via a temporary file
    // "<file>.tmpXXXXXX" and a rename). False when no character is loaded,
    // when its file held more than was read (Character::wholeFile), or when
    // the write failed (errno then says why).
    bool saveCharacter() const;

    // Queries for the rating bias.
    float prospectStrength(int type, std::optional<std::string_view> reason = std::nullopt) const;
    float angerToward(std::optional<std::string_view> name = std::nullopt);
    float excess(float value, int type) const;

    // Emotional bias of the bot's action ratings; each returns value + bias.
    float adjustBuildRating(float value, int building);
    float adjustStealRating(std::string_view player, float value);
    float adjustAuctionRating(float value);
    float adjustConspireRating(std::string_view player, float value);
    float adjustTradeRating(float value);

private:
    // One event under appraisal and the relations toward its agents and
    // affected players (same indices as event.agents and event.effects), each
    // looked up on the first use: a lookup creates a missing relation, so a
    // name is looked up only where a rule needs its relation. The pointers
    // stay valid for the whole appraisal, since map nodes never move,
    // nothing in an appraisal erases a relation, and the relation of a name
    // not remembered (past the new names of a game) is kept in a deque until
    // the appraisal is over.
    struct Appraisal {
        const AppraisalEvent& event;
        std::span<Relation*> agentRelations;
        std::span<Relation*> effectRelations;
        Relation& agentRelation(EmotionEngine& engine, std::size_t i);
        Relation& effectRelation(EmotionEngine& engine, std::size_t i);
    };

    // relationFor, with the cap on new names of a game when `capped` (a
    // character file read is not capped by it).
    Relation& relation(std::string_view name, bool capped);
    // The relation toward a name not remembered: empty, kept only while an
    // appraisal may hold a pointer to it (the same one for the same name).
    Relation& stranger(std::string_view name);
    // Forgets the least known relations until at most `keep` are left.
    void forgetLeastKnown(std::size_t keep);
    // True while an appraisal holds pointers to relations.
    bool appraising_ = false;
    // New names remembered since beginGame (or the character was loaded).
    std::size_t newThisGame_ = 0;
    // Relations of names not remembered; a deque, so that a pointer an
    // appraisal holds stays valid while others are added.
    std::deque<std::pair<std::string, Relation>> strangers_;

    // The event builders' event, emptied and named anew for each event so that
    // its lists keep their storage; the builders are its only users.
    AppraisalEvent& newEvent(std::string_view name);

    // Per-turn steps.
    void updateMood(float dt, float activeSum, std::size_t emotionCount);
    void returnToBaseMood(float dt);
    float extraversionFactor(float minimum, float maximum) const;
    // The activation threshold of `type` measured from `point` (the mood, or a relation's colour).
    float thresholdAt(const PadPoint& point, int type) const;
    // The same from the distance of that point to the type's point.
    float thresholdAtDistance(float distance) const;
    // Appraisal rules.
    float goalImportance(int goal) const;
    bool isSelf(std::string_view name) const { return name == character_.name; }
    // addEmotion for the rules: the emotion is built only when no equal one
    // is there to merge with.
    float addEmotion(Appraisal& appraisal, int type, float intensity, std::span<const std::string> targets = {});
    // Scales `intensity` by extraversion (in place), feeds it to the relations
    // toward the event's other agents and merges it into every emotion of the
    // same type, event and targets; false when there was none.
    bool feelEmotion(Appraisal& appraisal, int type, float& intensity, std::span<const std::string> targets);
    void outcomeRule(Appraisal& appraisal, Emotion& prospect, float x);
    void joyRule(Appraisal& appraisal, const EventEffect& effect, float x);
    void fortuneOfOthersRule(Appraisal& appraisal, std::size_t effect);
    void praiseRule(Appraisal& appraisal, std::size_t agent);
    // Relations, once looked up.
    static void updateRelation(Relation& relation, float intensity, const PadPoint& point);
    static float likingOf(const Relation& relation);

    EmotionConfig config_;
    Character character_;
    std::vector<Goal> goals_;
    EmotionHook onEmotionActivated_;
    AffectTrace* trace_ = nullptr;
    std::map<std::string, std::filesystem::path> characterIndex_;
    AppraisalEvent event_;
    // Storage of Appraisal's relation pointers, kept between events so that
    // an appraisal allocates nothing; meaningful only inside appraise().
    std::vector<Relation*> appraisalRelations_;
    // Storage of updateEmotions' copies of newly active emotions (see there).
    std::vector<Emotion> activated_;
    CharacterShortage shortage_ = CharacterShortage::None;
    FileLock characterLock_;
};

}  // namespace tolvane::bot
