// Studies of many games: seeds and seats, reproducible rows whatever the
// threads or shards, stalls, the summary, and the game's invariants after
// every step of a few hundred seeded games.
#include "study.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "game_invariants.h"
#include "test_support.h"

namespace tolvane::sim {
namespace {

// No building among Guild..Sweatshop may be owned, so Walls never stand, and
// a Palace needs Walls: no game can end.
constexpr const char* kNoPalace =
    "BuildingsNeeded 1\nMaxGuilds 0\nMaxMarkets 0\nMaxManufactures 0\nMaxTowers 0\nMaxMills 0\n";

// Loads `bots` characters from the shipped data with default options otherwise; each call loads
// afresh, so a test may change the study it gets.
Study shippedStudy(int bots = 4) {
    StudyOptions options;
    options.data = testing::dataDir();
    options.bots = bots;
    return loadStudy(options);
}

// The header for the cast's seat count followed by every row in the order the sink receives them,
// so two runs compare as one string.
std::string csvOf(const Study& study, std::uint64_t games, Shard shard, unsigned jobs) {
    std::string csv = csvHeader(static_cast<int>(study.cast.size()));
    runStudy(study, games, shard, jobs, [&](const GameRow& row) { csv += csvRow(row); });
    return csv;
}

// gameSeed(run, game) must equal output number `game` (from 0) of splitmix64 started at `run`, for
// 50 games of three run seeds including the largest; 10000 games of one run must give 10000
// distinct seeds.
TEST(GameSeed, IsValueNumberGameOfTheSplitMixSequenceOfTheRunSeed) {
    // The published first outputs of splitmix64 seeded with 0.
    std::uint64_t state = 0;
    EXPECT_EQ(splitMix64(state), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(splitMix64(state), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(splitMix64(state), 0x06C45D188009454Full);
    for (std::uint64_t run : {0ull, 1ull, 0xFFFFFFFFFFFFFFFFull}) {
        std::uint64_t sequence = run;
        for (std::uint64_t game = 0; game < 50; ++game) EXPECT_EQ(gameSeed(run, game), splitMix64(sequence));
    }
    std::set<std::uint64_t> seen;
    for (std::uint64_t game = 0; game < 10000; ++game) seen.insert(gameSeed(7, game));
    EXPECT_EQ(seen.size(), 10000u);
}

// Counts who sits first over 4000 seatings; the tolerance of 120 is about 4.4 standard deviations
// of 27.
TEST(SeatOrder, EveryCharacterSitsFirstAboutAsOften) {
    std::array<int, 4> first{};
    for (std::uint64_t game = 0; game < 4000; ++game) {
        std::vector<int> order = seatOrder(gameSeed(3, game), 4);
        ++first[static_cast<std::size_t>(order[0])];
        std::sort(order.begin(), order.end());
        // Every seating must be a permutation of 0..3.
        ASSERT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    }
    // 1000 expected each; the standard deviation is 27.
    for (int n : first) EXPECT_NEAR(n, 1000, 120);
}

// Three bots give a cast of three. Named characters take precedence over the bot count: "two
// named" with bots 4 loads two. One bot, nine bots, an unknown name or a repeated name must throw
// StudyError.
TEST(Study, CastIsChosenByNameOrCountAndBadChoicesAreRefused) {
    EXPECT_EQ(shippedStudy(3).cast.size(), 3u);
    struct Case {
        const char* name;
        std::vector<std::string> characters;
        int bots;
        bool ok;
    };
    const Case cases[] = {
        {"two named", {"Osk", "Greta"}, 4, true},
        {"one bot is no table", {}, 1, false},
        {"nine bots is too many", {}, 9, false},
        {"an unknown name", {"Osk", "Nobody"}, 4, false},
        {"the same character twice", {"Osk", "Osk"}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudyOptions options;
        options.data = testing::dataDir();
        options.characters = c.characters;
        options.bots = c.bots;
        if (!c.ok) {
            EXPECT_THROW(loadStudy(options), StudyError);
            continue;
        }
        const Study study = loadStudy(options);
        ASSERT_EQ(study.cast.size(), 2u);
        EXPECT_EQ(study.cast[0].name, "Greta");  // in name order
        // The rules' minimum players follow the cast size.
        EXPECT_EQ(study.config.rules.minPlayers, 2);
    }
}

// Rows must not depend on the number of jobs. Shard {i, 2} must hold only the games with game % 2
// == i, 12 each, and merging the two shards must restore game order and reproduce the single run
// byte for byte, header included.
TEST(Study, TheSameSeedGivesTheSameRowsWhateverTheJobsAndShards) {
    const Study study = shippedStudy();
    constexpr std::uint64_t kGames = 24;
    const std::string once = csvOf(study, kGames, {}, 1);
    EXPECT_EQ(csvOf(study, kGames, {}, 1), once);
    EXPECT_EQ(csvOf(study, kGames, {}, 2), once);
    EXPECT_EQ(csvOf(study, kGames, {}, 3), once);

    std::vector<RowFile> shards;
    for (std::uint64_t i = 0; i < 2; ++i) {
        std::istringstream in(csvOf(study, kGames, {i, 2}, 2));
        std::string error;
        auto file = readRowFile(in, error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->rows.size(), kGames / 2);
        for (const GameRow& row : file->rows) EXPECT_EQ(row.game % 2, i);
        shards.push_back(std::move(*file));
    }
    std::string error;
    const auto merged = mergeRowFiles(std::move(shards), error);
    ASSERT_TRUE(merged) << error;
    std::string joined = merged->header;
    for (const std::string& line : merged->lines) joined += line;
    EXPECT_EQ(joined, once);

    // Another seed plays other games.
    Study other = study;
    other.seed = 2;
    EXPECT_NE(csvOf(other, kGames, {}, 1), once);
}

// With kNoPalace no game can end, so each of three games runs to the 3000-step cap. Each stalled
// row keeps its game index and gameSeed(11, g), has no winner seat (-1), exactly 3000 steps and no
// builds, and the summary counts all three as stalled.
TEST(Study, AGameThatCannotEndIsAStallReportedWithItsSeed) {
    Study study = shippedStudy(3);
    std::istringstream rules(kNoPalace);
    loadConfig(study.config, rules);
    study.seed = 11;
    study.maxSteps = 3000;
    std::vector<GameRow> rows;
    runStudy(study, 3, {}, 2, [&](const GameRow& row) { rows.push_back(row); });
    ASSERT_EQ(rows.size(), 3u);
    for (std::uint64_t g = 0; g < 3; ++g) {
        const GameRow& row = rows[g];
        // Checking rows[g].game == g also requires the rows to arrive in game order with two jobs.
        EXPECT_EQ(row.game, g);
        EXPECT_EQ(row.seed, gameSeed(11, g));
        EXPECT_EQ(row.ending, Ending::Stalled);
        EXPECT_EQ(row.winnerSeat, -1);
        EXPECT_EQ(row.steps, 3000u);
        EXPECT_GT(row.turns, 10u) << "the bots kept playing";
        EXPECT_EQ(row.counts.builds, 0u);
    }
    Summary summary;
    for (const GameRow& row : rows) summary.add(row);
    EXPECT_EQ(summary.stalled(), 3u);
    EXPECT_EQ(summary.ended(), 0u);
}

// A game that cannot be played (its trace file cannot be written: the trace
// folder is a file) ends the run with the game's error, whatever the jobs;
// so does a sink that throws. Nothing waits for ever and nothing aborts.
TEST(Study, AGameOrASinkThatFailsEndsTheRunWithItsError) {
    // "not-a-folder" is a file, so no trace can be written under it; each failure is tried with
    // one, two and three jobs.
    testing::TempDir dir("tolvane_study");
    dir.write("not-a-folder", "x");
    for (unsigned jobs : {1u, 2u, 3u}) {
        SCOPED_TRACE(jobs);
        Study study = shippedStudy(2);
        study.traces = dir.path() / "not-a-folder";
        std::uint64_t rows = 0;
        EXPECT_THROW(runStudy(study, 40, {}, jobs, [&](const GameRow&) { ++rows; }), StudyError);
        // No row reaches the sink before the failing game's error.
        EXPECT_EQ(rows, 0u);

        // With traces cleared the games can be played, so only the sink fails: its fifth row
        // throws, the caller gets that std::runtime_error rather than a StudyError, and no sixth
        // row is delivered whatever the jobs.
        study.traces.clear();
        rows = 0;
        EXPECT_THROW(runStudy(study, 40, {}, jobs,
                              [&](const GameRow&) {
                                  if (++rows == 5) throw std::runtime_error("sink full");
                              }),
                     std::runtime_error);
        EXPECT_EQ(rows, 5u);
    }
}

// Every ended game has one winner, so the cast's wins must sum to the ended games; with four bots
// each character sits at every table, and its Wilson interval must contain its win rate.
TEST(Study, SummaryWinsAddUpToTheGamesPlayed) {
    const Study study = shippedStudy();
    Summary summary;
    std::uint64_t rows = 0;
    runStudy(study, 60, {}, 2, [&](const GameRow& row) {
        summary.add(row);
        ++rows;
    });
    ASSERT_EQ(summary.ended() + summary.stalled(), rows);
    ASSERT_GT(summary.ended(), 50u);
    std::uint64_t wins = 0;
    ASSERT_EQ(summary.characters().size(), study.cast.size());
    for (const CharacterSummary& c : summary.characters()) {
        wins += c.wins;
        EXPECT_EQ(c.games, summary.ended()) << c.name << " sat at every table";
        const Interval i = c.interval();
        EXPECT_LE(i.low, c.winRate());
        EXPECT_GE(i.high, c.winRate());
    }
    EXPECT_EQ(wins, summary.ended());
}

// Passing `carried` lets the game update the characters: each keeps its name but its relations
// grow and change. Game 1 played from carried characters keeps the seats of the fresh game 1,
// since seating follows the seed, but ends with other moods.
TEST(Study, KeptCharactersCarryWhatTheyFeltIntoTheNextGame) {
    const Study study = shippedStudy();
    std::vector<bot::Character> carried = study.cast;
    const GameRow first = playStudyGame(study, 0, &carried);
    ASSERT_NE(first.ending, Ending::Stalled);
    for (std::size_t k = 0; k < carried.size(); ++k) {
        EXPECT_EQ(carried[k].name, study.cast[k].name);
        // Each met the three others.
        EXPECT_GE(carried[k].relations.size(), study.cast[k].relations.size());
        EXPECT_NE(carried[k].relations, study.cast[k].relations);
    }
    // The same game from the carried characters is another game.
    std::vector<bot::Character> again = carried;
    const GameRow fresh = playStudyGame(study, 1);
    const GameRow kept = playStudyGame(study, 1, &again);
    EXPECT_EQ(fresh.seats, kept.seats);
    EXPECT_NE(fresh.moods, kept.moods);
}

// A row with the largest seed and names holding a comma and quotes: such fields are quoted with
// inner quotes doubled, the seed is written in full and moods get four decimals. It must parse
// back to an equal row with three seats, and be refused when read as two seats.
TEST(Results, RowsReadBackAsWritten) {
    GameRow row;
    row.game = 12;
    row.seed = 0xFFFFFFFFFFFFFFFFull;
    row.ending = Ending::Palace;
    row.seats = {"Plain", "With, comma", "With \"quotes\""};
    row.winnerSeat = 1;
    row.turns = 40;
    row.steps = 451;
    row.gameMs = 600123;
    row.counts.builds = 17;
    row.counts.theftsCaught = 2;
    row.counts.conspiraciesCarriedOut = 1;
    row.moods = {{0.125f, -0.5f, 0.25f}, {0, 0, 0}, {-1, 1, -0.0625f}};
    const std::string line = csvRow(row);
    EXPECT_EQ(line,
              "12,18446744073709551615,palace,\"With, comma\",2,40,451,600123,"
              "Plain,\"With, comma\",\"With \"\"quotes\"\"\","
              "17,0,0,0,0,0,0,0,2,0,0,0,1,"
              "0.1250,-0.5000,0.2500,0.0000,0.0000,0.0000,-1.0000,1.0000,-0.0625\n");
    EXPECT_EQ(parseCsvRow(line, 3), row);
    EXPECT_EQ(seatsOfHeader(csvHeader(3)), 3);
    EXPECT_EQ(parseCsvRow(line, 2), std::nullopt);
    // A malformed line with the right seat names is refused.
    EXPECT_EQ(parseCsvRow("12,1,won,,,1,1,1,a,b,c" + std::string(25, ','), 3), std::nullopt);
    // A header with no seat columns yields no seat count.
    EXPECT_EQ(seatsOfHeader("game,seed"), std::nullopt);
}

TEST(Results, MergeRefusesDifferentHeadersAndAGameTwice) {
    // Builds a RowFile of `seats` seats holding the given games, each row with every seat named
    // "x" and zero moods, its line written by csvRow.
    const auto file = [](int seats, std::vector<std::uint64_t> games) {
        RowFile f;
        f.seats = seats;
        f.header = csvHeader(seats);
        for (std::uint64_t g : games) {
            GameRow row;
            row.game = g;
            row.seats.assign(static_cast<std::size_t>(seats), "x");
            row.moods.resize(static_cast<std::size_t>(seats));
            f.rows.push_back(row);
            f.lines.push_back(csvRow(row));
        }
        return f;
    };
    struct Case {
        const char* name;
        std::vector<RowFile> files;
        std::vector<std::uint64_t> games;  // empty: refused
    };
    // Shards given as {1, 3} then {0, 2, 4} must merge into game order 0..4; files of different
    // seat counts and a game present in two files must be refused.
    const Case cases[] = {
        {"interleaved shards", {file(2, {1, 3}), file(2, {0, 2, 4})}, {0, 1, 2, 3, 4}},
        {"different tables", {file(2, {0}), file(3, {1})}, {}},
        {"a game in two files", {file(2, {0, 1}), file(2, {1})}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto merged = mergeRowFiles(c.files, error);
        ASSERT_EQ(merged.has_value(), !c.games.empty());
        if (!merged) {
            // A refusal must always explain itself.
            EXPECT_FALSE(error.empty());
            continue;
        }
        std::vector<std::uint64_t> games;
        for (const GameRow& row : merged->rows) games.push_back(row.game);
        EXPECT_EQ(games, c.games);
    }
}

// Worked: 5 of 10 gives p = 0.5, z²/n = 0.38416, centre 0.5 and half-width 1.41602 x 0.18602 =
// 0.26341, hence 0.2366 to 0.7634; 0 of 10 gives centre and half-width both 0.13877, so the low
// end is 0.
TEST(Results, WilsonIntervalsOfWorkedProportions) {
    struct Case {
        std::uint64_t wins, games;
        double low, high;
    };
    // centre (p + z²/2n) / (1 + z²/n), half-width z / (1 + z²/n) x sqrt(p(1-p)/n + z²/4n²), z = 1.96
    const Case cases[] = {
        {5, 10, 0.2366, 0.7634},
        {0, 10, 0.0, 0.2775},
        {10, 10, 0.7225, 1.0},
        {250, 1000, 0.2242, 0.2778},  // centre 0.250957, half-width 0.026804
    };
    for (const Case& c : cases) {
        const Interval i = wilsonInterval(c.wins, c.games);
        EXPECT_NEAR(i.low, c.low, 5e-5) << c.wins << "/" << c.games;
        EXPECT_NEAR(i.high, c.high, 5e-5) << c.wins << "/" << c.games;
    }
}

// What the invariants compare from one step to the next.
struct Watch {
    // Each player's 13 counters in countersOf order: cash, four resources, seven buildings,
    // actions left; zero before the first step.
    std::array<std::array<int, 13>, kMaxPlayers> counters{};  // cash, resources, buildings, actions left
    // The open auction's auctioneer and the conspirator seen at the previous step; -1 when none
    // was open.
    int auctioneer = -1;
    int conspirator = -1;
    bool ended = false;
    // Player records captured at the first step that shows the result screen, and how many players
    // there were then.
    std::array<PlayerRecord, kMaxPlayers> finalRecords{};
    int finalCount = 0;
};

// Reads the counters checkStep compares from one step to the next, in the order Watch's counters
// keep them.
std::array<int, 13> countersOf(const server::PlayerSlot& slot) {
    const PlayerRecord& r = slot.record;
    return {r.cash,   r.res[0], r.res[1], r.res[2], r.res[3], r.bld[0],        r.bld[1],
            r.bld[2], r.bld[3], r.bld[4], r.bld[5], r.bld[6], slot.actionsLeft};
}

// The game's own rules, checked after every step: at most eight players; no
// counter wraps past 0 or 255 (a wrap shows as a jump of more than half the
// range, which no step makes); buildings within their limits; at most one open
// deal of each kind, never replaced by another player's while open.
void checkStep(const Table& table, Watch& w, std::uint64_t game) {
    // These are ASSERTs inside a void function, so a failure returns from checkStep only; the test
    // then stops the game through HasFatalFailure.
    const server::Server& s = table.server();
    ASSERT_LE(s.count, kMaxPlayers) << "game " << game;
    ASSERT_LE(s.count, table.botCount());
    const Rules& rules = s.rules;
    for (int i = 0; i < s.count; ++i) {
        const server::PlayerSlot& slot = s.slots[static_cast<std::size_t>(i)];
        const std::array<int, 13> now = countersOf(slot);
        // A step changing any counter by 128 or more fails: a byte going from 2 to 254 jumps 252.
        // The first step compares against zero, so every starting counter must also be under 128.
        for (std::size_t k = 0; k < now.size(); ++k)
            ASSERT_LT(std::abs(now[k] - w.counters[static_cast<std::size_t>(i)][k]), 128)
                << "game " << game << ", player " << i << ", counter " << k;
        w.counters[static_cast<std::size_t>(i)] = now;
        for (int b = 0; b < Palace; ++b)
            ASSERT_LE(slot.record.bld[static_cast<std::size_t>(b)], rules.maxBuildings[static_cast<std::size_t>(b)]);
        ASSERT_LE(slot.record.bld[Palace], 1);
    }
    const server::Deals& d = s.deals;
    const int auctioneer = d.auction.auctioneer;
    ASSERT_GE(auctioneer, -1);
    ASSERT_LT(auctioneer, s.count);
    // While an auction stays open its auctioneer must not change; -1 on either side, none open,
    // starts afresh. The conspirator is held to the same rule.
    if (w.auctioneer >= 0 && auctioneer >= 0) {
        ASSERT_EQ(auctioneer, w.auctioneer) << "game " << game;
    }
    w.auctioneer = auctioneer;
    ASSERT_GE(d.conspirator, -1);
    ASSERT_LT(d.conspirator, s.count);
    if (w.conspirator >= 0 && d.conspirator >= 0) {
        ASSERT_EQ(d.conspirator, w.conspirator) << "game " << game;
    }
    w.conspirator = d.conspirator;
    // A pending bail names two different players, both in range.
    if (d.bailPending) {
        ASSERT_GE(d.bailer, 0);
        ASSERT_LT(d.bailer, s.count);
        ASSERT_GE(d.bailJailed, 0);
        ASSERT_LT(d.bailJailed, s.count);
        ASSERT_NE(d.bailer, d.bailJailed);
    }
    // Records are captured only once, so later steps on the result screen cannot change what the
    // test judges.
    if (s.onResultScreen() && !w.ended) {
        w.ended = true;
        w.finalCount = s.count;
        for (int i = 0; i < s.count; ++i)
            w.finalRecords[static_cast<std::size_t>(i)] = s.slots[static_cast<std::size_t>(i)].record;
    }
}

// Hands the server's events to the study's counting and to the checker.
class BothObservers final : public server::ServerObserver {
public:
    // Holds references, so both observers must outlive it; each event goes to `a` first, then `b`.
    BothObservers(server::ServerObserver& a, server::ServerObserver& b) : a_(a), b_(b) {}
    void requestRefused(int player, std::uint8_t type, server::Refusal why) override {
        a_.requestRefused(player, type, why);
        b_.requestRefused(player, type, why);
    }
    void messageCarriedOut(int player, const Message& m) override {
        a_.messageCarriedOut(player, m);
        b_.messageCarriedOut(player, m);
    }
    void turnStarted(int player) override {
        a_.turnStarted(player);
        b_.turnStarted(player);
    }

private:
    server::ServerObserver& a_;
    server::ServerObserver& b_;
};

// Seeded with 2024: 150 games of four bots and 50 each of two, three and eight.
TEST(Study, TheGamesInvariantsHoldAfterEveryStepOfSeededGames) {
    struct Case {
        int bots;
        std::uint64_t games;
    };
    const Case cases[] = {{4, 150}, {2, 50}, {3, 50}, {8, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bots) + " bots");
        Study study = shippedStudy(c.bots);
        study.seed = 2024;
        for (std::uint64_t game = 0; game < c.games; ++game) {
            Watch watch;
            // Beside the checks here, every change to the players' holdings
            // must have its cause in a message carried out or a turn's start.
            std::unique_ptr<testing::GameInvariants> causes;
            std::unique_ptr<BothObservers> both;
            const GameRow row = playStudyGame(study, game, nullptr, [&](Table& table) {
                causes = std::make_unique<testing::GameInvariants>(table.server());
                both = std::make_unique<BothObservers>(*table.server().observer(), *causes);
                table.server().setObserver(both.get());
                // After each step the checks here run first, then the cause checker's pass.
                table.afterStep = [&](const Table& t) {
                    checkStep(t, watch, game);
                    causes->afterPass();
                };
            });
            // A failed ASSERT in checkStep only returns from checkStep, so the test stops here,
            // after the game.
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(causes->broken(), "") << "game " << game;
            EXPECT_GT(causes->messagesChecked(), 0u);
            if (row.ending == Ending::Stalled) continue;  // a stall is reported by its row, not judged here
            // Exactly one winner, the one player with a Palace.
            ASSERT_TRUE(watch.ended);
            // These tables have no leaving, so an ended game must end in a Palace.
            ASSERT_EQ(row.ending, Ending::Palace) << "nobody leaves these tables";
            ASSERT_GE(row.winnerSeat, 0);
            int palaces = 0;
            int buildings = 0;
            for (int i = 0; i < watch.finalCount; ++i) {
                const PlayerRecord& r = watch.finalRecords[static_cast<std::size_t>(i)];
                palaces += r.bld[Palace];
                if (r.bld[Palace] > 0) {
                    EXPECT_EQ(r.nameView(), row.seats[static_cast<std::size_t>(row.winnerSeat)]);
                }
                for (auto n : r.bld) buildings += n;
            }
            EXPECT_EQ(palaces, 1) << "game " << game;
            // Buildings come only from builds and go only by conspiracies.
            EXPECT_EQ(buildings, static_cast<int>(row.counts.builds - row.counts.conspiraciesCarriedOut));
            EXPECT_LE(row.counts.auctionsSold, row.counts.auctionsOpened);
            EXPECT_LE(row.counts.theftsSucceeded + row.counts.theftsCaught, row.counts.theftsTried);
            EXPECT_LE(row.counts.conspiraciesCarriedOut, row.counts.conspiraciesOpened);
            EXPECT_GE(row.turns, 1u);
        }
    }
}

}  // namespace
}  // namespace tolvane::sim
