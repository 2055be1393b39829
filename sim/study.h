// Many seeded games of bots playing each other in memory: what a run reads
// once, the seed and the seats of each game, what is counted while a game
// runs, and a run over many games on several threads whose rows come out in
// game order whatever the number of threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bot.h"
#include "results.h"
#include "rules.h"
#include "table.h"

namespace tolvane::sim {

// Steps after which a game that has not ended is a stall. A game of four
// bots on the shipped rules takes a few hundred.
inline constexpr std::uint64_t kDefaultMaxSteps = 20000;

// The next value of the splitmix64 sequence whose state is `state`.
std::uint64_t splitMix64(std::uint64_t& state);
// The seed of game `game` (counting from 0) of a run seeded `runSeed`: the
// two numbers alone decide it, so any thread or shard plays the same game.
std::uint64_t gameSeed(std::uint64_t runSeed, std::uint64_t game);

// A setup that cannot be used: a file missing or broken, a character unknown.
class StudyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One value a study sets over what its files say, in memory: a trait of a
// character ("Ilse.extraversion"), a value of emoConfig.xml
// ("personality.agreeablePraiseInfl", "threshold.factor", "decay.Anger") or a
// rules key of config.cfg ("TaxFactor").
struct Setting {
    enum class Kind { Trait, Emotion, Rules };
    Kind kind = Kind::Rules;
    std::string target;
    std::string value;
};

// How the characters of a cast take their seats.
//   Drawn:      every character plays every game, seats drawn from the game's seed.
//   RoundRobin: every table of `seats` characters of the cast in turn, each
//               played `seats` times with the seats rotated by one.
//   Gauntlet:   as RoundRobin, but only the tables with the challenger.
// A round robin or gauntlet is even (every character of a table sits every
// seat equally often, every table as often as every other) over whole
// cycles of tables x seats games.
enum class Schedule { Drawn, RoundRobin, Gauntlet };

// Where a study's data comes from and who plays.
struct StudyOptions {
    // emoConfig.xml, delays.xml, chat.xml and bots/*.xml.
    std::filesystem::path data = ".";
    // config.cfg; when empty, the data folder's config.cfg if there is one,
    // else the built-in rules.
    std::filesystem::path config;
    // The characters that play, by name; when empty, the first `bots` in name
    // order (those a table of bots sharing the folder would choose).
    std::vector<std::string> characters;
    int bots = 4;
    // With a pool (more characters than seats) a round robin or gauntlet.
    Schedule schedule = Schedule::Drawn;
    int seats = 0;           // players at a table; 0: the whole cast
    std::string challenger;  // the gauntlet's
    std::vector<Setting> settings;
};

// What every game of a run shares, read once before the first game.
struct Study {
    // The rules, with MinPlayers set so that a game starts once every bot has
    // joined.
    GameConfig config;
    std::shared_ptr<const bot::BotFiles> files;
    // The characters that play, one bot each, in name order.
    std::vector<bot::Character> cast;
    Schedule schedule = Schedule::Drawn;
    // With a round robin or gauntlet: the tables in turn, each the cast
    // indices in seat order before rotating.
    std::vector<std::vector<int>> tables;
    // Players at each table.
    int seats() const {
        return tables.empty() ? static_cast<int>(cast.size()) : static_cast<int>(tables.front().size());
    }
    // Games after which a round robin or gauntlet has sat everyone evenly;
    // 1 for seats drawn.
    std::uint64_t cycle() const { return tables.empty() ? 1 : tables.size() * static_cast<std::uint64_t>(seats()); }
    std::uint64_t seed = 1;
    std::uint64_t maxSteps = kDefaultMaxSteps;
    // When set, an existing folder: game n writes the affect trace of all its
    // bots to game-<n>.trace there (n as in the CSV's game column), compact
    // (affect_trace_format.h; `sim export-trace` gives JSON Lines).
    std::filesystem::path traces;
};

// The trace file of game `game` in `folder`.
std::filesystem::path traceFile(const std::filesystem::path& folder, std::uint64_t game);

// Reads what the options name; throws StudyError with a line that says what
// is wrong.
Study loadStudy(const StudyOptions& options);

// The order in which the cast sits at game `game`: seat k holds cast member
// order[k]. Drawn from the game's seed, so every character moves first as often.
std::vector<int> seatOrder(std::uint64_t seed, int castSize);
// Who sits where at game `game` of the study: seat k holds cast member
// result[k]. Drawn from the seed, or the schedule's table and rotation.
std::vector<int> seatsOfGame(const Study& study, std::uint64_t game, std::uint64_t seed);

// Plays game `game` of the study on a fresh table and returns its row. The
// bots start from `carried` (one character per cast member, in cast order)
// when given, else from the cast, and `carried` then takes over the
// characters as the bots left the game. `prepare` may look at the table
// before the first step (and set its afterStep).
GameRow playStudyGame(const Study& study, std::uint64_t game, std::vector<bot::Character>* carried = nullptr,
                      const std::function<void(Table&)>& prepare = {});

// Every count-th game, starting with game index.
struct Shard {
    std::uint64_t index = 0;
    std::uint64_t count = 1;
};
// Parses "i/n" (0 <= i < n); nothing when it is not one.
std::optional<Shard> parseShard(const std::string& text);

// Plays the shard's games among games 0..games-1, `jobs` at a time, each job
// on its own thread with its own tables, and hands every row to `sink` on the
// calling thread in game order. With `carried` the games are played one after
// another, each from the characters the one before left, which needs one job
// and one shard.
void runStudy(const Study& study, std::uint64_t games, Shard shard, unsigned jobs,
              const std::function<void(const GameRow&)>& sink, std::vector<bot::Character>* carried = nullptr);

// Plays games 0..games-1 of every study (the variants of one study), each
// game under all of them in turn on one job, and hands the rows of each game,
// in study order, to `sink` in game order. A sink that throws ends the run.
void runVariants(const std::vector<Study>& studies, std::uint64_t games, unsigned jobs,
                 const std::function<void(const std::vector<GameRow>&)>& sink);

}  // namespace tolvane::sim
