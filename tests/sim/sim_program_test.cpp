// The sim program as a user runs it: in a temporary folder, on the shipped
// data, reading its CSV files and its summary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "provenance.h"
#include "study.h"
#include "test_support.h"

namespace tolvane::sim {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Status stays -1 unless the process exited normally, which tells a crash or timeout apart from a
// nonzero exit.
struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

class SimProgram : public ::testing::Test {
protected:
    // Runs the sim binary in the temporary folder with the shipped data put first as --data, waits
    // up to 120 s for it to finish, then stops it with SIGKILL after a one-second grace. The
    // status is set only on a normal exit, so a run that timed out or died on a signal keeps -1.
    // The output is read from the file "<name>.out" in the folder, so each call's name picks the
    // file it reads.
    Outcome sim(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), {"--data", testing::dataDir().string()});
        testing::ChildProcess process(testing::binDir() / "sim", dir.path(), name, args);
        Outcome run;
        EXPECT_TRUE(testing::waitUntil([&] { return !process.running(); }, std::chrono::seconds(120)));
        const auto status = process.stop(SIGKILL, std::chrono::seconds(1));
        if (status && WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
        run.output = dir.read(name + ".out");
        return run;
    }

    TempDir dir{"tolvane_sim_program"};
};

// A seeded run must give byte-identical CSV whether it runs once, again, with two jobs, or split
// into two shards and merged afterwards.
TEST_F(SimProgram, ASeededRunWritesTheSameCsvWhateverTheJobsAndShards) {
    const std::vector<std::string> common = {"--games", "20", "--seed", "77", "--bots", "3"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), common.begin(), common.end());
        return more;
    };
    ASSERT_EQ(sim("one", with({"--jobs", "1", "--out", "one.csv"})).status, 0);
    ASSERT_EQ(sim("again", with({"--jobs", "1", "--out", "again.csv"})).status, 0);
    ASSERT_EQ(sim("two", with({"--jobs", "2", "--out", "two.csv"})).status, 0);
    ASSERT_EQ(sim("shard0", with({"--jobs", "2", "--shard", "0/2", "--out", "s0.csv"})).status, 0);
    // Shard 1 runs with the default job count while shard 0 uses two, so jobs and shards vary
    // together. The merge is given s1.csv before s0.csv, so matching one.csv shows that the merge
    // orders rows by game, not by file order.
    ASSERT_EQ(sim("shard1", with({"--shard", "1/2", "--out", "s1.csv"})).status, 0);
    const Outcome merged = sim("merge", {"merge", "s1.csv", "s0.csv", "--out", "merged.csv"});
    ASSERT_EQ(merged.status, 0) << merged.output;

    const std::string one = dir.read("one.csv");
    // 20 games give 21 newlines: one for the header and one for each game row.
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 21) << "a header and a row per game";
    // The file's first line is taken without its newline, so the last character of csvHeader(3) is
    // dropped to compare like with like.
    EXPECT_EQ(one.substr(0, one.find('\n')), csvHeader(3).substr(0, csvHeader(3).size() - 1));
    EXPECT_EQ(dir.read("again.csv"), one);
    EXPECT_EQ(dir.read("two.csv"), one);
    EXPECT_EQ(dir.read("merged.csv"), one);
    // A single shard holds only part of the games, so it must differ from the whole run.
    EXPECT_NE(dir.read("s0.csv"), one);
    // The merge prints the summary of the whole run, as the run did.
    const Outcome whole = sim("whole", with({"--jobs", "2"}));
    // Drops everything up to the first newline, so only the table that follows the first line is
    // compared between the merge and the whole run.
    const auto table = [](const std::string& out) { return out.substr(out.find('\n') + 1); };
    EXPECT_EQ(table(merged.output), table(whole.output));
}

// The config needs one building but caps five building kinds at zero. With a 2000-step limit, both
// games must be reported as stalled, each with its own game seed from gameSeed(5, game), and the
// run must exit with status 3. Stalled games still get CSV rows marked Stalled.
TEST_F(SimProgram, AStallIsReportedWithItsSeedAndFailsTheRun) {
    dir.write("no-palace.cfg",
              "BuildingsNeeded 1\nMaxGuilds 0\nMaxMarkets 0\nMaxManufactures 0\nMaxTowers 0\nMaxMills 0\n");
    const Outcome run = sim("stall", {"--config", "no-palace.cfg", "--games", "2", "--seed", "5", "--max-steps", "2000",
                                      "--bots", "3", "--out", "stall.csv"});
    EXPECT_EQ(run.status, 3);
    for (std::uint64_t game = 0; game < 2; ++game) {
        const std::string line = "sim: game " + std::to_string(game) + " stalled (seed " +
                                 std::to_string(gameSeed(5, game)) + "): not ended after 2000 steps\n";
        EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    }
    EXPECT_NE(run.output.find("0 games ended, 2 stalled"), std::string::npos) << run.output;
    std::istringstream csv(dir.read("stall.csv"));
    std::string error;
    const auto file = readRowFile(csv, error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->rows.size(), 2u);
    for (const GameRow& row : file->rows) EXPECT_EQ(row.ending, Ending::Stalled);
}

TEST_F(SimProgram, TheSummaryCountsEveryEndedGameOnceAsAWin) {
    // The characters are given as Tobin,Greta, but the summary lists them as Greta, Tobin, the
    // order the checks below expect.
    const Outcome run = sim("summary", {"--games", "30", "--characters", "Tobin,Greta", "--jobs", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    // seed 1, 30 games of 2 bots (Greta, Tobin) / N games ended, 0 stalled / header / one line per character
    std::istringstream lines(run.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "seed 1, 30 games of 2 bots (Greta, Tobin)");
    std::getline(lines, line);
    EXPECT_EQ(line, "30 games ended, 0 stalled (not counted below)");
    // Skips the table's header line before the per-character lines.
    std::getline(lines, line);
    std::uint64_t wins = 0;
    for (const char* name : {"Greta", "Tobin"}) {
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        std::string character;
        std::uint64_t games = 0, won = 0;
        fields >> character >> games >> won;
        EXPECT_EQ(character, name);
        EXPECT_EQ(games, 30u);
        wins += won;
    }
    // Both characters play all 30 games, and their wins must add up to 30: each ended game counts
    // as exactly one win.
    EXPECT_EQ(wins, 30u);
}

TEST_F(SimProgram, BadOptionsAndFilesGiveOneLineAndAFailure) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"unknown option", {"--gamez", "3"}, "sim: "},
        {"bots and characters", {"--bots", "3", "--characters", "Osk,Ilse"}, "excludes"},
        {"unknown character", {"--characters", "Osk,Nobody"}, "no character named \"Nobody\""},
        {"bad shard", {"--shard", "2/2"}, "--shard takes i/n"},
        {"kept characters in shards", {"--keep-characters", "--shard", "0/2"}, "--keep-characters"},
        {"a missing config", {"--config", "missing.cfg"}, "missing.cfg"},
    };
    // Every bad case must fail with a nonzero status and print exactly one line that contains the
    // expected fragment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = sim("bad", c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

TEST_F(SimProgram, KeptCharactersAreWrittenBackOnlyOnRequest) {
    // The data is copied so that saving characters writes into the temporary copy and leaves the
    // shipped files unchanged. The runs below pass the relative path "data", which resolves inside
    // the folder.
    fs::copy(testing::dataDir(), dir.path() / "data", fs::copy_options::recursive);
    const std::string before = dir.read("data/bots/osk.xml");
    const auto run = [&](const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> args = {"--data", "data", "--characters", "Osk,Ilse", "--games", "3"};
        args.insert(args.end(), more.begin(), more.end());
        testing::ChildProcess process(testing::binDir() / "sim", dir.path(), name, args);
        EXPECT_TRUE(testing::waitUntil([&] { return !process.running(); }, std::chrono::seconds(60)));
        const auto status = process.stop(SIGKILL, std::chrono::seconds(1));
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    };
    // --keep-characters on its own must leave osk.xml untouched, and --trace must create the
    // traces folder.
    EXPECT_EQ(run("kept", {"--keep-characters", "--trace", "traces"}), 0);
    EXPECT_EQ(dir.read("data/bots/osk.xml"), before);
    EXPECT_TRUE(fs::is_directory(dir.path() / "traces"));
    // Only --save-characters writes the kept character back, and the saved file then records a
    // game with Ilse.
    EXPECT_EQ(run("saved", {"--keep-characters", "--save-characters"}), 0);
    const std::string after = dir.read("data/bots/osk.xml");
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("with=\"Ilse\""), std::string::npos) << after;
}

// Varying TradeTax over two values makes two variants. Each variant writes its own CSV
// (rows.v1.csv, rows.v2.csv), and both are named in the printed summary and the JSON.
TEST_F(SimProgram, AStudyFileWritesEachVariantAndNamesWhatMadeIt) {
    const std::string study = "characters = Ilse,Osk,Perpetua\ndata = " + testing::dataDir().string() +
                              "\ngames = 12\nseed = 3\nvary = rules TradeTax 50,10000\n";
    dir.write("taxes.study", study);
    const Outcome run = sim("study", {"--study", "taxes.study", "--out", "rows.csv", "--json", "summary.json"});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* part : {"study taxes.study: seed 3, 12 games of 3 bots (Ilse, Osk, Perpetua)",
                             "variant 1 of 2: TradeTax=50", "variant 2 of 2: TradeTax=10000", "\nrating: ",
                             "\nhead to head: ", "\nvariants on the same seeds: ", "\n# sim ", "  study  "})
        EXPECT_NE(run.output.find(part), std::string::npos) << part << " not in\n" << run.output;
    // One CSV per variant, and each the rows a plain run of it writes.
    const std::string second = dir.read("rows.v2.csv");
    // 12 games give a header line and 12 rows.
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 13);
    ASSERT_EQ(sim("plain", {"--characters", "Ilse,Osk,Perpetua", "--games", "12", "--seed", "3", "--out", "plain.csv"})
                  .status,
              0);
    EXPECT_EQ(dir.read("plain.csv"), second) << "TradeTax 10000 is the shipped rule";
    EXPECT_NE(dir.read("rows.v1.csv"), second);

    const auto json = nlohmann::json::parse(dir.read("summary.json"));
    ASSERT_EQ(json["variants"].size(), 2u);
    EXPECT_EQ(json["variants"][0]["label"], "TradeTax=50");
    EXPECT_EQ(json["variants"][1]["characters"].size(), 3u);
    // Three characters compared across one pair of variants give three variant tests.
    EXPECT_EQ(json["variant_tests"].size(), 3u) << "each character, one pair of variants";
    const auto& provenance = json["provenance"];
    EXPECT_FALSE(provenance["commit"].get<std::string>().empty());
    std::set<std::string> roles;
    for (const auto& f : provenance["files"]) {
        roles.insert(f["role"].get<std::string>());
        const fs::path path = f["path"].get<std::string>();
        // Each file listed in the provenance must match its recorded FNV-1a 64 digest. Relative
        // paths are resolved against the temporary folder, where sim ran.
        EXPECT_EQ(f["fnv1a64"], fileDigest(path.is_absolute() ? path : dir.path() / path)) << path;
    }
    EXPECT_EQ(roles, (std::set<std::string>{"study", "rules", "data", "character"}));
}

// The study allows 5000 games, but --until-significant must stop once the Ilse-versus-Osk test
// decides. That means after more than 10 games and fewer than 5000.
TEST_F(SimProgram, UntilSignificantStopsOnceTheTestHasDecided) {
    dir.write("pair.study", "characters = Ilse,Osk,Perpetua,Ruska\ndata = " + testing::dataDir().string() +
                                "\ngames = 5000\nseed = 1\n");
    const Outcome run =
        sim("until", {"--study", "pair.study", "--until-significant", "Ilse,Osk", "--out", "rows.csv", "--jobs", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    const auto at = run.output.find("\n  after ");
    ASSERT_NE(at, std::string::npos) << run.output;
    // 9 is the length of "\n  after ", so the stream starts at the game count that follows it.
    std::istringstream verdict(run.output.substr(at + 9));
    std::uint64_t games = 0;
    verdict >> games;
    EXPECT_GT(games, 10u);
    EXPECT_LT(games, 5000u);
    EXPECT_NE(run.output.find(": Ilse wins more often"), std::string::npos) << run.output;
    const std::string rows = dir.read("rows.csv");
    // The CSV must hold exactly the games played before the stop, plus the header.
    EXPECT_EQ(static_cast<std::uint64_t>(std::count(rows.begin(), rows.end(), '\n')), games + 1);
    // The same stop with one job: the rows come in game order either way.
    ASSERT_EQ(
        sim("again", {"--study", "pair.study", "--until-significant", "Ilse,Osk", "--out", "again.csv", "--jobs", "1"})
            .status,
        0);
    // A one-job run must stop at the same game and write identical rows.
    EXPECT_EQ(dir.read("again.csv"), rows);
}

}  // namespace
}  // namespace tolvane::sim
