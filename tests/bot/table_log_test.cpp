// The bot program's log lines, read off the frames between the bot and its
// connection: joins, leaves and new names told apart by the names at the
// table, a player moved into a leaver's slot being no event, and names made
// printable.
#include "table_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "frames.h"

namespace tolvane::bot {
namespace {

// The connection under the log: frames to hand out, frames sent.
class QueueTransport final : public Transport {
public:
    bool connect(const HostEntry& host) override { return host.port != 1; }
    void send(const Message& message) override { sent.push_back(message); }
    bool receive(Message& out) override {
        if (incoming.empty()) return false;
        out = incoming.front();
        incoming.pop_front();
        return true;
    }
    std::deque<Message> incoming;
    std::vector<Message> sent;
};

Message info(int count, int slot, const char* name) {
    PlayerRecord record;
    record.setName(name);
    return FrameBuilder(MsgPlayerInfo)
        .byte(static_cast<std::uint8_t>(count))
        .byte(static_cast<std::uint8_t>(slot))
        .record(record);
}

Message indexed(std::uint8_t type, int slot) { return FrameBuilder(type).byte(static_cast<std::uint8_t>(slot)); }

using Lines = std::vector<std::string>;

// Passes frames through the log and collects its lines, each stamped "T".
class LogFixture {
public:
    LogFixture() : file_(std::tmpfile()), lines_(file_, [] { return std::string("T"); }), log_(inner, lines_) {}
    ~LogFixture() { std::fclose(file_); }

    Lines receive(const std::vector<Message>& frames) {
        for (const Message& m : frames) inner.incoming.push_back(m);
        Message m;
        while (log_.receive(m)) received.push_back(m);
        return take();
    }
    Transport& log() { return log_; }
    Lines take() {
        std::fflush(file_);
        std::fseek(file_, static_cast<long>(read_), SEEK_SET);
        Lines out;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, file_) != nullptr) {
            std::string line(buffer);
            read_ += line.size();
            line.pop_back();
            out.push_back(line);
        }
        return out;
    }

    QueueTransport inner;
    std::vector<Message> received;

private:
    std::FILE* file_;
    LogLines lines_;
    LoggingTransport log_;
    std::size_t read_ = 0;
};

TEST(TableLog, TellsJoinsLeavesAndNewNamesApart) {
    struct Case {
        const char* what;
        std::vector<Message> frames;
        Lines lines;
    };
    const Case cases[] = {
        {"the bot takes a seat at a table of two",
         {indexed(MsgYourIndex, 2), info(3, 0, "Ada"), info(3, 1, "Bo"), info(3, 2, "Player 3")},
         {"T seated at slot 2", "T join: Ada, 3 at the table", "T join: Bo, 3 at the table",
          "T join: Player 3, 3 at the table"}},
        {"it takes a name", {info(3, 2, "Cy")}, {"T name: Player 3 is now Cy (slot 2)"}},
        {"a fourth joins under a name already at the table",
         {info(4, 0, "Ada"), info(4, 1, "Bo"), info(4, 2, "Cy"), info(4, 3, "Ada")},
         {"T join: Ada, 4 at the table"}},
        {"the second leaves and the last moves into its slot, which is no event",
         {info(3, 1, "Ada"), info(3, 0, "Ada"), info(3, 1, "Ada"), info(3, 2, "Cy")},
         {"T leave: Bo, 3 at the table"}},
        {"the last leaves", {info(2, 0, "Ada"), info(2, 1, "Ada")}, {"T leave: Cy, 2 at the table"}},
        {"someone joins the slot the last one left, under a fresh name",
         {info(3, 0, "Ada"), info(3, 1, "Ada"), info(3, 2, "Player 3")},
         {"T join: Player 3, 3 at the table"}},
        {"a name with control characters", {info(3, 2, "E\x1b[2J")}, {"T name: Player 3 is now E?[2J (slot 2)"}},
    };
    LogFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.receive(c.frames), c.lines);
    }
    EXPECT_EQ(f.received.size(), 19u) << "every frame reaches the bot";
}

TEST(TableLog, GameStartTurnsAndTheWinner) {
    LogFixture f;
    f.receive({indexed(MsgYourIndex, 1), info(2, 0, "Ada"), info(2, 1, "Bo")});
    const Lines lines = f.receive({makeMessage(MsgGameStart), indexed(MsgTurnStart, 0), indexed(MsgTurnStart, 1),
                                   indexed(MsgGameOver, 1), makeMessage(MsgLobby), indexed(MsgTurnStart, 7)});
    EXPECT_EQ(lines, (Lines{"T game start: 2 players: Ada, Bo", "T turn: Ada (slot 0)", "T turn: Bo (slot 1), mine",
                            "T game over: won by Bo (slot 1), me", "T lobby: 2 at the table", "T turn: slot 7"}));
}

TEST(TableLog, ConnectionsAndWhatTheBotSends) {
    LogFixture f;
    EXPECT_FALSE(f.log().connect(HostEntry{"10.0.0.1", 1, true}));
    EXPECT_TRUE(f.log().connect(HostEntry{"127.0.0.1", 8080, true}));
    const Message name = FrameBuilder(MsgName).name("Greta");
    f.log().send(name);
    f.log().send(makeMessage(MsgReady, {1}));
    f.log().send(makeMessage(MsgQuit));
    EXPECT_EQ(f.take(),
              (Lines{"T no answer from 10.0.0.1:1", "T connected to 127.0.0.1:8080", "T character: Greta", "T quit"}));
    ASSERT_EQ(f.inner.sent.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(f.inner.sent[0].data(), f.inner.sent[0].data() + f.inner.sent[0].size()),
              std::vector<std::uint8_t>(name.data(), name.data() + name.size()));
}

}  // namespace
}  // namespace tolvane::bot
