// A whole practice game played from the keyboard alone, on an Xvfb display:
// xdotool presses the keys a person would, against the client's window (the
// test build, whose driver only writes down what the window shows and
// presses nothing). Enter takes the offered practice game and the name, Tab
// reaches "Ready", Alt+U opens Build, Shift+Tab picks a building, Escape
// passes on every offer the bots make (a bot's auction, in its panel of the
// main window, is left alone: that passes too), Alt+D ends a turn, and Enter
// acknowledges the end of the game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "practice_install.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";

// True when a window with exactly this title shows.
bool shown(const std::string& title) {
    const std::string find = "xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1";
    return std::system(find.c_str()) == 0;
}

// Presses keys (xdotool key names, separated by spaces) in the window with
// this title; false when no such window shows.
bool press(const std::string& title, const std::string& keys) {
    const std::string cmd = "xdotool search --onlyvisible --name '^" + title +
                            "$' windowfocus --sync key --delay 150 " + keys + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The dialogs other players' deals open for the person: each is answered
// with Escape, which passes or declines. Another player's auction opens no
// dialog.
constexpr const char* kOfferTitles[] = {"Bail", "Conspire"};
// The main window's title, which names the own turn while it lasts.
constexpr const char* kMainWindow = "(Your turn - )?Tolvane";

class KeyboardGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& needed :
             {binDir() / "client_uitest", binDir() / "server", binDir() / "bot", fs::path(kXvfb), fs::path(kXdotool)})
            if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
        // The person plays first, so can build Walls and the Palace in the
        // first turn. Nobody is caught stealing, so nobody asks for bail.
        installQuickPractice(dir, "BustedChance 0\nBustedPerGuild 0\nBustedPerTower 0\n");
        dir.write("client/keyboard.scenario", "");
        fs::create_directories(dir.path() / "tmp");
        setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    std::string report() const { return dir.read("client/ui-report.txt"); }

    TempDir dir{"client-keyboard"};
    const fs::path client = dir.path() / "client";
};

TEST_F(KeyboardGameTest, PracticeGameIsPlayedToTheEndWithTheKeyboardAlone) {
    VirtualDisplay display(dir.path());
    ASSERT_TRUE(display.process) << "no Xvfb display could be started";
    display.use();
    ChildProcess window(dir.path() / "prefix/bin/client_uitest", client, "client");

    // No hosts.cfg: the box offers a practice game; Tab moves from "Quit"
    // to it, Enter takes it, and Enter takes the three bots offered.
    ASSERT_TRUE(waitUntil([] { return press("Connection error", "Tab Return") && shown("Play against bots"); }, 20s))
        << report();
    ASSERT_TRUE(press("Play against bots", "Return"));

    // The lobby: the name field has the focus; Enter takes the name, Tab
    // Tab passes "Change Name" and reaches "Ready", Enter presses it.
    ASSERT_TRUE(waitUntil([] { return shown("Lobby"); }, 30s)) << report();
    ASSERT_TRUE(press("Lobby", "K i m Return"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "keyboard-renamed.txt"); }, 10s)) << report();
    ASSERT_TRUE(press("Lobby", "Tab Tab Return"));

    // The game: on the own turn Alt+U opens Build, where Shift+Tab twice
    // goes back past "Cancel" to the last building that can be built
    // (Walls, then the Palace once Walls stand) and Enter builds it; Alt+D
    // ends a turn. Whatever else opens is passed with Escape.
    bool over = false;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!over && std::chrono::steady_clock::now() < deadline && window.running()) {
        if (shown("Game over")) {
            over = press("Game over", "Return");
            continue;
        }
        if (press("Build", "shift+Tab shift+Tab Return")) continue;
        bool answered = false;
        for (const char* title : kOfferTitles) answered = answered || press(title, "Escape");
        if (answered || shown("Lobby")) continue;
        press(kMainWindow, "alt+u");
        std::this_thread::sleep_for(400ms);
        if (!shown("Build") && !shown("Game over")) press(kMainWindow, "alt+d");
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(over) << report();
    // Enter in the summary is "Play again": the summary goes.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "keyboard-again.txt"); }, 20s)) << report();

    const std::string lobby = dir.read("client/keyboard-renamed.txt");
    EXPECT_NE(lobby.find("label: Your name:\n"), std::string::npos) << lobby;
    EXPECT_NE(lobby.find("label: Kim\n"), std::string::npos) << lobby;
    const std::string box = dir.read("client/keyboard-game-over.txt");
    EXPECT_NE(box.find("label: You have won the game\n"), std::string::npos) << box;
    EXPECT_NE(box.find("button: Play again (enabled)\n"), std::string::npos) << box;
    const std::string end = dir.read("client/keyboard-end.txt");
    EXPECT_NE(end.find("You built Walls\n"), std::string::npos) << end;
    EXPECT_NE(end.find("You built the Palace and won the game\n"), std::string::npos) << end;
}

}  // namespace
}  // namespace tolvane::testing
