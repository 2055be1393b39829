// The bot program's log lines, told by a bot that is handed frames: joins,
// leaves and new names told apart by the names at the table, a player moved
// into a leaver's slot being no event, and names made printable.
#include "table_log.h"

#include <gtest/gtest.h>

#include <cstdio>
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
        : file_(std::tmpfile()), lines_(file_, [] { return std::string("T"); }), log_(lines_) {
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
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, file_) != nullptr) {
            std::string line(buffer);
            read_ += line.size();
            line.pop_back();
            out.push_back(line);
        }
        return out;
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
    EXPECT_EQ(f.take(), (Lines{"T no answer from 10.0.0.1:1", "T connected to 127.0.0.1:8080"}));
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
              (Lines{"T seated at slot 1", "T join: Ada, 2 at the table", "T join: Player 2, 2 at the table",
                     "T character: Greta"}));
    f.bot->exitHandler();
    EXPECT_EQ(f.take(), Lines{"T quit"});
    ASSERT_EQ(f.net.sentOf(MsgName).size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(f.net.sentOf(MsgName)[0].payload()), "Greta");
}

}  // namespace
}  // namespace tolvane::bot
