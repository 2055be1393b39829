// The programs' command lines, as a table: what each option does, and the
// one line on standard error and the exit status of a bad option, a missing
// file or a server that cannot be reached.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "bot_table.h"
#include "net.h"
#include "program_run.h"
#include "rules.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Everything a bot reads, in a folder of its own (no shipped data is beside
// the programs of a build folder).
void botFiles(const TempDir& dir) {
    fs::copy(dataDir() / "bots", dir.path() / "bots");
    fs::copy_file(dataDir() / "chat.xml", dir.path() / "chat.xml");
    fs::copy_file(dataDir() / "emoConfig.xml", dir.path() / "emoConfig.xml");
    dir.write("delays.xml", kNoDelays);
}

struct Case {
    const char* what;
    const char* program;
    // "{dir}" stands for the run's folder, "{busy}" for a port in use, "{free}" for a port nobody listens on.
    std::vector<std::string> args;
    std::function<void(const TempDir&)> prepare;
    int status;
    // Text standard output holds.
    std::string out;
    // Text of the one line on standard error, after "<program>: "; empty
    // when standard error must stay empty.
    std::string err = {};
    bool withoutDisplay = false;
};

std::string expand(std::string arg, const TempDir& dir, std::uint16_t busy, std::uint16_t free) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", dir.path().string()},
                                     {"{busy}", std::to_string(busy)},
                                     {"{free}", std::to_string(free)}}) {
        for (std::size_t at = arg.find(key); at != std::string::npos; at = arg.find(key, at + value.size()))
            arg.replace(at, key.size(), value);
    }
    return arg;
}

TEST(ProgramOptions, EachOptionAndEachFailure) {
    auto busyListener = Listener::listenOn(0, 1, true);
    ASSERT_TRUE(busyListener);
    const std::uint16_t busy = busyListener->port();
    const std::uint16_t free = freePort();
    const auto none = [](const TempDir&) {};
    const auto config = [](std::string text) { return [text](const TempDir& d) { d.write("config.cfg", text); }; };
    const auto botHosts = [free](const TempDir& d) {
        botFiles(d);
        d.write("hosts.cfg", "127.0.0.1:" + std::to_string(free) + "\n");
    };

    const Case cases[] = {
        {"server help", "server", {"--help"}, none, 0, "--check"},
        {"server version", "server", {"--version"}, none, 0, "server (Tolvane) "},
        {"server unknown option", "server", {"--verbose"}, none, 2, "", "--verbose"},
        {"server stray argument", "server", {"8080"}, none, 2, "", "8080"},
        {"server port out of range", "server", {"--port", "70000"}, none, 2, "", "--port"},
        {"server port not a number", "server", {"--port", "many"}, none, 2, "", "--port"},
        {"server folder missing", "server", {"--dir", "{dir}/nowhere"}, none, 2, "", "nowhere"},
        {"server configuration missing",
         "server",
         {"--config", "absent.cfg"},
         none,
         1,
         "",
         "absent.cfg: cannot be read"},
        {"server log unwritable", "server", {"--log", "{dir}/no/such/folder/log"}, none, 1, "", "cannot be written"},
        {"server port in use", "server", {"--port", "{busy}"}, none, 1, "", "cannot listen on port {busy}"},
        {"check: built-in defaults without a file", "server", {"--check"}, none, 0, "\nTradeTax 10000\n"},
        {"check: the folder's file",
         "server",
         {"--check", "--dir", "{dir}"},
         config("ActionsPerTurn 4\n"),
         0,
         "\nActionsPerTurn 4\n"},
        {"check: --port over the file's Port",
         "server",
         {"--check", "--port", "9100"},
         config("Port 9001\n"),
         0,
         "\nPort 9100\n"},
        {"check: --config in place of the folder's",
         "server",
         {"--check", "--config", "other.cfg"},
         [](const TempDir& d) {
             d.write("config.cfg", "StartCards 5\n");
             d.write("other.cfg", "StartCards 6\n");
         },
         0,
         "\nStartCards 6\n"},
        {"check: a line that cannot be read",
         "server",
         {"--check"},
         config("StartCards seven\n"),
         1,
         "problem: config.cfg line 1: \"seven\" is not an integer; line skipped\n"},
        {"check: a table that can never start",
         "server",
         {"--check"},
         config("MinPlayers 9\n"),
         1,
         "problem: MinPlayers 9 is more than the 8 players who can sit"},
        {"check: rules under which no one can win fail",
         "server",
         {"--check"},
         config("BuildingsNeeded 16\n"),
         1,
         "problem: no one can ever win: MaxGuilds to MaxMills allow 15 buildings, fewer than BuildingsNeeded 16"},
        {"check: counts that may reach their ceiling only warn",
         "server",
         {"--check"},
         config("CardsPerTurn 40\n"),
         0,
         "warning: StartCards 3 and CardsPerTurn 40"},
        {"bot help", "bot", {"--help"}, none, 0, "--character"},
        {"bot version", "bot", {"--version"}, none, 0, "bot (Tolvane) "},
        {"bot unknown option", "bot", {"--verbose"}, none, 2, "", "--verbose"},
        {"bot without its files", "bot", {}, none, 1, "", "hosts.cfg: not found in ."},
        {"bot folder without hosts.cfg", "bot", {"--dir", "{dir}"}, botFiles, 1, "", "hosts.cfg: not found in {dir}"},
        {"server port 0", "server", {"--port", "0"}, none, 2, "", "--port"},
        {"server port that would wrap to 34463", "server", {"--port", "99999"}, none, 2, "", "--port"},
        {"bot host without a port",
         "bot",
         {"--host", "127.0.0.1"},
         botFiles,
         2,
         "",
         "--host: \"127.0.0.1\" is not HOST:PORT"},
        {"bot host without a name", "bot", {"--host", ":8080"}, botFiles, 2, "", "--host: \":8080\" is not HOST:PORT"},
        {"bot host port 0",
         "bot",
         {"--host", "localhost:0"},
         botFiles,
         2,
         "",
         "--host: port \"0\" is not within 1-65535"},
        {"bot host port out of range",
         "bot",
         {"--host", "localhost:99999"},
         botFiles,
         2,
         "",
         "--host: port \"99999\" is not within 1-65535"},
        {"bot: hosts.cfg with a port out of range",
         "bot",
         {},
         [free](const TempDir& d) {
             botFiles(d);
             d.write("hosts.cfg", "# servers\n127.0.0.1:" + std::to_string(free) + "\n127.0.0.1:99999\n");
         },
         2,
         "",
         "hosts.cfg line 3: port \"99999\" is not within 1-65535"},
        {"bot: --host stands in for a hosts.cfg with a bad port",
         "bot",
         {"--host", "localhost:{free}"},
         [](const TempDir& d) {
             botFiles(d);
             d.write("hosts.cfg", "127.0.0.1:0\n");
         },
         1,
         "",
         "no server answered: connection refused by localhost:{free} (--host)"},
        {"bot reconnect minutes out of range",
         "bot",
         {"--reconnect-minutes", "43201"},
         botFiles,
         2,
         "",
         "--reconnect-minutes: Value 43201 not in range 0 to 43200"},
        {"bot never connected: no reconnecting, whatever the minutes",
         "bot",
         {"--host", "127.0.0.1:{free}", "--reconnect-minutes", "0"},
         botFiles,
         1,
         "",
         "no server answered: connection refused by 127.0.0.1:{free} (--host)"},
        {"bot character unknown",
         "bot",
         {"--host", "127.0.0.1:{free}", "--character", "Nobody"},
         botFiles,
         1,
         "",
         "no character named \"Nobody\""},
        {"bot: no server answers hosts.cfg",
         "bot",
         {},
         botHosts,
         1,
         "",
         "no server answered: connection refused by 127.0.0.1:{free} (hosts.cfg line 1)"},
        {"bot: no server answers, by name or address",
         "bot",
         {},
         [free](const TempDir& d) {
             botFiles(d);
             d.write("hosts.cfg", "127.0.0.1:" + std::to_string(free) + "\n\nlocalhost\n");
         },
         1,
         "",
         "no server answered: connection refused by 127.0.0.1:{free} (hosts.cfg line 1); connection refused by "
         "localhost:{free} (hosts.cfg line 3)"},
        {"client help", "client", {"--help"}, none, 0, "--host HOST:PORT"},
        {"client version", "client", {"--version"}, none, 0, "client (Tolvane) "},
        {"client unknown option", "client", {"--verbose"}, none, 2, "", "--verbose"},
        {"client host empty", "client", {"--host", ""}, none, 2, "", "--host: \"\" is not HOST:PORT"},
        {"client host port out of range",
         "client",
         {"--host", "localhost:99999"},
         none,
         2,
         "",
         "--host: port \"99999\" is not within 1-65535"},
        {"client: hosts.cfg with a port out of range",
         "client",
         {},
         [](const TempDir& d) { d.write("hosts.cfg", "localhost:8080 localhost:65536\n"); },
         2,
         "",
         "hosts.cfg line 1: port \"65536\" is not within 1-65535"},
        {"client folder missing", "client", {"--dir", "{dir}/nowhere"}, none, 2, "", "nowhere"},
        {"client without a display", "client", {}, none, 1, "", "no display", true},
        {"bot: no server answers --host",
         "bot",
         {"--host", "127.0.0.2:{free}"},
         botHosts,
         1,
         "",
         "no server answered: connection refused by 127.0.0.2:{free} (--host)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!fs::exists(binDir() / c.program)) continue;  // the client is not built everywhere
        TempDir dir("tolvane_options");
        c.prepare(dir);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(expand(a, dir, busy, free));
        const RunResult r = runToEnd(binDir() / c.program, args, dir, 10s, c.withoutDisplay);
        ASSERT_TRUE(r.status.has_value()) << "still running: " << r.out << r.err;
        EXPECT_EQ(*r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.out.find(expand(c.out, dir, busy, free)), std::string::npos) << r.out;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
            EXPECT_EQ(r.err.rfind(std::string(c.program) + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(expand(c.err, dir, busy, free)), std::string::npos) << r.err;
            // Only the log lines written before the failure, if any.
            for (const std::string& line : linesOf(r.out)) EXPECT_TRUE(isLogLine(line)) << line;
        }
    }
}

// The options at work: the server reads its folder's configuration but listens
// on --port and logs into --log; a bot plays the character given at the
// server given, and writes its decisions into its folder.
TEST(ProgramOptions, TakeEffectWhenTheProgramsRun) {
    TempDir serverDir("tolvane_options_server");
    TempDir botDir("tolvane_options_bot");
    const std::uint16_t port = freePort();
    serverDir.write("config.cfg", "Port " + std::to_string(freePort()) + "\nMinPlayers 3\n");
    const fs::path log = serverDir.path() / "table.log";
    ChildProcess server(binDir() / "server", botDir.path(), "server",
                        {"--dir", serverDir.path().string(), "--port", std::to_string(port), "--log", log.string()});
    TestClient probe;
    ASSERT_TRUE(probe.connect(port, 10s));
    const std::optional<Message> rules = probe.receiveType(MsgRules);
    ASSERT_TRUE(rules);
    EXPECT_EQ(Rules::decode(rules->payload()).minPlayers, 3) << "the folder's configuration";
    Watcher watcher(port);
    ASSERT_TRUE(watcher.connected);
    botFiles(botDir);
    ChildProcess bot(
        binDir() / "bot", serverDir.path(), "bot",
        {"--dir", botDir.path().string(), "--host", "127.0.0.1:" + std::to_string(port), "--character", "Perpetua"});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    ASSERT_TRUE(watcher.runUntil([&] { return watcher.names().count("Perpetua") == 1; }, deadline))
        << serverDir.read("bot.out");
    EXPECT_TRUE(waitUntil([&] { return serverDir.read("table.log").find("is now Perpetua") != std::string::npos; }, 5s))
        << serverDir.read("table.log");
    EXPECT_TRUE(fs::exists(botDir.path() / "log0.txt")) << "the decision log goes to the bot's folder";
    EXPECT_EQ(botDir.read("server.out"), "") << "the log went to the file";
}

// The client on a virtual display connects where its folder's hosts.cfg says,
// and to --host instead when given.
TEST(ProgramOptions, TheClientConnectsWhereItsFolderOrItsHostOptionSays) {
    for (const fs::path& needed : {binDir() / "client", fs::path("/usr/bin/Xvfb")})
        if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
    TempDir dir("tolvane_options_client");
    VirtualDisplay display(dir.path(), "800x600x24");
    ASSERT_TRUE(display.process) << "no Xvfb display could be started";
    display.use();

    auto fromFolder = Listener::listenOn(0, 4, true);
    auto fromOption = Listener::listenOn(0, 4, true);
    ASSERT_TRUE(fromFolder && fromOption);
    dir.write("table/hosts.cfg", "127.0.0.1:" + std::to_string(fromFolder->port()) + "\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        Listener* reached;
        Listener* notReached;
    };
    const std::string table = (dir.path() / "table").string();
    const Case cases[] = {
        {"--dir", {"--dir", table}, &*fromFolder, &*fromOption},
        {"--host",
         {"--dir", table, "--host", "127.0.0.1:" + std::to_string(fromOption->port())},
         &*fromOption,
         &*fromFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProcess client(binDir() / "client", dir.path(), "client", c.args);
        std::optional<Connection> connection;
        EXPECT_TRUE(waitUntil([&] { return (connection = c.reached->accept()).has_value(); }, 15s))
            << dir.read("client.out");
        EXPECT_FALSE(c.notReached->accept().has_value());
        client.stop(SIGKILL, 5s);
    }
}

}  // namespace
}  // namespace tolvane::testing
