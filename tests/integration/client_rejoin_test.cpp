// The client's real window on an Xvfb display, at a table of the real server
// and one real bot, loses its connection in the middle of a game: the server
// is killed and started again on its state file, or the server's side of the
// window's connection is destroyed while the server runs on. The window
// counts down, takes its seat back with the token it kept, and plays its next
// turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "bot_table.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// The local port of `pid`'s established TCP connection to the loopback
// `remotePort`, read from /proc: the socket inodes among its open files,
// matched in the kernel's table of connections.
std::optional<std::uint16_t> localPortTo(pid_t pid, std::uint16_t remotePort) {
    std::set<std::string> inodes;
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (!error && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        const std::size_t colon = local.find(':');
        if (state != "01" || !inodes.count(inode) || colon == std::string::npos || remote.size() < 4) continue;
        if (std::stoul(remote.substr(remote.size() - 4), nullptr, 16) == remotePort)
            return static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16));
    }
    return std::nullopt;
}

// Alice's window joins first, renames, gets ready and plays the first turn;
// the bot joins after it. The seats are held 20 s; nobody can finish a game.
class ClientRejoinTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& needed :
             {binDir() / "client_uitest", binDir() / "server", binDir() / "bot", fs::path(kXvfb)})
            if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
        port = freePort();
        ASSERT_NE(port, 0);
        prepareShortGameFolder(dir, port, 2);
        dir.write("config.cfg", calmGameConfig(port) + "RejoinSeconds 20\n");
        dir.write("client/hosts.cfg", "127.0.0.1:" + std::to_string(port) + "\n");
        dir.write("client/rejoin.scenario", "");
        display = std::make_unique<VirtualDisplay>(dir.path());
        ASSERT_TRUE(display->process) << "no Xvfb display could be started";
        display->use();

        server = startServer("server");
        ASSERT_TRUE(waitUntil([&] { return serverLog().find("listening") != std::string::npos; }, 10s)) << serverLog();
        window = std::make_unique<ChildProcess>(binDir() / "client_uitest", client, "client");
        ASSERT_TRUE(waitUntil([&] { return reached("renamed"); }, 30s)) << report();
        bot = std::make_unique<ChildProcess>(binDir() / "bot", dir.path(), "bot");
        // The window has ended its first turn, the bot its own, and the
        // window's second turn has begun: the connection is cut in it.
        ASSERT_TRUE(waitUntil([&] { return reached("first turn") && occurrences(serverLog(), "turn: ") >= 3; }, 40s))
            << report() << serverLog() << dir.read("bot.out");
        ASSERT_EQ(serverLog().find("turn: Alice (slot 0)"), serverLog().find("turn: ")) << serverLog();
    }

    std::unique_ptr<ChildProcess> startServer(const std::string& name) {
        return std::make_unique<ChildProcess>(binDir() / "server", dir.path(), name,
                                              std::vector<std::string>{"--state", stateFile.string()});
    }
    std::string serverLog() const { return dir.read(serverName + ".out"); }
    std::string report() const { return readFile(client / "ui-report.txt"); }
    bool reached(const std::string& stage) const {
        return report().find("stage: " + stage + "\n") != std::string::npos;
    }

    // After the cut: the countdown, the seat back with the kept token, and
    // the next own turn played and ended at the server.
    void expectPlaysOn() {
        // The window gives up on a stage after 20 s and says so.
        waitUntil([&] { return reached("turn ended") || report().find("timed out: ") != std::string::npos; }, 60s);
        ASSERT_TRUE(reached("turn ended")) << report() << serverLog() << dir.read("bot.out");
        const std::string box = readFile(client / "reconnect-box.txt");
        EXPECT_TRUE(std::regex_search(box, std::regex("label: Reconnecting( in [0-9]+ s)?\\.\\.\\.\n"))) << box;
        EXPECT_NE(box.find("button: Reconnect now (enabled)\n"), std::string::npos) << box;
        EXPECT_NE(box.find("button: Leave (enabled)\n"), std::string::npos) << box;

        // The log of the game before the cut is kept; the turn is the own one.
        const std::string back = readFile(client / "back.txt");
        const std::size_t backAt = back.find("You are back in the game\n");
        EXPECT_NE(backAt, std::string::npos) << back;
        EXPECT_LT(back.find("Your turn!\n"), backAt) << back;
        EXPECT_TRUE(std::regex_search(back, std::regex("label: Your turn: [12] actions? left\n"))) << back;
        EXPECT_NE(back.find("label: Alice (you)\n"), std::string::npos) << back;
        EXPECT_NE(back.find("button: Done (enabled)\n"), std::string::npos) << back;
        const std::string ended = readFile(client / "ended.txt");
        EXPECT_NE(ended.find("button: Done (disabled)\n"), std::string::npos) << ended;

        // The server gave the seat back and the game went on past the
        // window's turn, which its "Done" ended, not a clock.
        const std::string log = serverLog();
        const std::size_t rejoined = log.find("rejoin: Alice (slot 0) is back\n");
        ASSERT_NE(rejoined, std::string::npos) << log;
        EXPECT_TRUE(std::regex_search(log.substr(rejoined), std::regex("turn: [^\n]+ \\(slot 1\\), "))) << log;
        EXPECT_EQ(log.find("clock: Alice"), std::string::npos) << log;
        EXPECT_EQ(log.find("leave: Alice"), std::string::npos) << log;
        EXPECT_TRUE(window->running());
    }

    TempDir dir{"client-rejoin"};
    const fs::path client = dir.path() / "client";
    const fs::path stateFile = dir.path() / "table.db";
    std::uint16_t port = 0;
    std::string serverName = "server";
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<ChildProcess> window;
    std::unique_ptr<ChildProcess> bot;
};

TEST_F(ClientRejoinTest, AfterTheServerIsKilledAndStartedAgainOnItsStateFile) {
    ASSERT_TRUE(server->stop(SIGKILL, 5s).has_value());
    serverName = "server-again";
    server = startServer(serverName);
    expectPlaysOn();
    const std::string log = serverLog();
    EXPECT_TRUE(std::regex_search(log, std::regex("game resumed: from the state file, 2 players: Alice, [^\n]+\n")))
        << log;
    // The bot came back to its seat too.
    EXPECT_EQ(occurrences(log, " is back\n"), 2) << log << dir.read("bot.out");
}

TEST_F(ClientRejoinTest, AfterTheServersSideOfItsConnectionIsDestroyed) {
    if (!fs::exists("/usr/bin/ss") && !fs::exists("/bin/ss")) GTEST_SKIP() << "ss (iproute2) is missing";
    const std::optional<std::uint16_t> windowPort = localPortTo(window->pid(), port);
    ASSERT_TRUE(windowPort.has_value()) << "the window holds no connection to the server";
    // The kernel ends the server's socket: the server reads an error, the
    // window a reset. It takes root and a kernel that destroys sockets.
    const std::string destroy = "ss -K -t state established src 127.0.0.1:" + std::to_string(port) +
                                " dst 127.0.0.1:" + std::to_string(*windowPort) + " >/dev/null 2>&1";
    std::system(destroy.c_str());
    if (localPortTo(window->pid(), port) == windowPort && !waitUntil([&] { return reached("reconnecting"); }, 2s))
        GTEST_SKIP() << "this system does not let ss destroy a socket";
    expectPlaysOn();
    const std::string log = serverLog();
    EXPECT_NE(log.find("held: Alice (slot 0) lost its connection; the seat is held 20 s\n"), std::string::npos) << log;
    EXPECT_EQ(occurrences(log, " is back\n"), 1) << log;
    EXPECT_TRUE(server->running());
}

}  // namespace
}  // namespace tolvane::testing
