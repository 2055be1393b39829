// The hall's configuration file: what it takes and what it reports.
#include "hall_config.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_support.h"

namespace tolvane::hall {
namespace {

// Each case feeds one config text to a fresh HallConfig and checks only whether a problem came
// back and what the first one says.
TEST(HallConfig, ReadsItsKeysAndReportsEveryProblem) {
    struct Case {
        const char* text;
        const char* problem;  // nullptr: none
    };
    // Every text but the last carries a valid Template line, so each case trips only the problem
    // it names; the last has none and must report "no Template line".
    const Case cases[] = {
        {"Template quick config.cfg 4 2\n", nullptr},
        {"Port 0\nTemplate quick config.cfg 4 2\n", "Port takes a number from 1 to 65535, not \"0\""},
        {"Tables 3\nTemplate quick config.cfg 4 2\n", "hall.cfg line 1: Tables: unknown key"},
        {"MaxTable 3\nTemplate quick config.cfg 4 2\n",
         "hall.cfg line 1: MaxTable: unknown key; did you mean MaxTables?"},
        {"Template quick config.cfg 4 5\n", "template quick needs 5 players but has 4 seats"},
        {"Template quick config.cfg 9 2\n", "Template takes a number from 2 to 8, not \"9\""},
        {"Template quick missing.cfg 4 2\n", "missing.cfg: cannot be read"},
        {"Template a config.cfg 4 2\nTemplate a config.cfg 2 2\n", "a second template named \"a\""},
        {"MaxTables 4\n", "no Template line"},
    };
    for (const Case& c : cases) {
        HallConfig config;
        std::istringstream in(c.text);
        // File names in the text, such as config.cfg or missing.cfg, are looked up under the test
        // data folder passed here.
        const ConfigReport report = loadHallConfig(config, in, testing::dataDir());
        if (!c.problem) {
            EXPECT_TRUE(report.problems.empty()) << c.text << report.problems.front();
            continue;
        }
        ASSERT_FALSE(report.problems.empty()) << c.text;
        EXPECT_NE(report.problems.front().find(c.problem), std::string::npos) << c.text << report.problems.front();
    }
}

TEST(HallConfig, ATemplateSetsTheSeatsOverItsRulesFile) {
    HallConfig config;
    std::istringstream in(
        "Port 9000\nMaxTables 7\nChooseMs 250\nBotsAfterSeconds 30\nCharacters bots2\n"
        "Template duel config.cfg 2 2\n# a comment\nTemplate big config.cfg 8 3 # trailing\n");
    const ConfigReport report = loadHallConfig(config, in, testing::dataDir());
    ASSERT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(config.port, 9000);
    EXPECT_EQ(config.maxTables, 7);
    EXPECT_EQ(config.chooseMs, 250u);
    EXPECT_EQ(config.botsAfterSeconds, 30u);
    // A relative Characters value is joined onto the data folder.
    EXPECT_EQ(config.characters, testing::dataDir() / "bots2");
    ASSERT_EQ(config.templates.size(), 2u);
    const TableTemplate* big = config.findTemplate("big");
    ASSERT_TRUE(big);
    // "8 3" sets the seats and the fewest players, overriding whatever the rules file says.
    EXPECT_EQ(big->config.rules.maxPlayers, 8);
    EXPECT_EQ(big->config.rules.minPlayers, 3);
    // The short form is "name: min-max players", here 3 and 8.
    EXPECT_EQ(rulesInShort(*big), "big: 3-8 players");
    EXPECT_EQ(config.findTemplate("small"), nullptr);
}

}  // namespace
}  // namespace tolvane::hall
