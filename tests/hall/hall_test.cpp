// The hall driven in memory: connections come through an in-memory door,
// the tables are the real server logic, players are real bots or frame-level
// peers, and one manual clock moves 20 ms a pass. Every table's game is
// checked against GameInvariants after every pass.
#include "hall.h"

#include <gtest/gtest.h>

#include <map>

#include "frames.h"
#include "game_invariants.h"
#include "hall_messages.h"
#include "test_support.h"

namespace tolvane::hall {
namespace {

namespace fs = std::filesystem;
constexpr std::uint16_t kDoorPort = 4000;
constexpr std::uint32_t kPassMs = 20;

// A peer that speaks frames by hand, on its own link through the door.
struct RawPeer {
    std::shared_ptr<sim::Link> link;
    FrameReader reader;
    std::vector<Message> seen;

    void send(const Message& m) { link->writeToServer({m.data(), m.size()}); }
    // Every frame that came since the last call is added to `seen`.
    void read() {
        link->readAsBot(reader);
        Message m;
        while (reader.next(m)) seen.push_back(m);
    }
    int count(std::uint8_t type) {
        read();
        int n = 0;
        for (const Message& m : seen) n += m.type() == type;
        return n;
    }
    std::optional<Message> last(std::uint8_t type) {
        read();
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->type() == type) return *it;
        return std::nullopt;
    }
};

class HallTest : public ::testing::Test {
protected:
    void SetUp() override {
        door.listen(kDoorPort);
        GameConfig rules = defaultConfig();
        HallConfig& c = setup.config;
        c.templates = {makeTemplate("quick", rules, 4, 2), makeTemplate("duel", rules, 2, 2)};
        c.chooseMs = 1000;
        c.maxTables = 3;
        c.characters = testing::dataDir();
        std::string problem;
        setup.botFiles = loadBotFiles(testing::dataDir(), problem);
        ASSERT_TRUE(setup.botFiles) << problem;
        setup.wallClock = [this] { return std::int64_t{1'800'000'000'000} + clock.nowMs(); };
    }

    void TearDown() override {
        outside.clear();
        hall.reset();
    }

    void startHall() {
        hall = std::make_unique<Hall>(setup, clock);
        hall->tableOpened = [this](HallTable& t) {
            auto& checker = checkers[&t];
            checker = std::make_unique<testing::GameInvariants>(t.server());
            t.addObserver(checker.get());
        };
        hall->tableClosing = [this](HallTable& t) { checkers.erase(&t); };
    }

    RawPeer rawPeer() {
        RawPeer p;
        p.link = door.connect(bot::HostEntry{"127.0.0.1", kDoorPort, true});
        return p;
    }

    // A real bot from outside, which knows nothing of halls.
    bot::Bot& outsideBot() {
        auto files = std::make_shared<bot::BotFiles>(*setup.botFiles);
        files->hosts = {bot::HostEntry{"127.0.0.1", kDoorPort, true}};
        bot::BotSetup s;
        s.folder = testing::dataDir();
        s.saveCharacter = false;
        s.files = files;
        s.log = &nullLog;
        s.delaySeed = static_cast<std::uint32_t>(outside.size()) + 7;
        outside.push_back(std::make_unique<Outside>(door, loopClock, std::move(s)));
        return outside.back()->bot;
    }

    void pass() {
        while (std::unique_ptr<server::Peer> p = door.accept()) hall->connect(std::move(p));
        hall->step();
        for (auto& o : outside) o->bot.tick();
        for (auto& [table, checker] : checkers) {
            checker->afterPass();
            ASSERT_EQ(checker->broken(), "") << table->name();
        }
        clock.advance(kPassMs);
    }
    // Passes until `done` holds, at most `limit`; whether it came to hold.
    bool passUntil(const std::function<bool()>& done, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            pass();
            if (::testing::Test::HasFatalFailure()) return false;
        }
        return done();
    }

    struct Outside {
        Outside(sim::MemoryHost& door, Clock& clock, bot::BotSetup s)
            : transport(door, true), bot(transport, clock, std::move(s)) {}
        sim::LinkTransport transport;
        bot::Bot bot;
    };

    ManualClock clock{1000};
    LoopClock loopClock{clock};
    sim::MemoryHost door{std::string()};
    HallSetup setup;
    bot::NullLog nullLog;
    std::unique_ptr<Hall> hall;
    std::map<HallTable*, std::unique_ptr<testing::GameInvariants>> checkers;
    std::vector<std::unique_ptr<Outside>> outside;
};

TEST_F(HallTest, EveryConnectionIsGreetedAndAnEmptyHallListsNoTable) {
    startHall();
    RawPeer p = rawPeer();
    pass();
    const std::optional<Message> hello = p.last(MsgHall);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->at(0), kHallProtocolVersion);
    EXPECT_EQ(hello->at(1), 0);
    p.send(makeMessage(MsgListTables));
    pass();
    ASSERT_EQ(p.count(MsgTableInfo), 1);
    const std::optional<TableInfo> info = TableInfo::decode(*p.last(MsgTableInfo));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tables, 0);
    EXPECT_EQ(hall->tableCount(), 0);
}

TEST_F(HallTest, APeerThatAsksForNothingIsSeatedAfterTheChoosingTime) {
    startHall();
    RawPeer a = rawPeer();
    RawPeer b = rawPeer();
    pass();
    // Still choosing just before the time is up.
    for (std::uint32_t t = kPassMs; t < setup.config.chooseMs; t += kPassMs) pass();
    EXPECT_EQ(hall->tableCount(), 0);
    EXPECT_EQ(hall->choosing(), 2);
    ASSERT_TRUE(passUntil([&] { return a.count(MsgYourIndex) == 1 && b.count(MsgYourIndex) == 1; }, 10));
    // Both at the first table, the second one seated beside the first.
    ASSERT_EQ(hall->tableCount(), 1);
    EXPECT_EQ(hall->tables()[0]->server().count, 2);
    EXPECT_EQ(a.last(MsgYourIndex)->at(0), 0);
    EXPECT_EQ(b.last(MsgYourIndex)->at(0), 1);
}

TEST_F(HallTest, AGameFrameFirstSeatsAtOnceAndReachesTheTable) {
    startHall();
    RawPeer a = rawPeer();
    a.send(FrameBuilder(MsgName).name("Quentin"));
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 1 && hall->tables()[0]->server().count == 1; }, 5));
    // The name it sent before it was seated is the seat's name.
    ASSERT_TRUE(passUntil([&] { return hall->tables()[0]->server().slots[0].record.nameView() == "Quentin"; }, 5));
    EXPECT_EQ(hall->choosing(), 0);
}

// A window leaving the hall before it chose a table says goodbye in the
// game's language: it goes, and no table opens for it.
TEST_F(HallTest, AQuitAtTheDoorLeavesWithoutOpeningATable) {
    startHall();
    RawPeer p = rawPeer();
    pass();
    p.send(makeMessage(MsgListTables));
    p.send(makeMessage(MsgQuit));
    ASSERT_TRUE(passUntil([&] { return hall->choosing() == 0; }, 5));
    pass();
    EXPECT_EQ(hall->tableCount(), 0);
    EXPECT_EQ(p.count(MsgYourIndex), 0);
    EXPECT_FALSE(p.link->open());
}

TEST_F(HallTest, RequestsThatCannotBeMetAreRefusedWithTheirReason) {
    setup.config.maxTables = 1;
    startHall();
    RawPeer opener = rawPeer();
    opener.send(openTableRequest(0, "quick"));
    ASSERT_TRUE(passUntil([&] { return opener.count(MsgYourIndex) == 1; }, 5));
    struct Case {
        const char* what;
        Message request;
        HallRefusal why;
    };
    const Case cases[] = {
        {"a table no one opened", tableRequest(MsgJoinTable, "Table 9"), HallRefusal::NoSuchTable},
        {"watching a table no one opened", tableRequest(MsgWatchTable, "Nowhere"), HallRefusal::NoSuchTable},
        {"a template the hall lacks", openTableRequest(1, "marathon"), HallRefusal::NoSuchTemplate},
        {"a table beyond the most", openTableRequest(1, "duel"), HallRefusal::TooManyTables},
        {"watching a table in its lobby", tableRequest(MsgWatchTable, "Table 1"), HallRefusal::NotPlaying},
    };
    for (const Case& c : cases) {
        RawPeer p = rawPeer();
        p.send(c.request);
        pass();
        pass();
        const std::optional<Message> refused = p.last(MsgHallRefused);
        ASSERT_TRUE(refused) << c.what;
        EXPECT_EQ(refused->at(0), static_cast<std::uint8_t>(c.why)) << c.what;
        EXPECT_EQ(p.count(MsgYourIndex), 0) << c.what;
        // A refused request leaves it choosing, not gone.
        EXPECT_TRUE(p.link->open()) << c.what;
    }
    EXPECT_EQ(hall->tableCount(), 1);
}

TEST_F(HallTest, AListNamesEveryTableAndItsPlayersRecords) {
    startHall();
    RawPeer a = rawPeer();
    a.send(openTableRequest(0, "duel"));
    a.send(FrameBuilder(MsgName).name("Ada"));
    RawPeer b = rawPeer();
    b.send(openTableRequest(0, "quick"));
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 2; }, 5));
    pass();
    RawPeer asker = rawPeer();
    asker.send(makeMessage(MsgListTables));
    pass();
    asker.read();
    std::vector<TableInfo> infos;
    std::vector<PlayerStats> stats;
    for (const Message& m : asker.seen) {
        if (auto t = TableInfo::decode(m)) infos.push_back(*t);
        if (auto s = PlayerStats::decode(m)) stats.push_back(*s);
    }
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].name, "Table 1");
    EXPECT_EQ(infos[0].seats, 2);
    EXPECT_EQ(infos[0].players, 1);
    EXPECT_EQ(infos[0].rules, "duel: 2-2 players");
    EXPECT_EQ(infos[1].name, "Table 2");
    EXPECT_EQ(infos[1].seats, 4);
    EXPECT_EQ(infos[1].tables, 2);
    EXPECT_EQ(infos[1].place, 1);
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0].name, "Ada");
    EXPECT_EQ(stats[0].table, 0);
    EXPECT_EQ(stats[1].table, 1);
}

TEST_F(HallTest, ATableAskedForWithoutATemplateOpensFromTheFirst) {
    // The first template is "quick" (4 seats), listed before "duel".
    startHall();
    RawPeer p = rawPeer();
    p.send(openTableRequest(1, ""));
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 1 && hall->tables()[0]->server().count == 2; }, 500));
    EXPECT_EQ(hall->tables()[0]->from().name, "quick");
    EXPECT_EQ(p.count(MsgHallRefused), 0);
}

TEST_F(HallTest, ATableOpensWithBotsAndClosesWhenItsPlayerLeaves) {
    startHall();
    RawPeer p = rawPeer();
    p.send(openTableRequest(2, "quick"));
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 1 && hall->tables()[0]->server().count == 3; }, 500));
    HallTable& t = *hall->tables()[0];
    EXPECT_EQ(t.bots(), 2);
    EXPECT_EQ(t.people(), 1);
    // The bots chose distinct characters.
    EXPECT_NE(t.server().slots[1].record.nameView(), t.server().slots[2].record.nameView());
    const HallView v = hall->view();
    ASSERT_EQ(v.tables.size(), 1u);
    EXPECT_FALSE(v.tables[0].players[0].bot);
    EXPECT_TRUE(v.tables[0].players[1].bot);
    p.send(makeMessage(MsgQuit));
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 0; }, 10));
    EXPECT_FALSE(p.link->open());
}

TEST_F(HallTest, ATableClosedUnderARunningGameRecordsItAsAbandoned) {
    testing::TempDir dir("hall");
    server::GameStore store(dir.path() / "hall.db");
    setup.store = &store;
    startHall();
    RawPeer p = rawPeer();
    p.send(openTableRequest(2, "quick"));
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 1 && hall->tables()[0]->server().count == 3; }, 500));
    p.send(FrameBuilder(MsgReady).byte(1));
    ASSERT_TRUE(passUntil([&] { return hall->tables()[0]->server().inGame(); }, 500));
    // The one person quits and goes; the two bots alone would play on, but
    // the table closes.
    p.send(makeMessage(MsgQuit));
    p.link->closeByBot();
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 0; }, 10));
    const std::vector<server::FinishedGame> games = store.finishedGames();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].ending, "abandoned");
    EXPECT_EQ(games[0].winnerSeat, -1);
    EXPECT_EQ(games[0].table, "Table 1");
    EXPECT_EQ(games[0].players.size(), 3u);
    // The abandoned game counts in the players' records once they are read again.
    ASSERT_TRUE(passUntil([&] { return hall->view().players.size() == 3; }, 100));
    EXPECT_EQ(hall->view().players[0].games, 1);
    // A table closed in its lobby has no game to record.
    p = rawPeer();
    p.send(openTableRequest(2, "quick"));
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 1 && hall->tables()[0]->server().count == 3; }, 500));
    p.send(makeMessage(MsgQuit));
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 0; }, 10));
    EXPECT_EQ(store.finishedGames().size(), 1u);
}

TEST_F(HallTest, ALobbyWaitingTooLongIsFilledWithBotsAndPlays) {
    setup.config.botsAfterSeconds = 5;
    startHall();
    RawPeer p = rawPeer();
    p.send(FrameBuilder(MsgReady).byte(1));
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 1; }, 5));
    HallTable& t = *hall->tables()[0];
    // No bot before the wait is over.
    const std::uint32_t from = clock.nowMs();
    ASSERT_TRUE(passUntil([&] { return t.bots() > 0; }, 1000));
    EXPECT_GE(elapsedMs(from, clock.nowMs()), 5000u - 2 * kPassMs);
    EXPECT_LE(elapsedMs(from, clock.nowMs()), 5000u + 10 * kPassMs);
    // One bot makes the two the template needs; the game starts.
    ASSERT_TRUE(passUntil([&] { return t.server().inGame(); }, 500));
    EXPECT_EQ(t.bots(), 1);
}

TEST_F(HallTest, BotsThatKnowNothingOfHallsPlayToTheEndAndTheGameIsRecorded) {
    testing::TempDir dir("hall");
    server::GameStore store(dir.path() / "hall.db");
    setup.store = &store;
    startHall();
    // The second comes once the first sits under its character's name, so
    // the two play different characters.
    const bot::Bot& first = outsideBot();
    ASSERT_TRUE(passUntil(
        [&] {
            return hall->tableCount() == 1 && first.characterChosen() &&
                   hall->tables()[0]->server().slots[0].record.nameView() == first.emotionEngine().character().name;
        },
        500));
    outsideBot();
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 1 && hall->tables()[0]->server().inGame(); }, 2000));
    // Someone comes to watch the running game.
    RawPeer watcher = rawPeer();
    watcher.send(tableRequest(MsgWatchTable, "Table 1"));
    ASSERT_TRUE(passUntil([&] { return hall->tables()[0]->server().watchers() == 1; }, 20));
    ASSERT_TRUE(passUntil([&] { return hall->view().counters.gamesFinished == 1; }, 200000));
    const std::vector<server::FinishedGame> games = store.finishedGames();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].table, "Table 1");
    ASSERT_EQ(games[0].players.size(), 2u);
    EXPECT_GT(games[0].progress.turns, 0u);
    const HallView v = hall->view();
    ASSERT_EQ(v.recentGames.size(), 1u);
    EXPECT_EQ(v.recentGames[0].table, "Table 1");
    ASSERT_EQ(v.players.size(), 2u);
    EXPECT_EQ(v.players[0].games, 1);
    EXPECT_EQ(v.players[0].wins + v.players[1].wins, games[0].winnerSeat >= 0 ? 1 : 0);
    EXPECT_DOUBLE_EQ(v.players[0].meanTurns, games[0].progress.turns);
    // Everyone at the table, the watcher too, is told the players' records
    // with this game counted, for the summary.
    ASSERT_TRUE(passUntil([&] { return watcher.count(MsgPlayerStats) == 2; }, 100));
    for (const Message& m : watcher.seen) {
        if (m.type() != MsgPlayerStats) continue;
        const std::optional<PlayerStats> s = PlayerStats::decode(m);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->table, kOwnTable);
        EXPECT_EQ(s->games, 1) << s->name;
        EXPECT_EQ(s->meanTurnsTenths, games[0].progress.turns * 10) << s->name;
    }
    // Everyone goes: the table closes.
    for (auto& o : outside) o->transport.close();
    watcher.link->closeByBot();
    ASSERT_TRUE(passUntil([&] { return hall->tableCount() == 0; }, 100));
}

}  // namespace
}  // namespace tolvane::hall
