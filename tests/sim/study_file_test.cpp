// Study files: what they read and refuse, variants derived in memory that
// play the same rows as variant files made by hand, and schedules that sit
// every character in every seat equally often.
#include "study_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "test_support.h"

namespace tolvane::sim {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Plays `games` games of `study` and keeps every row in the order the sink receives them; every
// call here passes the same empty Shard and two jobs, so the row lists of two studies differ only
// by what the studies themselves play.
std::vector<GameRow> rowsOf(const Study& study, std::uint64_t games) {
    std::vector<GameRow> rows;
    runStudy(study, games, Shard{}, 2, [&](const GameRow& row) { rows.push_back(row); });
    return rows;
}

// Rows as CSV text, for comparisons whose failures can be read.
std::string csvOf(const std::vector<GameRow>& rows) {
    // Joins the rows into one string, so a failed EXPECT_EQ prints the differing CSV lines rather
    // than two opaque structs.
    std::string text;
    for (const GameRow& row : rows) text += csvRow(row);
    return text;
}

// A copy of the shipped data in `dir`/name with one file's text replaced.
fs::path editedData(const TempDir& dir, const std::string& name, const std::string& file, const std::string& from,
                    const std::string& to) {
    // Copies the whole shipped data folder recursively under `name`, so each edit lands in its own
    // copy and the shipped files stay as they are for the other cases.
    const fs::path copy = dir.path() / name;
    fs::copy(testing::dataDir(), copy, fs::copy_options::recursive);
    std::ifstream in(copy / file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first occurrence of `from` is replaced; if it is missing the test fails here but
    // the copy is still written unchanged, so the comparison that follows also reports the rows it
    // then plays.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " not in " << file;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    // Rewrites the file with truncation, so a replacement shorter than `from` leaves none of the
    // old bytes at the end.
    std::ofstream(copy / file, std::ios::binary | std::ios::trunc) << text;
    return copy;
}

// For each kind of vary line, every derived variant must play row for row what a study loaded from
// a hand-edited copy of the data plays with the same seed, and playing the variants together must
// give the same rows as playing them one at a time.
TEST(StudyFile, AVaryLinePlaysTheRowsOfVariantFilesMadeByHand) {
    struct Case {
        std::string vary;  // the study's vary line
        std::vector<std::string> values;
        std::string file;  // what the hand-made variants edit
        std::string from;  // text replaced in it by `to` with the value in place of {}
        std::string to;
    };
    // One case per kind the vary line takes: a character trait in a bot file, a value of
    // emoConfig.xml and a key of config.cfg. The leading newline in the rules case keeps the match
    // at the start of a line, so "\nTradeTax 10000" becomes "\nTradeTax 50" for the first value.
    const std::vector<Case> cases = {
        {"trait Ilse.extraversion",
         {"-0.9", "0.3"},
         "bots/ilse.xml",
         "extraversion=\"0.900000\"",
         "extraversion=\"{}\""},
        {"emotion personality.agreeablePraiseInfl",
         {"0", "0.9"},
         "emoConfig.xml",
         "agreeablePraiseInfl=\"0.35\"",
         "agreeablePraiseInfl=\"{}\""},
        {"rules TradeTax", {"50", "10000"}, "config.cfg", "\nTradeTax 10000", "\nTradeTax {}"},
    };
    TempDir dir("tolvane_study_file");
    constexpr std::uint64_t kGames = 16;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        SCOPED_TRACE(k.vary);
        std::string values;
        // Joins the values with commas, e.g. {"-0.9", "0.3"} becomes "-0.9,0.3", the list form a
        // vary line takes after its kind and name.
        for (const std::string& v : k.values) values += (values.empty() ? "" : ",") + v;
        const fs::path study = dir.path() / ("case" + std::to_string(c) + ".study");
        std::ofstream(study) << "# a variant study\ncharacters = Ilse,Osk,Perpetua\ndata = "
                             << testing::dataDir().string() << "\ngames = " << kGames
                             << "\nseed = 11\nvary = " << k.vary << " " << values << "\n";
        const StudyFile file = readStudyFile(study);
        const std::vector<Variant> variants = studyVariants(file);
        // One variant per listed value, in the listed order, because derived[v] is compared below
        // with the hand-made study for k.values[v].
        ASSERT_EQ(variants.size(), k.values.size());

        std::vector<Study> studies;
        std::vector<std::vector<GameRow>> derived;
        for (const Variant& v : variants) {
            studies.push_back(loadStudy(variantOptions(file, v)));
            // Each variant's study is given the file's seed, 11, the same seed the hand-made study
            // receives below, so the two differ only by how the value reaches the data.
            studies.back().seed = file.seed;
            derived.push_back(rowsOf(studies.back(), kGames));
        }
        // Were both values to play identically, the equalities below would hold even for a vary
        // line that changed nothing.
        EXPECT_NE(csvOf(derived[0]), csvOf(derived[1])) << "the values must change how the games go";
        for (std::size_t v = 0; v < k.values.size(); ++v) {
            SCOPED_TRACE(k.values[v]);
            // Puts the value where {} stands, e.g. extraversion="{}" with -0.9 becomes
            // extraversion="-0.9".
            const std::string to = std::regex_replace(k.to, std::regex("\\{\\}"), k.values[v]);
            StudyOptions options;
            // Each value gets its own data copy named by case and value index, e.g. data2-1 for
            // the second TradeTax value, so no copy is reused.
            options.data = editedData(dir, "data" + std::to_string(c) + "-" + std::to_string(v), k.file, k.from, to);
            options.characters = {"Ilse", "Osk", "Perpetua"};
            Study byHand = loadStudy(options);
            byHand.seed = 11;
            EXPECT_EQ(csvOf(rowsOf(byHand, kGames)), csvOf(derived[v]));
        }
        // Played together, game by game, the variants give the same rows.
        std::vector<std::vector<GameRow>> together(variants.size());
        // runVariants hands the sink one row per variant for each game; appending rows[v] to
        // variant v's list rebuilds per-variant lists that must equal `derived` game for game.
        runVariants(studies, kGames, 2, [&](const std::vector<GameRow>& rows) {
            for (std::size_t v = 0; v < rows.size(); ++v) together[v].push_back(rows[v]);
        });
        EXPECT_EQ(together, derived);
    }
}

// The cluster's example study must read with its stated values, and each malformed or unplayable
// study must be refused with a message naming its cause.
TEST(StudyFile, ReadsTheClusterFileAndRefusesWhatItCannotPlay) {
    TempDir dir("tolvane_study_file");
    // The cluster's example study reads as it is.
    const StudyFile example = readStudyFile(testing::dataDir().parent_path() / "deploy/slurm/example.study");
    EXPECT_EQ(example.games, 2000u);
    EXPECT_EQ(example.seed, 2026u);
    EXPECT_EQ(example.options.characters, (std::vector<std::string>{"Bartholomew", "Greta", "Ilse", "Osk"}));
    EXPECT_EQ(fs::weakly_canonical(example.options.data),
              fs::weakly_canonical(testing::dataDir().parent_path() / "data"));

    struct Case {
        std::string text;
        std::string error;  // part of the message; empty: reads, and loads
    };
    // Cases whose checks need the character or config files start with this data line; the others
    // are refused for their text alone. A number such as ":3:" names the file line at fault, e.g.
    // "colour = red" is the third line.
    const std::string data = "data = " + testing::dataDir().string() + "\n";
    const std::vector<Case> cases = {
        {"games = 10\n", "seed is required"},
        {"seed = 1\n", "games is required"},
        {"games = 10\nseed = 1\ncolour = red\n", ":3: unknown key colour"},
        {"games = ten\nseed = 1\n", ":1: games must be a whole number from 1, not ten"},
        {"games = 10\nseed = 1\njust words\n", ":3: not key = value"},
        {"games = 10\nseed = 1\nvary = mood Ilse 1,2\n", "vary takes trait, emotion or rules"},
        {"games = 10\nseed = 1\nschedule = swiss\n", "schedule is drawn, round_robin or gauntlet NAME"},
        {"games = 10\nseed = 1\nuntil_significant = Ilse\n", "compares two variants; this study has 1"},
        {"games = 10\nseed = 1\nbots = 3\ncharacters = Ilse,Osk\n", "characters or bots, not both"},
        {data + "games = 10\nseed = 1\ncharacters = Ilse,Osk\nvary = trait Tobin.openness 0.1,0.2\n",
         "Tobin does not play in this study"},
        {data + "games = 10\nseed = 1\ncharacters = Ilse,Osk\nvary = trait Ilse.wit 0.1,0.2\n", "not a trait"},
        {data + "games = 10\nseed = 1\ncharacters = Ilse,Osk\nvary = trait Ilse.openness 0.1,2\n", "outside -1 to 1"},
        {data + "games = 10\nseed = 1\ncharacters = Ilse,Osk\nvary = emotion threshold.size 1,2\n",
         "not a value of emoConfig.xml"},
        {data + "games = 10\nseed = 1\ncharacters = Ilse,Osk\nvary = rules TradeTaxes 1,2\n",
         "rules TradeTaxes: not a key of config.cfg"},
        {data + "games = 10\nseed = 1\ncharacters = Ilse,Osk,Tobin\nschedule = gauntlet Greta\n",
         "challenger \"Greta\" is not in the pool"},
        {data + "games = 10\nseed = 1\ncharacters = Ilse,Osk,Tobin\nseats = 4\n", "seats must be 2 to 8"},
        {data + "games = 10 # ten\nseed = 1\nshards = 4\ncpus_per_task = 2\ncharacters = Ilse, Osk\n"
                "vary = emotion decay.Happy_for 5,20\n",
         ""},
    };
    // The last case must be accepted: a trailing "# ten" comment, a space after the comma in
    // "Ilse, Osk", and the shards and cpus_per_task keys.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        const fs::path path = dir.path() / ("s" + std::to_string(i) + ".study");
        std::ofstream(path) << cases[i].text;
        std::string error;
        // Reading and loading every variant both sit inside the try, so a refusal from either is
        // caught; an accepted case leaves `error` empty.
        try {
            const StudyFile file = readStudyFile(path);
            for (const Variant& v : studyVariants(file)) loadStudy(variantOptions(file, v));
        } catch (const StudyError& e) {
            error = e.what();
        }
        // Only part of the message is required, found anywhere in e.what().
        if (cases[i].error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(cases[i].error), std::string::npos) << error;
    }
}

// Over two whole cycles each schedule must seat every character equally often in each seat and
// play each table, taken as a set of players, equally often.
TEST(Schedule, EveryCharacterSitsEverySeatEquallyOften) {
    struct Case {
        std::vector<std::string> pool;
        int seats;
        Schedule schedule;
        std::string challenger;
        std::size_t tables;  // C(pool, seats), or those with the challenger
    };
    // Expected tables: C(5,3) = 10, C(8,4) = 70 and C(4,4) = 1; with a challenger the other seats
    // come from the rest, C(5,3) = 10 for Ilse among six at four seats and C(2,1) = 2 for Osk
    // among three at two.
    const std::vector<Case> cases = {
        {{"Bartholomew", "Greta", "Ilse", "Osk", "Perpetua"}, 3, Schedule::RoundRobin, "", 10},
        {{"Bartholomew", "Greta", "Ilse", "Osk", "Perpetua", "Ruska", "Tobin", "Wendeline"},
         4,
         Schedule::RoundRobin,
         "",
         70},
        {{"Greta", "Ilse", "Osk", "Tobin"}, 4, Schedule::RoundRobin, "", 1},
        {{"Bartholomew", "Greta", "Ilse", "Osk", "Perpetua", "Ruska"}, 4, Schedule::Gauntlet, "Ilse", 10},
        {{"Greta", "Ilse", "Osk"}, 2, Schedule::Gauntlet, "Osk", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.pool.size()) + " characters, " + std::to_string(k.seats) + " seats");
        StudyOptions options;
        options.data = testing::dataDir();
        options.characters = k.pool;
        options.seats = k.seats;
        options.schedule = k.schedule;
        options.challenger = k.challenger;
        const Study study = loadStudy(options);
        ASSERT_EQ(study.tables.size(), k.tables);
        ASSERT_EQ(study.seats(), k.seats);
        // Loading sets the rules' minimum players to the seat count, so every table plays full.
        EXPECT_EQ(study.config.rules.minPlayers, k.seats);
        // Two whole cycles: per character, the times at each seat; per
        // table (as a set), the games it was played.
        std::map<int, std::vector<int>> atSeat;
        std::map<std::vector<int>, int> tables;
        // Each game's seating comes from its index and gameSeed(3, g); the seed is fixed so a
        // failure repeats.
        for (std::uint64_t g = 0; g < 2 * study.cycle(); ++g) {
            const std::vector<int> order = seatsOfGame(study, g, gameSeed(3, g));
            ASSERT_EQ(order.size(), static_cast<std::size_t>(k.seats));
            for (std::size_t s = 0; s < order.size(); ++s) {
                auto& counts = atSeat[order[s]];
                counts.resize(static_cast<std::size_t>(k.seats));
                ++counts[s];
            }
            std::vector<int> members = order;
            std::sort(members.begin(), members.end());
            // After sorting, two equal neighbours would mean one character in two seats.
            ASSERT_EQ(std::adjacent_find(members.begin(), members.end()), members.end()) << "one seat each";
            ++tables[members];
        }
        EXPECT_EQ(tables.size(), k.tables);
        // Two cycles must give each table 2 * seats games, e.g. 6 for three seats, so each table
        // is played once per seat per cycle.
        for (const auto& [members, games] : tables) EXPECT_EQ(games, 2 * k.seats);
        for (const auto& [member, counts] : atSeat)
            for (int c : counts) EXPECT_EQ(c, counts.front()) << study.cast[static_cast<std::size_t>(member)].name;
        // In a round robin every pooled character sits somewhere. In a gauntlet the challenger's
        // first-seat count must be 2 * tables; since its seat counts are all equal that makes 2 *
        // tables * seats appearances, one in every game, e.g. Osk: 4 per seat over 8 games.
        if (k.schedule == Schedule::RoundRobin)
            EXPECT_EQ(atSeat.size(), k.pool.size());
        else  // the challenger at every table
            EXPECT_EQ(atSeat[static_cast<int>(std::find_if(study.cast.begin(), study.cast.end(),
                                                           [&](const auto& c) { return c.name == k.challenger; }) -
                                              study.cast.begin())]
                          .front(),
                      2 * static_cast<int>(k.tables));
    }
}

// Four characters at three seats give C(4,3) = 4 tables, each character at 3 of them; one played
// cycle of 12 games must seat each character 3 times in each seat.
TEST(Schedule, APlayedRoundRobinSeatsTheRowsAsScheduled) {
    StudyOptions options;
    options.data = testing::dataDir();
    options.characters = {"Greta", "Ilse", "Osk", "Tobin"};
    options.seats = 3;
    options.schedule = Schedule::RoundRobin;
    Study study = loadStudy(options);
    study.seed = 5;
    const std::vector<GameRow> rows = rowsOf(study, study.cycle());
    std::map<std::string, std::vector<int>> atSeat;
    for (const GameRow& row : rows) {
        ASSERT_EQ(row.seats.size(), 3u);
        // No game may stall, so every row of the cycle counts toward the seats.
        EXPECT_NE(row.ending, Ending::Stalled);
        for (std::size_t s = 0; s < row.seats.size(); ++s) {
            atSeat[row.seats[s]].resize(3);
            ++atSeat[row.seats[s]][s];
        }
    }
    ASSERT_EQ(atSeat.size(), 4u);
    for (const auto& [name, counts] : atSeat) EXPECT_EQ(counts, (std::vector<int>{3, 3, 3})) << name;
}

// Both configs start from the same defaults, so comparing their written text line by line leaves
// only what trading.cfg changes, which must be TradeTax 25 and nothing else.
TEST(StudyFile, TheTradingRulesAreTheShippedOnesWithAnAffordableTax) {
    GameConfig shipped = defaultConfig();
    GameConfig trading = defaultConfig();
    const ConfigReport a = loadConfig(shipped, testing::dataDir() / "config.cfg");
    const ConfigReport b = loadConfig(trading, testing::dataDir() / "trading.cfg");
    ASSERT_TRUE(a.opened && b.opened);
    EXPECT_TRUE(a.problems.empty());
    EXPECT_TRUE(b.problems.empty());
    std::istringstream x(configText(shipped)), y(configText(trading));
    std::vector<std::string> differ;
    // The loop ends when either text runs out of lines.
    for (std::string l, m; std::getline(x, l) && std::getline(y, m);)
        if (l != m) differ.push_back(m);
    EXPECT_EQ(differ, std::vector<std::string>{"TradeTax 25"});
}

}  // namespace
}  // namespace tolvane::sim
