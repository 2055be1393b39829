// Seeds, seats, the data a study reads once, one game on a fresh table with
// what is counted while it runs, and the run over many games on threads.
#include "study.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "character_folder.h"

namespace tolvane::sim {

namespace fs = std::filesystem;

namespace {

// Counts a game as the server carries it out. Turns and actions by kind come
// from the server's observer; the outcomes of deals from the frames the
// server sends. Every frame counted here reaches the current player (the
// broadcasts reach everyone), so each is counted once, on that player's copy.
class GameStats final : public server::ServerObserver, public ServerFrameTap {
public:
    // Only the four frame types given to ServerFrameTap are tapped. The server reference must
    // outlive the hooks, so playStudyGame detaches both before its GameStats leaves scope.
    explicit GameStats(const server::Server& server)
        : ServerFrameTap{MsgAuctionClose, MsgSteal, MsgBailAnswer, MsgConspiracyDecide}, server_(server) {}

    // Counts attempts: each message the server carries out, by kind, whatever came of it.
    void messageCarriedOut(int, const Message& m) override {
        switch (m.type()) {
            case MsgBuild:
                ++counts.builds;
                break;
            case MsgBuyResources:
                ++counts.buys;
                break;
            case MsgTrade:
                ++counts.trades;
                break;
            case MsgPeek:
                ++counts.peeks;
                break;
            case MsgAuctionOpen:
                ++counts.auctionsOpened;
                break;
            case MsgSteal:
                ++counts.theftsTried;
                break;
            case MsgBailOffer:
                ++counts.bailOffers;
                break;
            case MsgConspiracyOpen:
                ++counts.conspiraciesOpened;
                break;
            default:
                break;
        }
    }

    void turnStarted(int) override { ++turns; }

    // A frame counts only when it goes to the current player's connection; if the current index is
    // out of range, nothing is counted.
    void serverSent(const server::Peer& to, const Message& m) override {
        const std::uint8_t type = m.type();
        const int c = server_.current;
        if (c < 0 || c >= server_.count || server_.slots[static_cast<std::size_t>(c)].connection.get() != &to) return;
        switch (type) {
            case MsgAuctionClose:  // the buyer's index, or -1 for no sale
                if (m.signedAt(0) >= 0) ++counts.auctionsSold;
                break;
            case MsgSteal:  // resource, victim, outcome
                // The third field is the outcome; a theft that is neither stolen nor caught counts
                // in neither.
                if (m.signedAt(2) == static_cast<int>(server::StealResult::Stolen)) ++counts.theftsSucceeded;
                if (m.signedAt(2) == static_cast<int>(server::StealResult::Caught)) ++counts.theftsCaught;
                break;
            case MsgBailAnswer:  // an acceptance carries the outcome after the jailed player's index
                // Only a frame of two or more fields has an outcome to read; a shorter one counts
                // nothing.
                if (m.length() >= 2 && m.signedAt(1) == static_cast<int>(server::BailResult::Freed)) ++counts.bails;
                break;
            case MsgConspiracyDecide:  // 1 carried out, 0 called off
                if (m.at(0) == 1) ++counts.conspiraciesCarriedOut;
                break;
            default:
                break;
        }
    }

    GameCounts counts;
    std::uint32_t turns = 0;

private:
    const server::Server& server_;
};

// The table's generators take 32 bits; both halves of the game's seed count.
std::uint32_t tableSeed(std::uint64_t seed) { return static_cast<std::uint32_t>(seed ^ (seed >> 32)); }

// Rules come from the file named in the options, else from config.cfg in the data folder when it
// exists, else from the defaults. A file that cannot be opened, or has any problem, fails with its
// first problem.
GameConfig readRules(const StudyOptions& options) {
    GameConfig config = defaultConfig();
    fs::path path = options.config;
    if (path.empty() && fs::exists(options.data / "config.cfg")) path = options.data / "config.cfg";
    if (!path.empty()) {
        const ConfigReport report = loadConfig(config, path);
        if (!report.opened) throw StudyError(path.string() + ": cannot be read");
        if (!report.problems.empty()) throw StudyError(path.string() + ": " + report.problems.front());
    }
    // Each rules setting must name a key that configText prints. The line has to begin with the
    // key and a blank, so key x matches "x 3" but not "xy 3". The value is then read as one line
    // of config text, so settings apply in order over the file and a later one wins.
    for (const Setting& s : options.settings) {
        if (s.kind != Setting::Kind::Rules) continue;
        // Every key config.cfg knows is a line of configText.
        std::istringstream known(configText(config));
        std::string knownLine;
        bool found = false;
        while (!found && std::getline(known, knownLine))
            found = knownLine.compare(0, s.target.size() + 1, s.target + " ") == 0;
        if (!found) throw StudyError("rules " + s.target + ": not a key of config.cfg");
        std::istringstream line(s.target + " " + s.value + "\n");
        const ConfigReport report = loadConfig(config, line);
        if (!report.problems.empty())
            throw StudyError("rules " + s.target + " = " + s.value + ": " + report.problems.front());
    }
    return config;
}

// The whole text must be one finite number: "0.5" passes, while "", "0.5x", " 0.5" and "inf"
// throw.
float settingNumber(const Setting& s) {
    float value = 0;
    const char* end = s.value.data() + s.value.size();
    const auto [ptr, ec] = std::from_chars(s.value.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        throw StudyError(s.target + " = " + s.value + ": not a number");
    return value;
}

// The values of emoConfig.xml a study may set, by element and attribute.
struct EmotionValue {
    std::string_view name;
    float bot::EmotionConfig::*field;
};
constexpr EmotionValue kEmotionValues[] = {
    {"threshold.factor", &bot::EmotionConfig::thresholdFactor},
    {"prospect.emotionFactor", &bot::EmotionConfig::prospectEmotionFactor},
    {"prospect.confirmFactor", &bot::EmotionConfig::confirmFactor},
    {"prospect.disappointFactor", &bot::EmotionConfig::disappointFactor},
    {"personality.neuroticDesireInfl", &bot::EmotionConfig::neuroticDesireInfl},
    {"personality.agreeablePraiseInfl", &bot::EmotionConfig::agreeablePraiseInfl},
    {"personality.conscientiousPraiseInfl", &bot::EmotionConfig::conscientiousPraiseInfl},
    {"personality.openOptiInfl", &bot::EmotionConfig::openOptiInfl},
    {"personality.neuroticPessiInfl", &bot::EmotionConfig::neuroticPessiInfl},
    {"personality.extravertedThresholdInfl", &bot::EmotionConfig::extravertedThresholdInfl},
    {"personality.extravertedProspectIntensityFacMin", &bot::EmotionConfig::extravertedProspectIntensityFacMin},
    {"personality.extravertedProspectIntensityFacMax", &bot::EmotionConfig::extravertedProspectIntensityFacMax},
    {"personality.extravertedEmotionIntensityFacMin", &bot::EmotionConfig::extravertedEmotionIntensityFacMin},
    {"personality.extravertedEmotionIntensityFacMax", &bot::EmotionConfig::extravertedEmotionIntensityFacMax},
};

// The number is checked before the name, so a bad value fails even for an unknown target.
void setEmotionValue(bot::EmotionConfig& config, const Setting& s) {
    const float value = settingNumber(s);
    for (const EmotionValue& v : kEmotionValues)
        if (v.name == s.target) {
            config.*v.field = value;
            return;
        }
    constexpr std::string_view decay = "decay.";
    // Emotion names with a blank ("Happy for") take an underscore here.
    std::string named = s.target.substr(std::min(s.target.size(), decay.size()));
    std::replace(named.begin(), named.end(), '_', ' ');
    if (s.target.starts_with(decay))
        for (int type = 0; type < bot::kEmotionTypeCount; ++type)
            if (bot::emotionTypeName(type) == named) {
                config.decay[static_cast<std::size_t>(type)] = value;
                return;
            }
    throw StudyError("emotion " + s.target +
                     ": not a value of emoConfig.xml (e.g. threshold.factor, "
                     "personality.agreeablePraiseInfl, decay.Anger)");
}

// The five traits a study may set, by name.
struct TraitValue {
    std::string_view name;
    float bot::Personality::*field;
};
constexpr TraitValue kTraits[] = {
    {"extraversion", &bot::Personality::extraversion},
    {"agreeableness", &bot::Personality::agreeableness},
    {"neuroticism", &bot::Personality::neuroticism},
    {"openness", &bot::Personality::openness},
    {"conscientiousness", &bot::Personality::conscientiousness},
};

// The target is split at its last dot, so a character name may itself hold dots; with no dot, the
// whole target is the trait and the name is empty. The checks run in order: character, number,
// range -1 to 1, trait name.
void setTrait(std::map<std::string, bot::Character>& all, const Setting& s) {
    const auto dot = s.target.rfind('.');
    const std::string name = dot == std::string::npos ? std::string() : s.target.substr(0, dot);
    const std::string trait = dot == std::string::npos ? s.target : s.target.substr(dot + 1);
    const auto it = all.find(name);
    if (it == all.end()) throw StudyError("trait " + s.target + ": no character named \"" + name + "\"");
    const float value = settingNumber(s);
    if (value < -1 || value > 1) throw StudyError("trait " + s.target + " = " + s.value + ": outside -1 to 1");
    for (const TraitValue& t : kTraits)
        if (t.name == trait) {
            it->second.personality.*t.field = value;
            return;
        }
    throw StudyError("trait " + s.target +
                     ": not a trait (extraversion, agreeableness, neuroticism, openness, "
                     "conscientiousness)");
}

std::shared_ptr<const bot::BotFiles> readFiles(const fs::path& data, const GameConfig& config,
                                               const std::vector<Setting>& settings) {
    auto files = std::make_shared<bot::BotFiles>();
    const auto broken = [&](const char* name) {
        return StudyError((data / name).string() + ": missing or not well-formed");
    };
    // Emotion settings are applied after emoConfig.xml is read, so they override it.
    if (!bot::loadEmotionConfig(files->emotion, data / "emoConfig.xml")) throw broken("emoConfig.xml");
    for (const Setting& s : settings)
        if (s.kind == Setting::Kind::Emotion) setEmotionValue(files->emotion, s);
    if (!files->delays.loadDelays(data / "delays.xml")) throw broken("delays.xml");
    if (!files->chat.loadChat(data / "chat.xml")) throw broken("chat.xml");
    // The bots find the table's server where a hosts.cfg would name it.
    files->hosts = {bot::HostEntry{TableSetup{}.address, config.port, true}};
    return files;
}

// Every character of bots/*.xml by name; of two files with one name the
// later file wins, as when a bot chooses. Names too long to play are left out.
std::map<std::string, bot::Character> readCharacters(const fs::path& folder) {
    std::map<std::string, bot::Character> byName;
    // Entries are keyed by the name inside each character file; a file whose character fails to
    // load is skipped.
    for (const auto& [name, file] : bot::readCharacterFolder(folder).byName) {
        bot::EmotionEngine engine;
        if (!engine.loadCharacter(file)) continue;
        // The name and one more byte must fit in kNameFieldSize.
        if (engine.character().name.size() + 1 >= static_cast<std::size_t>(kNameFieldSize)) continue;
        byName[engine.character().name] = engine.character();
    }
    return byName;
}

// The tables of a round robin or gauntlet: every `seats` of the cast, in
// lexicographic order of cast index; a gauntlet's only those with its
// challenger.
std::vector<std::vector<int>> scheduleTables(const std::vector<bot::Character>& cast, const StudyOptions& options) {
    const int n = static_cast<int>(cast.size());
    // k defaults to the smaller of the cast size and 4. The next combination comes from the
    // rightmost position i still below its largest value n - k + i: that position steps up by one
    // and the ones after it follow consecutively. Example: n 4, k 2 gives {0,1}, {0,2}, {0,3},
    // {1,2}, {1,3}, {2,3}; a gauntlet with challenger 0 keeps the first three.
    const int k = options.seats == 0 ? std::min(n, 4) : options.seats;
    if (k < 2 || k > kMaxPlayers || k > n)
        throw StudyError("seats must be 2 to 8 and at most the " + std::to_string(n) + " characters");
    int challenger = -1;
    if (options.schedule == Schedule::Gauntlet) {
        for (int i = 0; i < n; ++i)
            if (cast[static_cast<std::size_t>(i)].name == options.challenger) challenger = i;
        if (challenger < 0)
            throw StudyError("gauntlet: the challenger \"" + options.challenger + "\" is not in the pool");
    }
    std::vector<std::vector<int>> tables;
    std::vector<int> pick(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) pick[static_cast<std::size_t>(i)] = i;
    for (;;) {
        if (challenger < 0 || std::find(pick.begin(), pick.end(), challenger) != pick.end()) tables.push_back(pick);
        // The cap counts kept tables only, so a gauntlet may walk many more combinations before
        // reaching it.
        if (tables.size() > 100000)
            throw StudyError("the schedule has more than 100000 tables: fewer characters or seats");
        int i = k - 1;
        while (i >= 0 && pick[static_cast<std::size_t>(i)] == n - k + i) --i;
        if (i < 0) break;
        ++pick[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < k; ++j) pick[static_cast<std::size_t>(j)] = pick[static_cast<std::size_t>(j - 1)] + 1;
    }
    return tables;
}

// Trait settings change the characters before any is chosen. With no characters named, the first
// `bots` in name order are taken. Named seats may number up to 64 for any schedule but Drawn, and
// up to kMaxPlayers for Drawn.
std::vector<bot::Character> chooseCast(const StudyOptions& options) {
    const fs::path folder = options.data / "bots";
    std::map<std::string, bot::Character> all = readCharacters(folder);
    for (const Setting& s : options.settings)
        if (s.kind == Setting::Kind::Trait) setTrait(all, s);
    std::vector<bot::Character> cast;
    const bool pool = options.schedule != Schedule::Drawn;
    const std::size_t most = pool ? 64 : static_cast<std::size_t>(kMaxPlayers);
    if (options.characters.empty()) {
        if (options.bots < 2 || options.bots > kMaxPlayers) throw StudyError("a table takes 2 to 8 bots");
        if (all.size() < static_cast<std::size_t>(options.bots))
            throw StudyError(folder.string() + ": " + std::to_string(all.size()) + " characters, not enough for " +
                             std::to_string(options.bots) + " bots");
        for (auto& [name, character] : all) {
            if (cast.size() == static_cast<std::size_t>(options.bots)) break;
            cast.push_back(std::move(character));
        }
        return cast;
    }
    if (options.characters.size() < 2 || options.characters.size() > most)
        throw StudyError(pool ? "a pool takes 2 to 64 characters" : "a table takes 2 to 8 characters");
    for (const std::string& seat : options.characters) {
        // "Ilse:flat" plays a copy of Ilse as a baseline, under the seat's name.
        const std::string name(bot::parseSeat(seat).first);
        const auto it = all.find(name);
        if (it == all.end()) throw StudyError(folder.string() + ": no character named \"" + name + "\"");
        // Duplicates are judged by seat name, so a character and its baseline copy, which has a
        // longer seat name, may sit together.
        if (std::any_of(cast.begin(), cast.end(), [&](const bot::Character& c) { return c.name == seat; }))
            throw StudyError("\"" + seat + "\" sits at the table twice");
        if (seat.size() + 1 >= static_cast<std::size_t>(kNameFieldSize))
            throw StudyError("\"" + seat + "\": a name at the table has at most " + std::to_string(kNameFieldSize - 1) +
                             " bytes");
        cast.push_back(it->second);
        if (seat != name) {
            cast.back().name = seat;
            cast.back().path.clear();  // a baseline's copy is never written back
        }
    }

    // Sorting by name makes cast indices, and with them tables and seats, independent of the order
    // the characters were listed in.
    std::sort(cast.begin(), cast.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return cast;
}

}  // namespace

// One splitmix64 step: the state advances by a fixed odd step, then a copy is scrambled; all
// arithmetic wraps modulo 2^64.
std::uint64_t splitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Game g's seed depends only on the run's seed and g, so shards and any number of jobs give each
// game the same seed.
std::uint64_t gameSeed(std::uint64_t runSeed, std::uint64_t game) {
    // Value number `game` of the splitmix64 sequence seeded with the run's
    // seed: the state moves by a fixed step, so any value is reached at once.
    std::uint64_t state = runSeed + game * 0x9E3779B97F4A7C15ull;
    return splitMix64(state);
}

// Trait settings were applied to every character in the folder, so each is checked here against
// the chosen cast. The rules are read before the files, because the files take the port from the
// rules. minPlayers becomes the table size, and maxPlayers is raised to it when needed.
Study loadStudy(const StudyOptions& options) {
    Study study;
    study.cast = chooseCast(options);
    for (const Setting& s : options.settings) {
        if (s.kind != Setting::Kind::Trait) continue;
        // With no dot, rfind gives npos and the whole target is taken as the name.
        const std::string name = s.target.substr(0, s.target.rfind('.'));
        if (std::none_of(study.cast.begin(), study.cast.end(), [&](const auto& c) { return c.name == name; }))
            throw StudyError("trait " + s.target + ": " + name + " does not play in this study");
    }
    study.config = readRules(options);
    study.schedule = options.schedule;
    if (options.schedule == Schedule::Drawn) {
        // When seats are drawn, every character plays every game, so seats may only be 0 or equal
        // to the cast size.
        if (options.seats != 0 && options.seats != static_cast<int>(study.cast.size()))
            throw StudyError("with seats drawn every character plays: seats must be the number of characters");
    } else {
        study.tables = scheduleTables(study.cast, options);
    }
    const auto seats = static_cast<std::uint8_t>(study.seats());
    study.config.rules.minPlayers = seats;
    study.config.rules.maxPlayers = std::max(study.config.rules.maxPlayers, seats);
    study.files = readFiles(options.data, study.config, options.settings);
    return study;
}

fs::path traceFile(const fs::path& folder, std::uint64_t game) {
    return folder / ("game-" + std::to_string(game) + ".trace");
}

// A Fisher-Yates shuffle of 0 to castSize - 1, driven by splitMix64 from `seed`. The same seed
// always gives the same order, and a negative size gives an empty one.
std::vector<int> seatOrder(std::uint64_t seed, int castSize) {
    std::vector<int> order(static_cast<std::size_t>(std::max(castSize, 0)));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::uint64_t state = seed;
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[splitMix64(state) % i]);
    return order;
}

// Without tables, every game seats the whole cast in an order drawn from its seed. Otherwise each
// table is played for k games in a row, turned one seat per game, and the list of tables repeats.
// Example: k 3, game 4 uses tables[1] turned by 1, so {0, 2, 5} is seated {2, 5, 0}.
std::vector<int> seatsOfGame(const Study& study, std::uint64_t game, std::uint64_t seed) {
    if (study.tables.empty()) return seatOrder(seed, static_cast<int>(study.cast.size()));
    const std::uint64_t k = static_cast<std::uint64_t>(study.seats());
    const std::vector<int>& table = study.tables[(game / k) % study.tables.size()];
    const std::uint64_t turn = game % k;
    std::vector<int> order(table.size());
    for (std::size_t s = 0; s < order.size(); ++s) order[s] = table[(s + turn) % table.size()];
    return order;
}

// With `carried`, the characters start from that vector and are written back to it, instead of the
// study's cast. `prepare` runs after the bots join and the counters are attached, just before
// play.
GameRow playStudyGame(const Study& study, std::uint64_t game, std::vector<bot::Character>* carried,
                      const std::function<void(Table&)>& prepare) {
    GameRow row;
    row.game = game;
    row.seed = gameSeed(study.seed, game);
    const std::vector<int> order = seatsOfGame(study, game, row.seed);
    const auto castSize = static_cast<int>(order.size());
    const std::vector<bot::Character>& from = carried ? *carried : study.cast;

    TableSetup setup;
    setup.config = study.config;
    setup.seed = tableSeed(row.seed);
    setup.files = study.files;
    // With a trace folder, each game writes its own file, truncated if it exists. The stream
    // closes as this function returns, so the file is complete when the caller gets the row.
    std::ofstream trace;
    if (!study.traces.empty()) {
        const fs::path file = traceFile(study.traces, game);
        trace.open(file, std::ios::binary | std::ios::trunc);
        if (!trace) throw StudyError(file.string() + ": cannot be written");
        setup.trace = &trace;
        setup.traceGame = game;
    }
    Table table(setup);
    // Bots join in seat order, so the server gives seat k slot k.
    for (int member : order) {
        const bot::Character& c = from[static_cast<std::size_t>(member)];
        table.addBot(nullptr, c, bot::parseSeat(c.name).second);
    }
    GameStats stats(table.server());
    table.server().setObserver(&stats);
    table.tapServerFrames(&stats);
    if (prepare) prepare(table);
    const GameEnd end = table.playGame(study.maxSteps);
    // Both hooks are detached before `stats` goes out of scope, so the server never calls into a
    // destroyed object.
    table.server().setObserver(nullptr);
    table.tapServerFrames(nullptr);

    row.ending = end.ending;
    row.turns = stats.turns;
    row.steps = end.steps;
    row.gameMs = end.elapsedMs;
    row.counts = stats.counts;
    // The winner is found by matching the winning name against each seat's character; a stalled
    // game leaves winnerSeat at its default.
    for (int k = 0; k < castSize; ++k) {
        const bot::Character& c = table.bot(k).emotionEngine().character();
        row.seats.push_back(from[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])].name);
        row.moods.push_back(c.mood);
        if (end.ending != Ending::Stalled && c.name == end.winnerName) row.winnerSeat = k;
    }
    // Each bot's character at the end of the game, mood included, replaces its cast entry so the
    // next game starts from it. This is why carried characters need games played in order.
    if (carried)
        for (int k = 0; k < castSize; ++k)
            (*carried)[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] =
                table.bot(k).emotionEngine().character();
    return row;
}

// The text must be i/n with both parts non-empty and all digits; a limit of 18 digits keeps stoull
// from overflowing. Example: "2/5" is accepted, while "5/5", "0/0", "/3" and "-1/3" give nullopt.
std::optional<Shard> parseShard(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return std::nullopt;
    const std::string index = text.substr(0, slash);
    const std::string count = text.substr(slash + 1);
    const auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    if (!digits(index) || !digits(count) || index.size() > 18 || count.size() > 18) return std::nullopt;
    Shard shard{std::stoull(index), std::stoull(count)};
    if (shard.count == 0 || shard.index >= shard.count) return std::nullopt;
    return shard;
}

namespace {

// Plays games `mine` with `play`, `jobs` at a time, each job on its own
// thread, and hands every result to `sink` on the calling thread in the
// order of `mine`. The first game or sink that throws ends the run, and its
// exception leaves here.
template <typename Item>
void runOrdered(const std::vector<std::uint64_t>& mine, unsigned jobs, const std::function<Item(std::uint64_t)>& play,
                const std::function<void(const Item&)>& sink) {
    // There is at least one job and no more jobs than games; a single job plays each game and
    // hands it on, on the calling thread.
    jobs = static_cast<unsigned>(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(mine.size(), 1)));
    if (jobs == 1) {
        for (std::uint64_t g : mine) sink(play(g));
        return;
    }

    // Jobs take the next game to play. Rows are handed on in game order by
    // whichever job finds the next one in: the job that finishes it, or the
    // job already handing on rows, which goes on while the next is there. So
    // no thread sleeps and wakes for every game. A job stays at most
    // `window` games ahead of the rows handed on.
    const std::size_t window = 64 * static_cast<std::size_t>(jobs);
    std::mutex mutex;
    std::condition_variable roomFree;
    std::map<std::size_t, Item> finished;
    std::size_t next = 0;
    std::size_t handed = 0;
    unsigned waitingForRoom = 0;
    // This flag is true while one job hands rows to the sink, so sink calls never overlap and keep
    // the order of `mine`.
    bool handing = false;
    bool stop = false;
    std::exception_ptr failure;  // the first game or sink that threw
    // Only the first exception is kept. The call stops every job, wakes those waiting for room,
    // and unlocks, so callers return at once.
    const auto fail = [&](std::unique_lock<std::mutex>& lock) {
        if (!failure) failure = std::current_exception();
        stop = true;
        lock.unlock();
        roomFree.notify_all();
    };
    const auto job = [&] {
        for (;;) {
            std::unique_lock lock(mutex);
            // Example: with 4 jobs the window is 256, so game 300 waits until at least 45 rows
            // have been handed on.
            while (!stop && next < mine.size() && next >= handed + window) {
                ++waitingForRoom;
                roomFree.wait(lock);
                --waitingForRoom;
            }
            if (stop || next >= mine.size()) return;
            const std::size_t k = next++;
            lock.unlock();
            Item row;
            try {
                row = play(mine[k]);
            } catch (...) {
                lock.lock();
                return fail(lock);
            }
            lock.lock();
            finished.emplace(k, std::move(row));
            // Another job is handing on rows, and it looks for this row under the lock before
            // giving up that role, so the row is not left behind.
            if (handing) continue;
            handing = true;
            // Rows still in `finished` after a stop are dropped.
            for (auto it = finished.find(handed); !stop && it != finished.end(); it = finished.find(handed)) {
                Item out = std::move(it->second);
                finished.erase(it);
                ++handed;
                // Whether to wake is read under the lock and the notify made after unlocking; the
                // sink runs unlocked so other jobs go on playing.
                const bool wake = waitingForRoom > 0;
                lock.unlock();
                if (wake) roomFree.notify_all();
                try {
                    sink(out);
                } catch (...) {
                    lock.lock();
                    handing = false;
                    return fail(lock);
                }
                lock.lock();
            }
            handing = false;
        }
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(job);
    } catch (...) {  // no thread to be had: the ones started stop after their game
        std::unique_lock lock(mutex);
        fail(lock);
    }
    for (std::thread& t : threads) t.join();
    // Every thread is joined before the first failure, if any, is rethrown.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

// A shard i/n plays games i, i + n, i + 2n and so on below `games`; for example, shard 1/3 of 10
// games plays 1, 4 and 7.
void runStudy(const Study& study, std::uint64_t games, Shard shard, unsigned jobs,
              const std::function<void(const GameRow&)>& sink, std::vector<bot::Character>* carried) {
    if (shard.count == 0 || shard.index >= shard.count) throw StudyError("a shard is i/n with 0 <= i < n");
    if (carried && (jobs > 1 || shard.count > 1))
        throw StudyError("characters carried from game to game need the games one after another: one job, no shards");
    std::vector<std::uint64_t> mine;
    for (std::uint64_t g = shard.index; g < games; g += shard.count) mine.push_back(g);
    if (carried) {
        // Carried characters are played one game after another on the calling thread.
        for (std::uint64_t g : mine) sink(playStudyGame(study, g, carried));
        return;
    }
    runOrdered<GameRow>(
        mine, jobs, [&](std::uint64_t g) { return playStudyGame(study, g); }, sink);
}

// Each game number is played by every study in turn. The sink gets one row per study, in the order
// of `studies`, and the games reach it in order.
void runVariants(const std::vector<Study>& studies, std::uint64_t games, unsigned jobs,
                 const std::function<void(const std::vector<GameRow>&)>& sink) {
    std::vector<std::uint64_t> mine;
    for (std::uint64_t g = 0; g < games; ++g) mine.push_back(g);
    runOrdered<std::vector<GameRow>>(
        mine, jobs,
        [&](std::uint64_t g) {
            std::vector<GameRow> rows;
            for (const Study& study : studies) rows.push_back(playStudyGame(study, g));
            return rows;
        },
        sink);
}

}  // namespace tolvane::sim
