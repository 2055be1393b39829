// Whole games of the real server logic and real bots in one process, on one
// manual clock, with characters from a copy of the shipped sample folder.
#include "table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "test_support.h"

namespace tolvane::sim {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under `root` with its contents and time of last change.
using FolderState = std::map<fs::path, std::pair<std::string, fs::file_time_type>>;

FolderState folderState(const fs::path& root) {
    FolderState state;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) state[fs::relative(e.path(), root)] = {readText(e.path()), e.last_write_time()};
    return state;
}

// No building among Guild..Sweatshop may be owned, so Walls never stand, and
// a Palace needs Walls.
const std::string kNoPalace =
    "MinPlayers 3\nBuildingsNeeded 1\nMaxGuilds 0\nMaxMarkets 0\nMaxManufactures 0\nMaxTowers 0\nMaxMills 0\n";

// A copy of the sample folder whose bots act without pauses.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(testing::dataDir(), dir.path(), fs::copy_options::recursive);
        const std::string delays = readText(dir.path() / "delays.xml");
        dir.write("delays.xml", std::regex_replace(delays, std::regex(R"((delay|variance)="[0-9]+")"), "$1=\"0\""));
        ASSERT_NE(readText(dir.path() / "delays.xml"), delays);
    }

    // The shipped rules, with the game waiting for the third player.
    std::string shippedRules() const { return readText(dir.path() / "config.cfg") + "\nMinPlayers 3\n"; }

    TableSetup setup(const std::string& config, std::uint32_t seed = 1) const {
        TableSetup s;
        s.folder = dir.path();
        s.config = config;
        s.seed = seed;
        return s;
    }

    // Joins `n` bots one by one; false when one did not settle.
    static bool seat(Table& table, int n) {
        for (int b = 0; b < n; ++b)
            if (!table.join()) return false;
        return true;
    }

    TempDir dir{"tolvane_sim"};
};

TEST_F(SimTest, ThreeBotsPlayToAPalaceWithoutTouchingTheirFolder) {
    const FolderState before = folderState(dir.path());
    Table table(setup(shippedRules()));
    ASSERT_TRUE(seat(table, 3));

    std::set<std::string> names;
    for (int i = 0; i < table.server().count; ++i)
        names.insert(std::string(table.server().slots[static_cast<std::size_t>(i)].record.nameView()));
    EXPECT_EQ(table.server().count, 3);
    EXPECT_EQ(names.size(), 3u) << "bots sharing a folder took the same character";
    for (const auto& n : names) EXPECT_FALSE(n.starts_with("Player ")) << n;

    // Observed after every step: the table keeps its three players and the
    // turn always belongs to one of them.
    int stepsInGame = 0;
    table.afterStep = [&](const Table& t) {
        const server::Server& s = t.server();
        EXPECT_EQ(s.count, 3);
        if (s.inGame()) {
            ++stepsInGame;
            EXPECT_LT(s.current, s.count);
        }
    };
    const GameEnd end = table.playGame(20000);
    ASSERT_EQ(end.ending, Ending::Palace) << "after " << end.steps << " steps";
    EXPECT_GT(stepsInGame, 0);
    EXPECT_TRUE(names.count(end.winnerName)) << end.winnerName;
    int palaces = 0;
    for (int i = 0; i < table.server().count; ++i) {
        const PlayerRecord& r = table.server().slots[static_cast<std::size_t>(i)].record;
        if (r.bld[Palace] > 0) {
            ++palaces;
            EXPECT_EQ(i, end.winner);
            EXPECT_EQ(r.bld[Palace], 1);
        }
    }
    EXPECT_EQ(palaces, 1);
    EXPECT_TRUE(table.server().onResultScreen());

    // The next game starts from the result screen and ends as well.
    const GameEnd second = table.playGame(20000);
    EXPECT_EQ(second.ending, Ending::Palace);
    EXPECT_TRUE(names.count(second.winnerName)) << second.winnerName;

    const FolderState after = folderState(dir.path());
    EXPECT_EQ(after.size(), before.size()) << "files were created or removed";
    for (const auto& [path, state] : after) {
        const auto was = before.find(path);
        EXPECT_TRUE(was != before.end() && was->second == state) << path << " was written";
    }
}

// What a run leaves to compare: the end and every step's table.
struct Replay {
    GameEnd end;
    std::vector<std::string> trace;
};

// Seats three bots, lets `beforeGame` do its part, and plays one game.
Replay play(const TableSetup& s, const std::function<void(Table&)>& beforeGame = {}) {
    Replay run;
    Table table(s);
    for (int b = 0; b < 3; ++b) table.join();
    if (beforeGame) beforeGame(table);
    table.afterStep = [&](const Table& t) {
        const server::Server& srv = t.server();
        std::string line = std::to_string(srv.current);
        for (int i = 0; i < srv.count; ++i) {
            const PlayerRecord& r = srv.slots[static_cast<std::size_t>(i)].record;
            line += ' ';
            line += r.nameView();
            for (auto n : r.res) line += ' ' + std::to_string(n);
            for (auto n : r.bld) line += ' ' + std::to_string(n);
        }
        run.trace.push_back(line);
    };
    run.end = table.playGame(20000);
    return run;
}

TEST_F(SimTest, TheSameSeedPlaysTheSameGame) {
    const Replay first = play(setup(shippedRules(), 42));
    const Replay again = play(setup(shippedRules(), 42));
    ASSERT_EQ(first.end.ending, Ending::Palace);
    EXPECT_EQ(again.end.ending, first.end.ending);
    EXPECT_EQ(again.end.winnerName, first.end.winnerName);
    EXPECT_EQ(again.end.steps, first.end.steps);
    EXPECT_EQ(again.end.elapsedMs, first.end.elapsedMs);
    EXPECT_EQ(again.trace, first.trace);
}

TEST_F(SimTest, FramesOfAnUnknownTypeOnEveryLinkChangeNothing) {
    const Replay clean = play(setup(shippedRules(), 5));
    const Replay garbled = play(setup(shippedRules(), 5), [](Table& table) {
        const std::vector<std::uint8_t> unknown = {0xEE, 2, 0x01, 0x02};
        for (int b = 0; b < table.botCount(); ++b) {
            ASSERT_NE(table.link(b), nullptr);
            EXPECT_TRUE(table.link(b)->writeToServer(unknown));
            EXPECT_TRUE(table.link(b)->writeToBot(unknown));
        }
    });
    ASSERT_EQ(clean.end.ending, Ending::Palace);
    EXPECT_EQ(garbled.end.ending, clean.end.ending);
    EXPECT_EQ(garbled.end.winnerName, clean.end.winnerName);
    EXPECT_EQ(garbled.trace, clean.trace);
}

TEST_F(SimTest, TheServerDropsABotThatLeavesInTheNextStep) {
    struct Case {
        const char* name;
        Leaving how;
        bool inGame;
    };
    const Case cases[] = {
        {"quits in the lobby", Leaving::Quit, false},
        {"vanishes in the lobby", Leaving::Vanish, false},
        {"quits during a game", Leaving::Quit, true},
        {"vanishes during a game, its seat not held", Leaving::Vanish, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the lobby case a fourth player is needed, so no game starts.
        // Seats are not held here: a player who drops leaves at once.
        Table table(setup(shippedRules() + (c.inGame ? "" : "MinPlayers 4\n") + "RejoinSeconds 0\n"));
        ASSERT_TRUE(seat(table, 3));
        for (int i = 0; i < 10 && table.server().inGame() != c.inGame; ++i) table.step();
        ASSERT_EQ(table.server().inGame(), c.inGame);
        const std::string leaver = table.bot(1).emotionEngine().character().name;

        table.leave(1, c.how);
        EXPECT_FALSE(table.present(1));
        EXPECT_EQ(table.link(1), nullptr);
        table.step();
        const server::Server& s = table.server();
        ASSERT_EQ(s.count, 2);
        for (int i = 0; i < s.count; ++i) EXPECT_NE(s.slots[static_cast<std::size_t>(i)].record.nameView(), leaver);
        // Two players are too few for these rules: back to the lobby.
        EXPECT_TRUE(s.inLobby());
    }
}

// Bots that notice drops come back to the seats they had: after their link
// is cut, or after the server restarted mid-game from a checkpoint of it
// (which holds every seat), and the game then goes on to its end.
TEST_F(SimTest, BotsComeBackToTheirSeatsAfterACutOrARestart) {
    struct Rejoins final : server::ServerObserver {
        void seatHeld(int, int) override { ++held; }
        void playerRejoined(int player) override { seats.push_back(player); }
        int held = 0;
        std::vector<int> seats;
    };
    struct Case {
        const char* name;
        bool restart;
        std::vector<int> back;  // the seats given back, in order
        int held;               // seats whose connection dropped (a restore holds seats silently)
    };
    const Case cases[] = {
        {"the link of bot 1 is cut", false, {1}, 1},
        {"the server restarts", true, {0, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableSetup s = setup(shippedRules(), 5);
        s.botsNoticeDrops = true;
        Table table(s);
        EXPECT_FALSE(table.restartServer()) << "outside a game there is nothing to restart";
        ASSERT_TRUE(seat(table, 3));
        for (int i = 0; i < 200 && !table.server().inGame(); ++i) table.step();
        for (int i = 0; i < 100; ++i) table.step();
        ASSERT_TRUE(table.server().inGame());
        const server::Server& server = table.server();
        std::vector<std::string> names;
        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(table.bot(n).gameModel().ownIndex, n);
            names.push_back(table.bot(n).emotionEngine().character().name);
        }
        Rejoins rejoins;
        table.server().setObserver(&rejoins);

        if (c.restart)
            ASSERT_TRUE(table.restartServer());
        else
            ASSERT_TRUE(table.cut(1));
        EXPECT_EQ(&table.server(), &server) << "the same object, built anew";
        EXPECT_FALSE(table.cut(1)) << "no open link to cut";
        const std::uint32_t start = table.clock().nowMs();
        for (int i = 0; i < 2000 && rejoins.seats.size() < c.back.size(); ++i) table.step();
        EXPECT_EQ(rejoins.seats, c.back);
        EXPECT_EQ(rejoins.held, c.held);
        EXPECT_LT(elapsedMs(start, table.clock().nowMs()), server.limits.rejoinSeconds * 1000u);
        ASSERT_TRUE(server.inGame());
        ASSERT_EQ(server.count, 3);
        for (int n = 0; n < 3; ++n) {
            const server::PlayerSlot& slot = server.slots[static_cast<std::size_t>(n)];
            EXPECT_FALSE(slot.held) << "seat " << n;
            EXPECT_TRUE(slot.connection) << "seat " << n;
            EXPECT_EQ(slot.record.nameView(), names[static_cast<std::size_t>(n)]);
            EXPECT_EQ(table.bot(n).gameModel().ownIndex, n);
        }
        table.server().setObserver(nullptr);
        const GameEnd end = table.playGame(20000);
        EXPECT_EQ(end.ending, Ending::Palace);
    }
}

TEST_F(SimTest, AGameThatCannotEndIsReportedAsAStallAtTheStepLimit) {
    Table table(setup(kNoPalace));
    ASSERT_TRUE(seat(table, 3));
    constexpr std::uint64_t kLimit = 3000;
    const GameEnd end = table.playGame(kLimit);
    EXPECT_EQ(end.ending, Ending::Stalled);
    EXPECT_EQ(end.winner, -1);
    EXPECT_EQ(end.steps, kLimit);
    EXPECT_TRUE(table.server().inGame());
    // The bots kept playing: turns went round, so game time passed.
    EXPECT_GT(end.elapsedMs, 0u);
}

}  // namespace
}  // namespace tolvane::sim
