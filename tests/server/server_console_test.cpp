// What the server program shows its operators: the log lines of a game, with
// names made printable, and the status screen, painted only when what it
// shows changed and at most every StatusConsole::kRepaintMs.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "server_harness.h"
#include "server_log.h"
#include "status_console.h"

namespace tolvane::testing {

using namespace tolvane::server;
namespace {

// Log lines collected in memory, each stamped "T".
class CollectedLog {
public:
    CollectedLog() : file_(std::tmpfile()), lines_(file_, [] { return std::string("T"); }) {}
    ~CollectedLog() { std::fclose(file_); }
    LogLines& lines() { return lines_; }
    // The lines written since the last call.
    std::vector<std::string> take() {
        std::fflush(file_);
        std::vector<std::string> out;
        std::fseek(file_, static_cast<long>(read_), SEEK_SET);
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, file_) != nullptr) {
            std::string line(buffer);
            read_ += line.size();
            if (!line.empty() && line.back() == '\n') line.pop_back();
            out.push_back(line);
        }
        return out;
    }

private:
    std::FILE* file_;
    LogLines lines_;
    std::size_t read_ = 0;
};

using Lines = std::vector<std::string>;

TEST(ServerLog, WritesALineForEveryJoinNameRefusalTurnWinAndLeave) {
    ServerHarness h(freeConfig());
    CollectedLog collected;
    ServerLog log(h.server, collected.lines());
    h.server.setObserver(&log);

    h.join();
    h.join();
    EXPECT_EQ(collected.take(),
              (Lines{"T join: Player 1 (slot 0), 1 at the table", "T join: Player 2 (slot 1), 2 at the table"}));

    h.player(0).send(MsgName, {'A', 'd', 'a', 0});
    h.player(1).send(MsgName, {'E', 0x1b, 0});
    h.pass();
    EXPECT_EQ(collected.take(), (Lines{"T name: Player 1 (slot 0) is now Ada",
                                       "T refused: MsgName from Player 2 (slot 1): NameHasControlCharacters"}));

    h.player(0).send(MsgReady, {1});
    h.player(1).send(MsgReady, {1});
    h.passes(2);  // the readies arrive, then the lobby starts the game
    EXPECT_EQ(collected.take(), (Lines{"T game start: 2 players: Ada, Player 2", "T turn: Ada (slot 0), 20 actions"}));

    // A name set behind the server's back still reaches the log printable.
    h.record(1).setName("E\x1b[2J");
    h.player(1).send(MsgBuild, {Guild});
    h.pass();
    EXPECT_EQ(collected.take(), (Lines{"T refused: MsgBuild from E?[2J (slot 1): NotYourTurn"}));
    for (std::uint8_t b : {std::uint8_t{Guild}, std::uint8_t{Harbor}, std::uint8_t{Manufacture}, std::uint8_t{Walls},
                           std::uint8_t{Palace}})
        h.player(0).send(MsgBuild, {b});
    h.pass();
    EXPECT_EQ(collected.take(), (Lines{"T game over: won by Ada (slot 0)"}));

    h.player(1).wire().vanished = true;
    h.pass();
    EXPECT_EQ(collected.take(), (Lines{"T leave: E?[2J (slot 1), 1 at the table", "T lobby: open, 1 at the table"}));
}

TEST(ServerLog, RequestNamesFollowTheMessagesPlayersSend) {
    struct Case {
        std::uint8_t type;
        const char* name;
    };
    for (const Case& c : {Case{MsgEndTurn, "MsgEndTurn"}, Case{MsgBuyResources, "MsgBuyResources"},
                          Case{MsgConspiracyPledge, "MsgConspiracyPledge"}, Case{MsgGameOver, "message 17"}})
        EXPECT_EQ(requestName(c.type), c.name);
}

TEST(StatusConsole, PaintsWhatChangedAtMostOnceASecond) {
    ServerHarness h(freeConfig());
    StatusConsole console;
    // Each step: what happens, then whether a paint is due and what it shows.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool painted;
        const char* shows;
    };
    const auto later = [&] { h.clock.advance(StatusConsole::kRepaintMs); };
    TestPlayer* first = nullptr;
    TestPlayer* second = nullptr;
    const Step steps[] = {
        {"the first call paints", [] {}, true, "Awaiting connection"},
        {"nothing changed", later, false, nullptr},
        {"a player joins", [&] { first = &h.join(); }, true, "Player 1  Ready: no"},
        {"a message that changes nothing shown",
         [&] {
             first->send(MsgReady, {0});
             h.pass();
             later();
         },
         false, nullptr},
        {"the player is ready",
         [&] {
             first->send(MsgReady, {1});
             h.pass();
             later();
         },
         true, "Player 1  Ready: yes"},
        {"a change too soon after the last paint",
         [&] {
             first->send(MsgName, {'A', 'd', 'a', 0});
             h.pass();
         },
         false, nullptr},
        {"is painted once the time has come", later, true, "Ada  Ready: yes"},
        {"a second player joins and the game starts",
         [&] {
             second = &h.join();
             second->send(MsgReady, {1});
             h.passes(2);
             later();
         },
         true, "\nTurn of Ada, 20 actions left\n"},
        {"a building shows in the table",
         [&] {
             first->send(MsgBuild, {Guild});
             h.pass();
             later();
         },
         true, "bld 1 0 0 0 0 0 0\n"},
        {"the first leaves and the second moves into its slot",
         [&] {
             first->wire().vanished = true;
             h.pass();
             later();
         },
         true, "Player 2  Ready: no\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const std::optional<std::string> text = console.repaint(h.server);
        ASSERT_EQ(text.has_value(), step.painted);
        if (!text) continue;
        EXPECT_EQ(*text, h.server.statusScreen()) << "the lines kept are those of the records now";
        EXPECT_NE(text->find(step.shows), std::string::npos) << *text;
    }
}

}  // namespace
}  // namespace tolvane::testing
