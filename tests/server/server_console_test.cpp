// What the server program shows its operators: the log lines of a game, with
// names made printable, and the status screen, painted only when what it
// shows changed and at most every StatusConsole::kRepaintMs.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "server_harness.h"
#include "server_log.h"
#include "status_console.h"
#include "status_screen.h"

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

// A player who repeats a refused request gets three lines a window, then one
// that says how many more there were; other refusals are not held back.
TEST(ServerLog, RepeatedRefusalsAreSummedUp) {
    ServerHarness h(freeConfig("FramesPerSecond 0\n"));
    CollectedLog collected;
    ServerLog log(h.server, collected.lines());
    h.server.setObserver(&log);
    h.join();
    h.join();
    collected.take();
    for (int k = 0; k < 1000; ++k) h.player(1).send(99);
    h.player(0).send(98);
    h.pass();
    const Lines first = collected.take();
    const Lines shown(3, "T refused: message 99 from Player 2 (slot 1): UnexpectedMessage");
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "T refused: message 98 from Player 1 (slot 0): UnexpectedMessage");
    EXPECT_EQ(Lines(first.begin() + 1, first.end()), shown);
    h.clock.advance(kRefusalWindowMs);
    log.summariseRefusals();
    EXPECT_EQ(collected.take(),
              (Lines{"T refused: 997 more message 99 from Player 2 (slot 1) in the last 10 s: UnexpectedMessage"}));
    // A new window shows the first lines again.
    h.player(1).send(99);
    h.pass();
    EXPECT_EQ(collected.take(), (Lines{"T refused: message 99 from Player 2 (slot 1): UnexpectedMessage"}));
    h.server.setObserver(nullptr);
}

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

// A player whose last action ended its turn often sends its end of turn as
// well, and it arrives once the turn has passed: refused as ever, but not a
// line. A second one, or one from a player whose turn it never was, is.
TEST(ServerLog, AnEndOfTurnJustAfterTheTurnPassedIsRoutine) {
    ServerHarness h(freeConfig());
    CollectedLog collected;
    ServerLog log(h.server, collected.lines());
    ObserverFanOut observers;
    observers.add(&h.refusals);
    observers.add(&log);
    h.server.setObserver(&observers);
    h.startGame(3);
    const int first = h.server.current;
    const int third = (first + 2) % 3;  // after the one whose turn it is now
    h.endTurn();
    collected.take();
    h.takeRefusals();

    h.player(first).send(MsgEndTurn);
    h.pass();
    EXPECT_EQ(h.takeRefusal(), Refusal::NotYourTurn) << "still refused";
    EXPECT_EQ(collected.take(), Lines{});
    h.player(first).send(MsgEndTurn);
    h.player(third).send(MsgEndTurn);
    h.pass();
    EXPECT_EQ(h.takeRefusals(), (std::vector<Refusal>{Refusal::NotYourTurn, Refusal::NotYourTurn}));
    const std::string name[3] = {"Player 1", "Player 2", "Player 3"};
    const auto refusal = [&](int p) {
        return "T refused: MsgEndTurn from " + name[p] + " (slot " + std::to_string(p) + "): NotYourTurn";
    };
    Lines expected{refusal(first), refusal(third)};
    if (third < first) std::swap(expected[0], expected[1]);  // the seats are read in slot order
    EXPECT_EQ(collected.take(), expected);

    // Once the next turn began, a late end of turn of the one before is no longer routine.
    h.endTurn();
    collected.take();
    h.player(first).send(MsgEndTurn);
    h.pass();
    EXPECT_EQ(collected.take(), Lines{refusal(first)});
    h.server.setObserver(nullptr);
}

// A game no one won is abandoned, and the log says so: when too few players
// stay, and when the server stops with no state file to keep it in.
TEST(ServerLog, AGameNoOneWonIsAbandoned) {
    ServerHarness h(freeConfig());
    CollectedLog collected;
    ServerLog log(h.server, collected.lines());
    h.server.setObserver(&log);
    h.startGame(2);
    collected.take();
    log.stopped(15, true);
    EXPECT_EQ(collected.take(),
              (Lines{"T game kept: in the state file, it goes on after a restart", "T server: stopped by signal 15"}));
    log.stopped(15, false);
    EXPECT_EQ(collected.take(), (Lines{"T game abandoned: the server stopped", "T server: stopped by signal 15"}));
    h.server.setObserver(nullptr);
}

// A watcher's start and end are one line each; its refused requests and
// one refused beyond the limit are logged as any player's are, by place.
TEST(ServerLog, WatchersComeAndGoInOneLineEach) {
    ServerHarness h(freeConfig("Watchers 1\n"));
    h.startGame(2);
    CollectedLog collected;
    ServerLog log(h.server, collected.lines());
    h.server.setObserver(&log);
    TestPlayer& watcher = h.connect();
    TestPlayer& late = h.connect();
    h.pass();
    collected.take();
    watcher.send(MsgWatch);
    late.send(MsgWatch);
    h.pass();
    EXPECT_EQ(collected.take(), (Lines{"T watch: number 1 in the queue watches the game, 1 watching",
                                       "T refused: MsgWatch from number 2 in the queue: WatchersFull"}));
    for (int k = 0; k < 5; ++k) watcher.send(MsgBuild, {Guild});
    h.pass();
    EXPECT_EQ(collected.take(), Lines(3, "T refused: MsgBuild from number 1 in the queue: WatcherCannotAct"));
    watcher.wire().vanished = true;
    late.send(MsgQuit);
    h.pass();
    EXPECT_EQ(collected.take(),
              (Lines{"T watch: number 1 in the queue lost its connection; it no longer watches, 0 watching",
                     "T queue: number 2 in the queue quit; it leaves"}));
    h.clock.advance(kRefusalWindowMs);
    log.summariseRefusals();
    EXPECT_EQ(collected.take(),
              (Lines{"T refused: 2 more MsgBuild from number 1 in the queue in the last 10 s: WatcherCannotAct"}));
    h.server.setObserver(nullptr);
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
    ServerHarness h(freeConfig("RejoinSeconds 0\n"));  // a player who leaves is removed at once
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
        EXPECT_EQ(*text, statusScreen(h.server)) << "the lines kept are those of the records now";
        EXPECT_NE(text->find(step.shows), std::string::npos) << *text;
    }
}

// Ada and Bo in a game of free buildings, and a console that painted it.
struct ConsoleGame {
    ConsoleGame() : ada(h.join()), bo(h.join()) {
        ada.send(MsgName, {'A', 'd', 'a', 0});
        bo.send(MsgName, {'B', 'o', 0});
        ada.send(MsgReady, {1});
        bo.send(MsgReady, {1});
        h.passes(2);
        EXPECT_TRUE(h.server.inGame());
        EXPECT_TRUE(console.repaint(h.server).has_value());
    }
    // The current player builds up to the Palace at once; the winner's name.
    std::string win() {
        const int winner = h.server.current;
        for (std::uint8_t b : {std::uint8_t{Guild}, std::uint8_t{Harbor}, std::uint8_t{Manufacture},
                               std::uint8_t{Walls}, std::uint8_t{Palace}})
            h.player(winner).send(MsgBuild, {b});
        h.pass();
        EXPECT_TRUE(h.server.onResultScreen());
        return std::string(h.record(winner).nameView());
    }

    ServerHarness h{freeConfig()};
    StatusConsole console;
    TestPlayer& ada;
    TestPlayer& bo;
};

// Games that end and give way to the next within one repaint interval: each
// winner is on the next paint, which then stands for a whole interval.
TEST(StatusConsole, ShowsTheResultOfEveryGameForAWholeInterval) {
    ConsoleGame g;
    ServerHarness& h = g.h;
    // Each pass of the harness takes 100 ms: both games below end within 600.
    std::uint32_t paintedAt = h.clock.nowMs();
    const auto advanceTo = [&](std::uint32_t sincePaint) {
        h.clock.advance(sincePaint - (h.clock.nowMs() - paintedAt));
    };
    // A game is won at once; both acknowledge the result and the next starts.
    const auto playOneGame = [&] {
        const std::string winner = g.win();
        EXPECT_FALSE(g.console.repaint(h.server).has_value()) << "too soon after the last paint";
        g.ada.send(MsgReady, {1});
        g.bo.send(MsgReady, {1});
        h.passes(2);
        EXPECT_TRUE(h.server.inGame());
        EXPECT_FALSE(g.console.repaint(h.server).has_value()) << "still too soon";
        return winner;
    };
    const std::string first = playOneGame();
    const std::string second = playOneGame();

    advanceTo(StatusConsole::kRepaintMs);
    const std::optional<std::string> text = g.console.repaint(h.server);
    ASSERT_TRUE(text.has_value());
    const std::size_t firstAt = text->find("\nGame over, won by " + first + "\n");
    const std::size_t secondAt = text->find("\nGame over, won by " + second + "\n", firstAt + 1);
    EXPECT_NE(firstAt, std::string::npos) << *text;
    EXPECT_NE(secondAt, std::string::npos) << "both results, in the order the games ended\n" << *text;
    EXPECT_NE(text->find("\nTurn of "), std::string::npos) << "and the game under way";

    // The next turns change the table, but the results stand a whole interval.
    paintedAt = h.clock.nowMs();
    h.endTurn();
    advanceTo(StatusConsole::kRepaintMs - 1);
    EXPECT_FALSE(g.console.repaint(h.server).has_value());
    h.clock.advance(1);
    const std::optional<std::string> next = g.console.repaint(h.server);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->find("Game over"), std::string::npos) << "shown once, then gone: " << *next;
    EXPECT_EQ(*next, statusScreen(h.server));
}

// A result screen that lasts until the next paint is shown by the screen
// itself, once.
TEST(StatusConsole, AResultStillOnScreenIsShownOnce) {
    ConsoleGame g;
    const std::string winner = g.win();
    EXPECT_FALSE(g.console.repaint(g.h.server).has_value());
    g.h.clock.advance(StatusConsole::kRepaintMs);
    const std::optional<std::string> text = g.console.repaint(g.h.server);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, statusScreen(g.h.server));
    const std::size_t at = text->find("Game over, won by " + winner + "\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text->find("Game over", at + 1), std::string::npos) << *text;
    g.h.clock.advance(StatusConsole::kRepaintMs);
    EXPECT_FALSE(g.console.repaint(g.h.server).has_value()) << "nothing changed since";
}

}  // namespace
}  // namespace tolvane::testing
