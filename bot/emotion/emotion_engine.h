// The emotion engine: one character, its configuration and goals, and every
// operation on them (appraisal of game events, the per-turn update of
// emotions and mood, relations, character files and the bias of the bot's
// action ratings). Plain code: no network, no console, no globals; whoever
// plays a character owns one EmotionEngine.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "affect_trace.h"
#include "character.h"
#include "emotion_config.h"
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

// What liking is worth in the bot's deals (auctions, bail). A liking of 1 (a
// relation of mean intensity 1 nearest Love) counts as 3 cash, one Iron at
// the shipped prices: the bot gives a liked player that much more and asks
// that much less, and the reverse for a disliked one.
inline constexpr float kLikingCashWeight = 3.0f;
// The same for conspiracies, counted in buildings: the bot joins against a
// target only while the target's lead, plus twice the liking, is not above 0.
inline constexpr float kLikingBuildingWeight = 2.0f;

class EmotionEngine {
public:
    EmotionEngine() = default;
    explicit EmotionEngine(const EmotionConfig& config) : config(config) {}

    EmotionConfig config;
    Character character;
    std::vector<Goal> goals;
    EmotionHook onEmotionActivated;  // may be empty
    AffectTrace* trace = nullptr;    // told of every appraisal and update; not owned, may be null
    // Character name -> file, filled by chooseCharacter.
    std::map<std::string, std::filesystem::path> characterIndex;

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
    int moodOctant(float* strength) const { return tolvane::bot::moodOctant(character.mood, strength); }

    // Relations.
    Relation& relationFor(std::string_view name);
    void updateRelation(std::string_view name, float intensity, const PadPoint& point);
    float likingOf(std::string_view name);

    // Character files.
    // Lists `botsDir`, then loads the first character whose name no other
    // player bears (and is short enough for the server to accept). Returns
    // the loaded character's name, which the caller then sends; nothing when
    // no character is free.
    std::optional<std::string> chooseCharacter(std::span<const PlayerRecord> players, int ownIndex,
                                               const std::filesystem::path& botsDir = "./bots");
    // False when the file is missing, malformed or holds no "character".
    bool loadCharacter(const std::filesystem::path& path);
    // Writes the character back to its file (via a temporary file and a
    // rename). False when no character is loaded or the write failed.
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
    // Per-turn steps.
    void updateMood(float dt, float activeSum, std::size_t emotionCount);
    void returnToBaseMood(float dt);
    float extraversionFactor(float minimum, float maximum) const;
    // The activation threshold of `type` measured from `point` (the mood, or a relation's colour).
    float thresholdAt(const PadPoint& point, int type) const;
    // Appraisal rules.
    float goalImportance(int goal) const;
    bool isSelf(std::string_view name) const { return name == character.name; }
    void outcomeRule(const AppraisalEvent& event, Emotion& prospect, float x);
    void joyRule(const AppraisalEvent& event, const EventEffect& effect, float x);
    void fortuneOfOthersRule(const AppraisalEvent& event, const EventEffect& effect);
    void praiseRule(const AppraisalEvent& event, const EventAgent& agent);
};

}  // namespace tolvane::bot
