// Reading config.cfg: keys, comments, cost lines, stored widths and broken input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rules.h"

using namespace tolvane;

namespace {

GameConfig load(const std::string& text, ConfigReport* report = nullptr) {
    GameConfig cfg = defaultConfig();
    std::istringstream in(text);
    ConfigReport r = loadConfig(cfg, in);
    if (report) *report = r;
    return cfg;
}

}  // namespace

TEST(Config, StoresEachKeyAsItsFieldSays) {
    const GameConfig cfg = load(
        "# a comment line with TradeTax 5 in it\n"
        "TradeTax 10\n"
        "BuyInCash 5\n"
        "SellInCash 0\n"
        "Port 70000\n"
        "MinPlayers 258\n"
        "ChangeIron 30   # the iron share keeps its historical key\n"
        "RessourcesPerManufacture 1\n"
        "MaxWalls 2\n"
        "UnknownKey 12\n"
        "PriceClay -1\n");
    EXPECT_FLOAT_EQ(cfg.rules.tradeTax, 0.1f);
    EXPECT_EQ(cfg.rules.buyInCash, 1);
    EXPECT_EQ(cfg.rules.sellInCash, 0);
    EXPECT_EQ(cfg.port, 4464);
    EXPECT_EQ(cfg.rules.minPlayers, 2);  // low 8 bits of 258
    EXPECT_EQ(cfg.rules.chance[Iron], 30);
    EXPECT_EQ(cfg.rules.resourcesPerManufacture, 1);
    EXPECT_EQ(cfg.rules.maxBuildings[5], 2);
    EXPECT_EQ(cfg.rules.price[Clay], 255);
    EXPECT_EQ(cfg.rules.price[Wood], 1);  // untouched
}

TEST(Config, DefaultsWithoutFileAndKeys) {
    GameConfig cfg = defaultConfig();
    const ConfigReport r = loadConfig(cfg, std::filesystem::path("/nonexistent/config.cfg"));
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(cfg.rules, defaultConfig().rules);
    EXPECT_FLOAT_EQ(cfg.rules.tradeTax, 100.0f);
    EXPECT_EQ(cfg.port, 8080);
}

TEST(Config, CostLines) {
    const GameConfig cfg = load(
        "CostWalls 2 3 0 1\n"
        "CostFoo 5 5 5 5\n"
        "CostPalace 1\n2\n3 4\n"  // the four values may run over lines
        "CostTower 300 0 0 0\n"
        "CostTower 7 0 0 0\n");  // a later entry wins
    EXPECT_EQ(cfg.rules.cost[Walls], (std::array<std::uint8_t, 4>{2, 3, 0, 1}));
    EXPECT_EQ(cfg.rules.cost[Guild], (std::array<std::uint8_t, 4>{5, 5, 5, 5}));
    EXPECT_EQ(cfg.rules.cost[Palace], (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(cfg.rules.cost[Tower], (std::array<std::uint8_t, 4>{7, 0, 0, 0}));
}

TEST(Config, StealPerGuildUnlimitedBothWays) {
    EXPECT_EQ(load("StealPerGuild 255\n").rules.stealPerGuild, -1);
    EXPECT_EQ(load("StealPerGuild -1\n").rules.stealPerGuild, -1);
    EXPECT_EQ(load("StealPerGuild 0\n").rules.stealPerGuild, 0);
}

TEST(Config, BrokenInputIsSkippedAndReported) {
    ConfigReport report;
    const GameConfig cfg = load(
        "Port eighty 80 StartCards 9\n"  // a word where a number belongs: the line goes
        "ActionsPerTurn 4\n"
        "CostGuild 1 x 1 1\n"  // a broken cost line changes nothing
        "TradeTax 5#\n"        // "#" glued to a value is no comment
        "PriceWood 3\n"
        "MaxPlayers",  // a key at the end without a value
        &report);
    EXPECT_TRUE(report.opened);
    EXPECT_EQ(cfg.port, 8080);
    EXPECT_EQ(cfg.rules.startCards, 3);
    EXPECT_EQ(cfg.rules.actionsPerTurn, 4);
    EXPECT_EQ(cfg.rules.cost[Guild], (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(cfg.rules.tradeTax, 100.0f);
    EXPECT_EQ(cfg.rules.price[Wood], 3);
    EXPECT_EQ(cfg.rules.maxPlayers, 8);
    EXPECT_EQ(report.problems.size(), 4u);
    EXPECT_NE(report.problems[0].find("line 1"), std::string::npos);
}

// A key the file does not know is a problem on its line, with the known key
// nearest in spelling when one is near enough to be what was meant; its
// value changes nothing (but a Cost word's, which sets the Guild as ever).
TEST(Config, UnknownKeysAreReportedWithTheNearestKnownOne) {
    struct Case {
        const char* text;
        const char* problem;  // the one problem, after "cfg line 1: "
    };
    const Case cases[] = {
        {"TradeTx 5\n", "TradeTx: unknown key; did you mean TradeTax?"},
        {"MinPlayer 3\n", "MinPlayer: unknown key; did you mean MinPlayers?"},
        {"tradetax 5\n", "tradetax: unknown key; did you mean TradeTax?"},  // keys are case-sensitive
        {"ChanceIron 5\n", "ChanceIron: unknown key; did you mean ChangeIron?"},
        {"CostWall 1 2 3 4\n", "CostWall: unknown key, taken as CostGuild; did you mean CostWalls?"},
        {"Colour 3\n", "Colour: unknown key"},  // nothing near: no guess
        {"X 3\n", "X: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigReport report;
        const GameConfig cfg = load(c.text, &report);
        ASSERT_EQ(report.problems.size(), 1u);
        EXPECT_EQ(report.problems[0], std::string("config.cfg line 1: ") + c.problem);
        if (std::string(c.text).starts_with("Cost"))
            EXPECT_EQ(cfg.rules.cost[Guild], (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
        else
            EXPECT_EQ(cfg.rules, defaultConfig().rules);
    }
}

TEST(Config, ProblemsNameTheFileAsGiven) {
    const auto dir = std::filesystem::temp_directory_path() / ("tolvane_cfg_name_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "bad.cfg") << "StartCards 3\nTradeTx 5\n"; }
    GameConfig cfg = defaultConfig();
    const ConfigReport report = loadConfig(cfg, dir / "bad.cfg");
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0], (dir / "bad.cfg").string() + " line 2: TradeTx: unknown key; did you mean TradeTax?");
    // A folder where the file belongs is no configuration.
    EXPECT_FALSE(loadConfig(cfg, dir).opened);
    std::filesystem::remove_all(dir);
}

TEST(Config, ReadsAFileFromDisk) {
    const auto dir = std::filesystem::temp_directory_path() / ("tolvane_cfg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "config.cfg") << "Port 9123\nActionsPerTurn 5\n"; }
    GameConfig cfg = defaultConfig();
    EXPECT_TRUE(loadConfig(cfg, dir / "config.cfg").opened);
    EXPECT_EQ(cfg.port, 9123);
    EXPECT_EQ(cfg.rules.actionsPerTurn, 5);
    std::filesystem::remove_all(dir);
}

TEST(Config, WrittenTextReadsBackToTheSameConfiguration) {
    struct Case {
        const char* name;
        std::string overrides;  // applied to the defaults before writing
        const char* someLine;   // a line the text must hold
    };
    const Case cases[] = {
        {"defaults", "", "TradeTax 10000\n"},
        // Every field away from its default, zeros included, so that a field
        // left out of the text would show when read onto the defaults.
        {"changed",
         "Port 9001 MinPlayers 3 MaxPlayers 5 StartCards 0 CardsPerTurn 4 ChanceWood 10 ChanceStone 20 "
         "ChanceClay 30 ChangeIron 40 ShiftPerManufacture 7 RessourcesPerManufacture 2 ActionsPerTurn 3 "
         "ActionsPerMill 0 PriceWood 5 PriceStone 6 PriceClay 7 PriceIron 8 MaxGuilds 1 MaxMarkets 2 "
         "MaxManufactures 4 MaxTowers 5 MaxMills 6 MaxWalls 7 BuildingsNeeded 4 TradeTax 15 "
         "TaxReductionPerMarket 3 ShippingCost 0 ShippingReductionPerMarket 1 StealChance 33 "
         "BlindStealChance 66 ChancePerGuild 12 ChancePerTower 13 BustedChance 0 BustedPerGuild 21 "
         "BustedPerTower 22 StealPerGuild 2 BailBustChance 23 WatchPerTower 0 BuyInCash 0 SellInCash 0 "
         "DestroyCost 150 DestroyAny 0 CostGuild 0 1 2 3 CostMarket 4 5 6 7 CostManufacture 8 9 10 11 "
         "CostTower 12 13 14 15 CostMill 16 17 18 19 CostWalls 2 3 0 1 CostPalace 20 21 22 23\n",
         "CostWalls 2 3 0 1\n"},
        {"negative", "StealPerGuild -1 TradeTax -250\n", "StealPerGuild -1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameConfig source = load(c.overrides);
        const std::string text = configText(source);
        EXPECT_NE(text.find(c.someLine), std::string::npos) << text;
        for (GameConfig start : {defaultConfig(), GameConfig{}}) {
            std::istringstream in(text);
            const ConfigReport report = loadConfig(start, in);
            EXPECT_TRUE(report.problems.empty());
            EXPECT_EQ(start.rules, source.rules);
            EXPECT_EQ(start.port, source.port);
        }
    }
}
