// A bot that names a table: it answers a hall's greeting by asking for that
// table, ends on the hall's refusal, and plays at a plain server as if no
// table had been named, saying so once. Also: bots sharing a folder with too
// few characters for all of them play copies that they never save.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bot_fixture.h"
#include "frames.h"
#include "hall_messages.h"

namespace tolvane::testing {
namespace {

const char* const kCleo = R"(<character name="Cleo"><personality/><mood p="0" a="0" d="0"/></character>)";

struct HallEvents final : BotObserver {
    void tableAsked(std::string_view table) override { asked.emplace_back(table); }
    void hallRefused(std::string_view table, std::uint8_t reason) override {
        refusals.push_back(std::string(table) + ": " + std::string(hallRefusalText(reason)));
    }
    void notAHall(std::string_view table) override { notHall.emplace_back(table); }
    void connectionLost() override { ++lost; }
    std::vector<std::string> asked;
    std::vector<std::string> refusals;
    std::vector<std::string> notHall;
    int lost = 0;
};

Message hallGreeting(int tables = 3) {
    return FrameBuilder(MsgHall).byte(kHallProtocolVersion).byte(static_cast<std::uint8_t>(tables)).message();
}

// A connected bot with Cleo in its folder that asks for `table` (none: empty).
struct TableBot : BotFixture {
    explicit TableBot(std::string table)
        : BotFixture({{"bots/cleo.xml", kCleo}}, kDefaultReconnectMinutes, [table](BotSetup& s) { s.table = table; }) {
        bot->addObserver(events);
    }

    // The lobby of a table of two at which the bot sits at slot 1.
    void seatedAtATable() {
        deliver(FrameBuilder(MsgYourIndex).byte(1).message());
        deliver(playerInfo(2, 0, player("Rex")));
        deliver(playerInfo(2, 1, player("Player 2")));
        deliver(makeMessage(MsgLobby));
        bot->tick();
    }

    // The server stops and a new one answers at once.
    void reconnectsAfterLoss() {
        net.ended = true;
        bot->tick();
        ASSERT_TRUE(bot->isCurrentState(bot->stateReconnect));
        clock.advance(*bot->msUntilDue());
        bot->tick();
        ASSERT_TRUE(bot->isCurrentState(bot->stateLobby));
    }

    std::vector<std::uint8_t> sentTypes() const {
        std::vector<std::uint8_t> types;
        for (const Message& m : net.sent) types.push_back(m.type());
        return types;
    }

    HallEvents events;
};

TEST(HallTable, TheGreetingIsAnsweredWithTheTableAndTheBotThenPlaysThere) {
    TableBot f("Oak room");
    f.deliver(hallGreeting());
    f.bot->tick();
    ASSERT_EQ(f.net.sent.size(), 1u);
    const Message& join = f.net.sent[0];
    EXPECT_EQ(join.type(), MsgJoinTable);
    EXPECT_FALSE(payloadTooShort(join, Direction::ToServer));
    EXPECT_EQ(requestedName(join), "Oak room");
    EXPECT_EQ(f.events.asked, std::vector<std::string>{"Oak room"});
    EXPECT_TRUE(f.events.notHall.empty());

    // The hall seats it: from here on it is a table like any other.
    f.seatedAtATable();
    EXPECT_EQ(f.sentTypes(), (std::vector<std::uint8_t>{MsgJoinTable, MsgName, MsgReady}));
    EXPECT_EQ(f.bot->emotionEngine().character().name, "Cleo");
    EXPECT_FALSE(f.bot->hallRefusal());
}

TEST(HallTable, EveryRefusalEndsTheBotWithItsReason) {
    struct Case {
        HallRefusal reason;
        const char* logged;
    };
    const Case cases[] = {
        {HallRefusal::NoSuchTable, "Oak room: no table of that name"},
        {HallRefusal::TableFull, "Oak room: the table is full"},
        {HallRefusal::AlreadySeated, "Oak room: already at a table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        TableBot f("Oak room");
        f.deliver(hallGreeting());
        f.deliver(FrameBuilder(MsgHallRefused).byte(static_cast<std::uint8_t>(c.reason)).message());
        // Whatever follows in the same batch or later is no longer the bot's business.
        f.seatedAtATable();
        ASSERT_TRUE(f.bot->hallRefusal());
        EXPECT_EQ(*f.bot->hallRefusal(), static_cast<std::uint8_t>(c.reason));
        EXPECT_EQ(f.events.refusals, std::vector<std::string>{c.logged});
        EXPECT_EQ(f.sentTypes(), std::vector<std::uint8_t>{MsgJoinTable}) << "no name, no ready after a refusal";
        f.net.ended = true;
        f.clock.advance(60'000);
        f.bot->tick();
        EXPECT_EQ(f.events.lost, 0) << "a refused bot does not reconnect";
    }
}

TEST(HallTable, APlainServerIsPlayedAsWithoutATableAndToldOnce) {
    TableBot named("Oak room");
    TableBot plain("");
    for (TableBot* f : {&named, &plain}) {
        f->seatedAtATable();
        f->deliver(makeMessage(MsgRejoinToken, std::array<std::uint8_t, kRejoinTokenBytes>{}));  // nothing held
        f->bot->tick();
    }
    EXPECT_EQ(named.sentTypes(), plain.sentTypes());
    EXPECT_EQ(named.sentTypes(), (std::vector<std::uint8_t>{MsgName, MsgReady}));
    EXPECT_EQ(named.events.notHall, std::vector<std::string>{"Oak room"});
    EXPECT_TRUE(plain.events.notHall.empty());

    // Another plain server after a lost connection: nothing more is said.
    named.reconnectsAfterLoss();
    named.seatedAtATable();
    EXPECT_EQ(named.events.notHall.size(), 1u);
    EXPECT_TRUE(named.events.asked.empty());
}

TEST(HallTable, WithoutATableTheHallsFramesChangeNothing) {
    TableBot f("");
    f.deliver(hallGreeting());
    f.deliver(FrameBuilder(MsgHallRefused).byte(static_cast<std::uint8_t>(HallRefusal::TableFull)).message());
    f.bot->tick();
    EXPECT_TRUE(f.net.sent.empty()) << "the hall seats a bot that asks for nothing";
    EXPECT_FALSE(f.bot->hallRefusal());
    f.seatedAtATable();
    EXPECT_EQ(f.sentTypes(), (std::vector<std::uint8_t>{MsgName, MsgReady}));
}

TEST(HallTable, AfterALossTheTableIsAskedAgainUnlessASeatIsHeld) {
    TableBot f("Oak room");
    f.deliver(hallGreeting());
    f.seatedAtATable();
    f.reconnectsAfterLoss();
    f.deliver(hallGreeting());
    f.bot->tick();
    EXPECT_EQ(f.sentTypes().back(), MsgJoinTable);
    EXPECT_EQ(f.events.asked.size(), 2u);

    // Seated again and given a token: after the next loss the held seat is
    // asked for, which is at the table already; a join would be refused.
    f.seatedAtATable();
    std::array<std::uint8_t, kRejoinTokenBytes> token{};
    token.fill(7);
    f.deliver(makeMessage(MsgRejoinToken, token));
    f.bot->tick();
    f.reconnectsAfterLoss();
    f.deliver(hallGreeting());
    f.bot->tick();
    EXPECT_EQ(f.sentTypes().back(), MsgRejoin);
    EXPECT_EQ(f.events.asked.size(), 2u);
    EXPECT_TRUE(f.events.notHall.empty());
}

// Two bots over one folder holding one character.
struct SharedFolder {
    explicit SharedFolder(bool share) {
        dir.write("hosts.cfg", "127.0.0.1:9000\n");
        dir.write("bots/cleo.xml", kCleo);
        for (int i = 0; i < 2; ++i) {
            BotSetup setup;
            setup.folder = dir.path();
            setup.log = &log;
            setup.shareCharacters = share;
            bots[i] = std::make_unique<Bot>(nets[i], clock, setup);
            bots[i]->tick();
        }
    }
    // Each sits at a table of its own, alone with Rex.
    void seatBoth() {
        for (int i = 0; i < 2; ++i) {
            nets[i].incoming.push_back(FrameBuilder(MsgYourIndex).byte(1).message());
            nets[i].incoming.push_back(playerInfo(2, 0, player("Rex")));
            nets[i].incoming.push_back(playerInfo(2, 1, player("Player 2")));
            nets[i].incoming.push_back(makeMessage(MsgLobby));
            bots[i]->tick();
        }
    }
    TempDir dir{"tolvane_shared"};
    std::array<FakeTransport, 2> nets;
    ManualClock clock;
    StringLog log;
    std::array<std::unique_ptr<Bot>, 2> bots;
};

TEST(HallTable, ABotBeyondTheCharactersPlaysACopyItNeverSaves) {
    SharedFolder shared(true);
    shared.seatBoth();
    for (const auto& bot : shared.bots) EXPECT_EQ(bot->emotionEngine().character().name, "Cleo");
    EXPECT_TRUE(shared.bots[1]->characterNotice().empty());
    // Only the bot holding the file writes it back.
    const std::filesystem::path file = shared.dir.path() / "bots" / "cleo.xml";
    std::filesystem::remove(file);
    shared.bots[1]->exitHandler();
    EXPECT_FALSE(std::filesystem::exists(file));
    shared.bots[0]->exitHandler();
    EXPECT_TRUE(std::filesystem::exists(file));

    // Without sharing, the second plays under its seat's name.
    SharedFolder apart(false);
    apart.seatBoth();
    EXPECT_EQ(apart.bots[0]->emotionEngine().character().name, "Cleo");
    EXPECT_FALSE(apart.bots[1]->characterChosen());
    EXPECT_NE(apart.bots[1]->characterNotice().find("played by another bot"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::testing
