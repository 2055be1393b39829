// The bot program's log lines, told by a bot that is handed frames: joins,
// leaves and new names told apart by the names at the table, a player moved
// into a leaver's slot being no event, and names made printable.
#include "table_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bot_fixture.h"
#include "frames.h"

namespace tolvane::bot {
namespace {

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

// A bot in a folder without characters (or playing `character`), told of two
// servers of which the second answers, with the log subscribed to it; the
// log's lines are stamped "T".
class LogFixture {
public:
    explicit LogFixture(const char* character = nullptr)
        : file_(std::tmpfile()), lines_(file_, [] { return std::string("T"); }), log_(lines_, clock_) {
        net.acceptingPort = 8080;
        auto files = std::make_shared<BotFiles>();
        files->hosts = {HostEntry{"10.0.0.1", 1, true}, HostEntry{"127.0.0.1", 8080, true}};
        BotSetup setup;
        setup.folder = dir.path();
        setup.files = files;
        setup.log = &decisions_;
        setup.saveCharacter = false;
        if (character != nullptr) {
            setup.character.emplace();
            setup.character->name = character;
        }
        bot = std::make_unique<Bot>(net, clock_, setup);
        bot->addObserver(log_);
        bot->tick();  // start-up: connects
    }
    ~LogFixture() { std::fclose(file_); }

    // Hands the frames to the bot in one pass and returns the new lines.
    Lines receive(const std::vector<Message>& frames) {
        for (const Message& m : frames) net.incoming.push_back(m);
        bot->tick();
        return take();
    }
    Lines take() {
        std::fflush(file_);
        std::fseek(file_, static_cast<long>(read_), SEEK_SET);
        Lines out;
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, file_) != nullptr) {
            std::string line(buffer);
            read_ += line.size();
            line.pop_back();
            out.push_back(line);
        }
        return out;
    }

    // Lets `ms` pass and has the log write the summaries that are due.
    Lines after(std::uint32_t ms) {
        clock_.advance(ms);
        log_.summarise();
        return take();
    }

    testing::TempDir dir{"tolvane_table_log"};
    testing::FakeTransport net;
    std::unique_ptr<Bot> bot;

private:
    ManualClock clock_;
    StringLog decisions_;
    std::FILE* file_;
    LogLines lines_;
    TableLog log_;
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
         {"T seated: at slot 2", "T join: Ada, 3 at the table", "T join: Bo, 3 at the table",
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
    EXPECT_EQ(f.take(),
              (Lines{"T connection: no answer from 10.0.0.1:1", "T connection: connected to 127.0.0.1:8080"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.receive(c.frames), c.lines);
    }
    EXPECT_EQ(f.bot->gameModel().count(), 3) << "the bot keeps the table the log tells of";
    EXPECT_EQ(f.bot->gameModel().players[2].nameView(), "E\x1b[2J");
}

TEST(TableLog, GameStartTurnsAndTheWinner) {
    LogFixture f;
    f.receive({indexed(MsgYourIndex, 1), info(2, 0, "Ada"), info(2, 1, "Bo")});
    const Lines lines = f.receive({makeMessage(MsgGameStart), indexed(MsgTurnStart, 0), indexed(MsgTurnStart, 1),
                                   indexed(MsgGameOver, 1), makeMessage(MsgLobby), indexed(MsgTurnStart, 7)});
    EXPECT_EQ(lines, (Lines{"T game start: 2 players: Ada, Bo", "T turn: Ada (slot 0)", "T turn: Bo (slot 1), mine",
                            "T game over: won by Bo (slot 1), me", "T lobby: 2 at the table", "T turn: slot 7"}));
}

TEST(TableLog, TheCharacterPlayedAndTheQuit) {
    LogFixture f("Greta");
    f.take();
    EXPECT_EQ(f.receive({indexed(MsgYourIndex, 1), info(2, 0, "Ada"), info(2, 1, "Player 2")}),
              (Lines{"T seated: at slot 1", "T join: Ada, 2 at the table", "T join: Player 2, 2 at the table",
                     "T character: Greta"}));
    f.bot->exitHandler();
    EXPECT_EQ(f.take(), Lines{"T bot: quit"});
    ASSERT_EQ(f.net.sentOf(MsgName).size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(f.net.sentOf(MsgName)[0].payload()), "Greta");
}

// A bot in the queue says why it waits once for every change of its place
// (or of whether a game runs), not for every MsgQueued, and again when it
// waits anew after a seat; the console's notice says the same until seated.
TEST(TableLog, TheWaitForASeatIsToldOncePerPlace) {
    LogFixture f;
    f.take();
    const auto queued = [](int place, int running) {
        return FrameBuilder(MsgQueued).byte(static_cast<std::uint8_t>(place)).byte(static_cast<std::uint8_t>(running));
    };
    struct Case {
        std::vector<Message> frames;
        Lines lines;
    };
    const Case cases[] = {
        {{queued(2, 1), queued(2, 1), queued(2, 1)}, {"T waiting for a seat: a game is running, place 2 in the queue"}},
        {{queued(2, 1)}, {}},
        {{queued(1, 1), queued(1, 1)}, {"T waiting for a seat: a game is running, place 1 in the queue"}},
        {{queued(1, 0)}, {"T waiting for a seat: place 1 in the queue"}},
        {{indexed(MsgYourIndex, 0)}, {"T seated: at slot 0"}},
        {{queued(1, 1)}, {"T waiting for a seat: a game is running, place 1 in the queue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? "nothing new" : c.lines.front());
        EXPECT_EQ(f.receive(c.frames), c.lines);
        const std::string expected = c.frames.back().type() == MsgQueued
                                         ? waitingForASeat(c.frames.back().at(0), c.frames.back().at(1) != 0)
                                         : "";
        EXPECT_EQ(f.bot->waitingNotice(), expected);
    }
}

TEST(TableLog, ALostConnectionAndTheTableFoundAgain) {
    LogFixture f("Greta");
    f.receive({indexed(MsgYourIndex, 1), info(2, 0, "Ada"), info(2, 1, "Greta"),
               FrameBuilder(MsgRejoinToken).bytes(RejoinToken{1}).message()});
    f.net.ended = true;
    f.net.accepting = false;
    EXPECT_EQ(f.receive({}), Lines{"T connection: server closed the connection; reconnecting"});
    f.net.accepting = true;
    EXPECT_EQ(f.after(1000), Lines{});
    f.bot->tick();
    EXPECT_EQ(f.take(), (Lines{"T connection: no answer from 10.0.0.1:1", "T connection: connected to 127.0.0.1:8080",
                               "T rejoin: asking for the seat held for this bot"}));
    // The seat given back: the same table is told as a new one.
    EXPECT_EQ(f.receive({indexed(MsgYourIndex, 1), info(2, 0, "Ada"), info(2, 1, "Greta"), makeMessage(MsgGameStart)}),
              (Lines{"T seated: at slot 1", "T join: Ada, 2 at the table", "T join: Greta, 2 at the table",
                     "T rejoin: seat given back, the game goes on", "T game start: 2 players: Ada, Greta"}));
    // Lost again with no token left: no rejoin; a lobby seat elsewhere.
    f.net.ended = true;
    f.receive({});
    f.after(1000);
    f.bot->tick();
    EXPECT_EQ(f.receive({indexed(MsgYourIndex, 0), info(1, 0, "Player 1"), makeMessage(MsgLobby)}),
              (Lines{"T connection: no answer from 10.0.0.1:1", "T connection: connected to 127.0.0.1:8080",
                     "T seated: at slot 0", "T join: Player 1, 1 at the table", "T lobby: 1 at the table"}));
}

// A server can make the bot log a line as often as it sends a frame: past
// the first kTableLinesShown of a kind in a window, the lines are counted and
// summed up when the window is over; the next line of that kind opens a new one.
TEST(TableLog, RepeatsOfAKindAreSummedUp) {
    struct Case {
        const char* what;
        std::function<Message(int)> frame;
        const char* line;     // the first line the frames make
        const char* summary;  // the line after the window
    };
    const Case cases[] = {
        {"invented names", [](int i) { return info(2, 1, ("n" + std::to_string(i)).c_str()); },
         "T name: Bo is now n0 (slot 1)", "T name: 190 more in the last 10 s"},
        {"turns", [](int i) { return indexed(MsgTurnStart, i % 2); }, "T turn: Ada (slot 0)",
         "T turn: 190 more in the last 10 s"},
        {"seats", [](int i) { return indexed(MsgYourIndex, i % 2 == 0 ? 0 : 1); }, "T seated: at slot 0",
         "T seated: 190 more in the last 10 s"},
        {"returns to the lobby", [](int) { return makeMessage(MsgLobby); }, "T lobby: 2 at the table",
         "T lobby: 190 more in the last 10 s"},
        {"winners", [](int) { return indexed(MsgGameOver, 0); }, "T game over: won by Ada (slot 0)",
         "T game over: 190 more in the last 10 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogFixture f;
        f.receive({indexed(MsgYourIndex, 1), info(2, 0, "Ada"), info(2, 1, "Bo")});
        f.after(kTableWindowMs);  // the windows of the lines above are over
        std::vector<Message> flood;
        for (int i = 0; i < 200; ++i) flood.push_back(c.frame(i));
        const Lines lines = f.receive(flood);
        ASSERT_EQ(lines.size(), kTableLinesShown);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(f.after(kTableWindowMs - 1), Lines{}) << "the window is not over yet";
        EXPECT_EQ(f.after(1), Lines{c.summary});
        EXPECT_EQ(f.after(kTableWindowMs), Lines{}) << "summed up once";
        EXPECT_EQ(f.receive({c.frame(200)}).size(), 1u) << "a new window";
    }
}

TEST(TableLog, WhatIsFoldedAtTheQuitIsSummedUpBeforeIt) {
    LogFixture f;
    f.receive({info(2, 0, "Ada"), info(2, 1, "Bo")});
    std::vector<Message> turns(25, indexed(MsgTurnStart, 0));
    f.receive(turns);
    f.after(3000);
    f.bot->exitHandler();
    EXPECT_EQ(f.take(), (Lines{"T turn: 15 more in the last 10 s", "T bot: quit"}));
}

// A hostile server sends everything that makes a log line, as fast as it
// can, for a minute: the log grows by at most 1.2 KB a second, with the 28
// bytes of a real time stamp on every line and names that double in size
// once printable.
TEST(TableLog, AFloodWritesABoundedNumberOfBytesASecond) {
    LogFixture f;
    f.take();
    const auto name = [](int i) { return std::string(19, static_cast<char>(0xC0 + i % 32)); };
    std::size_t bytes = 0;
    std::size_t lines = 0;
    const std::uint32_t seconds = 60;
    for (std::uint32_t ms = 0; ms < seconds * 1000; ms += 50) {
        std::vector<Message> frames;
        for (int i = 0; i < 40; ++i) {
            const int at = static_cast<int>(ms / 50) * 40 + i;
            frames.push_back(info(8, at % 8, name(at).c_str()));
            frames.push_back(info(at % 2 == 0 ? 7 : 8, at % 8, name(at + 1).c_str()));
            frames.push_back(indexed(MsgYourIndex, at % 8));
            frames.push_back(indexed(MsgTurnStart, at % 8));
            frames.push_back(makeMessage(at % 2 == 0 ? MsgGameStart : MsgLobby));
            frames.push_back(indexed(MsgGameOver, at % 8));
        }
        for (const std::string& line : f.receive(frames)) {
            bytes += line.size() - 1 + 28 + 1;  // "T" stands for the stamp; the newline
            ++lines;
        }
        for (const std::string& line : f.after(50)) {
            bytes += line.size() - 1 + 28 + 1;
            ++lines;
        }
    }
    std::printf("flood of %u s: %zu lines, %zu bytes, %zu bytes a second\n", seconds, lines, bytes, bytes / seconds);
    EXPECT_GT(lines, 0u);
    EXPECT_LE(bytes, 1200u * seconds);
}

}  // namespace
}  // namespace tolvane::bot
