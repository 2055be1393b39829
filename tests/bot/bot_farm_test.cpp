// Many bots on one event loop against a fake hall on loopback: each asks for
// the table it was given, sits down with a character of its own while there
// are enough, and leaves the loop when the hall refuses it; against a plain
// server the bots play as if no table had been named.
#include "bot_farm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frames.h"
#include "hall_messages.h"
#include "net.h"
#include "test_support.h"

namespace tolvane::bot {
namespace {

std::string character(const std::string& name) {
    return "<character name=\"" + name + "\"><personality/><mood p=\"0\" a=\"0\" d=\"0\"/></character>";
}

Message playerInfo(int count, int index, const char* name) {
    std::array<std::uint8_t, 2 + PlayerRecord::kSize> payload{};
    payload[0] = static_cast<std::uint8_t>(count);
    payload[1] = static_cast<std::uint8_t>(index);
    PlayerRecord record;
    record.setName(name);
    record.encode(payload.data() + 2);
    return makeMessage(MsgPlayerInfo, payload);
}

// A hall with one table, "Oak", at which every bot that asks for it sits
// alone with Rex; any other name is refused as "no such table". As a plain
// server it greets nobody and seats every connection so at once.
class FakeHall {
public:
    explicit FakeHall(bool greets) : greets_(greets), listener_(*Listener::listenOn(0, 128, true)) {}

    std::uint16_t port() const { return listener_.port(); }

    // Accepts who came, answers what arrived.
    void pump() {
        while (std::optional<Connection> c = listener_.accept()) {
            peers_.push_back(Peer{std::move(*c), {}, {}});
            Peer& peer = peers_.back();
            if (greets_)
                peer.connection.send(FrameBuilder(MsgHall).byte(kHallProtocolVersion).byte(1).message());
            else
                seat(peer);
        }
        for (Peer& peer : peers_) {
            if (!peer.connection.valid()) continue;
            if (peer.connection.receive(peer.reader) == Connection::ReadResult::Closed) peer.connection.close();
            Message m;
            while (peer.reader.next(m)) {
                peer.received.push_back(m);
                if (m.type() == MsgJoinTable) answerJoin(peer, requestedName(m));
            }
        }
    }

    // What every connection sent, in order of arrival.
    std::vector<std::vector<Message>> received() const {
        std::vector<std::vector<Message>> all;
        for (const Peer& peer : peers_) all.push_back(peer.received);
        return all;
    }

private:
    struct Peer {
        Connection connection;
        FrameReader reader;
        std::vector<Message> received;
    };

    void answerJoin(Peer& peer, const std::string& table) {
        if (table != "Oak") {
            peer.connection.send(
                FrameBuilder(MsgHallRefused).byte(static_cast<std::uint8_t>(HallRefusal::NoSuchTable)).message());
            return;
        }
        seat(peer);
    }
    static void seat(Peer& peer) {
        peer.connection.send(FrameBuilder(MsgYourIndex).byte(1).message());
        peer.connection.send(playerInfo(2, 0, "Rex"));
        peer.connection.send(playerInfo(2, 1, "Player 2"));
        peer.connection.send(makeMessage(MsgLobby));
    }

    bool greets_;
    Listener listener_;
    std::vector<Peer> peers_;
};

struct FarmFixture {
    FarmFixture(bool greets, std::string table, int characters) : hall(greets) {
        for (int i = 0; i < characters; ++i)
            dir.write("bots/c" + std::to_string(i) + ".xml", character("Char" + std::to_string(i)));
        dir.write("hosts.cfg", "127.0.0.1:" + std::to_string(hall.port()) + "\n");
        setup.folder = dir.path();
        setup.table = std::move(table);
    }

    // Runs the farm and the hall by turns until `done` holds (at most 5 s of
    // loopback traffic, which a few passes need).
    template <typename Done>
    bool runUntil(BotFarm& farm, Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            hall.pump();
            farm.runOnce(5);
            if (done()) return true;
        }
        return false;
    }

    // The names the bots gave themselves, one per connection that named itself.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& frames : hall.received())
            for (const Message& m : frames)
                if (m.type() == MsgName) out.emplace_back(reinterpret_cast<const char*>(m.payload()));
        return out;
    }

    testing::TempDir dir{"tolvane_farm"};
    FakeHall hall;
    SystemClock clock;
    BotSetup setup;
};

TEST(BotFarm, EveryBotAsksForItsTableAndPlaysItsOwnCharacterWhileThereAreEnough) {
    FarmFixture f(true, "Oak", 4);
    BotFarm farm(f.clock, 6, f.setup);
    std::string error;
    ASSERT_EQ(farm.start(error), 6) << error;
    ASSERT_TRUE(f.runUntil(farm, [&] { return f.names().size() == 6 && farm.counts().seated == 6; }))
        << f.names().size() << " named";
    for (const auto& frames : f.hall.received()) {
        ASSERT_GE(frames.size(), 3u);
        EXPECT_EQ(frames[0].type(), MsgJoinTable) << "the table first, then the game";
        EXPECT_EQ(requestedName(frames[0]), "Oak");
        EXPECT_EQ(frames[1].type(), MsgName);
        EXPECT_EQ(frames[2].type(), MsgReady);
    }
    const std::vector<std::string> names = f.names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 4u) << "four characters for six bots";
    EXPECT_EQ(farm.running(), 6);
    EXPECT_EQ(farm.counts().connected, 6);
    EXPECT_FALSE(farm.counts().notAHall);
}

TEST(BotFarm, BotsTheHallRefusesLeaveTheLoop) {
    FarmFixture f(true, "Elm", 2);
    BotFarm farm(f.clock, 3, f.setup);
    std::string error;
    ASSERT_EQ(farm.start(error), 3) << error;
    ASSERT_TRUE(f.runUntil(farm, [&] { return farm.running() == 0; }));
    // Each bot's request for the table was timed to its refusal.
    EXPECT_EQ(farm.latency().size(), 3u);
    EXPECT_EQ(farm.counts().refused, 3);
    EXPECT_EQ(farm.counts().connected, 0);
    EXPECT_EQ(farm.lastEnd(), "table \"Elm\" refused: no table of that name");
    EXPECT_TRUE(f.names().empty());
}

TEST(BotFarm, APlainServerSeatsTheBotsAsIfNoTableWereNamed) {
    FarmFixture f(false, "Oak", 8);
    BotFarm farm(f.clock, 3, f.setup);
    std::string error;
    ASSERT_EQ(farm.start(error), 3) << error;
    ASSERT_TRUE(f.runUntil(farm, [&] { return f.names().size() == 3; }));
    for (const auto& frames : f.hall.received()) {
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames[0].type(), MsgName) << "no request for a table";
    }
    EXPECT_TRUE(farm.counts().notAHall);
    const std::vector<std::string> names = f.names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
}

TEST(BotFarm, BotsStartedInStepsJoinTheLoopAsTheyStart) {
    FarmFixture f(true, "Oak", 4);
    BotFarm farm(f.clock, 4, f.setup);
    std::string error;
    ASSERT_EQ(farm.startSome(3, error), 3) << error;
    EXPECT_EQ(farm.waiting(), 1);
    EXPECT_EQ(farm.running(), 3);
    ASSERT_TRUE(f.runUntil(farm, [&] { return farm.counts().seated == 3; }));
    EXPECT_EQ(f.hall.received().size(), 3u) << "the fourth has not connected";
    ASSERT_EQ(farm.startSome(5, error), 1) << "only one was left";
    EXPECT_EQ(farm.waiting(), 0);
    ASSERT_TRUE(f.runUntil(farm, [&] { return farm.counts().seated == 4; }));
    EXPECT_EQ(farm.running(), 4);
    // Four requests for the table, each answered by a seat.
    EXPECT_EQ(farm.latency().size(), 4u);
}

// Quantiles by nearest rank, over the samples 1 to 100 us.
TEST(LatencyRecord, QuantilesByNearestRankAndAFileThatAddsUp) {
    LatencyRecord record;
    EXPECT_EQ(record.quantile(0.99), 0u) << "no samples";
    for (std::uint32_t us = 100; us >= 1; --us) record.add(us, us % 2 ? MsgBuild : MsgEndTurn);
    struct Case {
        double q;
        std::uint32_t us;
    };
    for (const Case c :
         {Case{0.0, 1}, Case{0.01, 1}, Case{0.5, 50}, Case{0.9, 90}, Case{0.99, 99}, Case{0.999, 100}, Case{1.0, 100}})
        EXPECT_EQ(record.quantile(c.q), c.us) << c.q;

    testing::TempDir dir("tolvane_latency");
    ASSERT_TRUE(record.write(dir.path() / "latency.txt"));
    std::istringstream in(dir.read("latency.txt"));
    std::map<std::string, std::uint64_t> value;
    std::uint64_t bucketed = 0;
    std::vector<std::string> types;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "le_us") {
            std::uint64_t bound = 0, n = 0;
            words >> bound >> n;
            bucketed += n;
        } else if (key == "type") {
            std::string name;
            std::uint64_t n = 0, p50 = 0, p99 = 0;
            words >> name >> n >> p50 >> p99;
            types.push_back(name + " " + std::to_string(n) + " " + std::to_string(p50) + " " + std::to_string(p99));
        } else if (!key.empty() && key[0] != '#') {
            words >> value[key];
        }
    }
    EXPECT_EQ(value["samples"], 100u);
    EXPECT_EQ(value["mean_us"], 50u);  // 50.5, whole microseconds
    EXPECT_EQ(value["p50_us"], 50u);
    EXPECT_EQ(value["p99_us"], 99u);
    EXPECT_EQ(value["max_us"], 100u);
    EXPECT_EQ(bucketed, 100u);
    // The even samples ended turns (2 to 100), the odd ones built (1 to 99).
    EXPECT_EQ(types, (std::vector<std::string>{"MsgBuild 50 49 99", "MsgEndTurn 50 50 100"}));
    record.clear();
    EXPECT_EQ(record.size(), 0u);
}

TEST(BotFarm, NoServerNoBots) {
    FarmFixture f(true, "Oak", 1);
    f.dir.write("hosts.cfg", "127.0.0.1:1\n");
    BotFarm farm(f.clock, 2, f.setup);
    std::string error;
    EXPECT_EQ(farm.start(error), 0);
    EXPECT_EQ(farm.running(), 0);
    EXPECT_NE(farm.lastEnd().find("no server answered"), std::string::npos) << farm.lastEnd();
}

}  // namespace
}  // namespace tolvane::bot
