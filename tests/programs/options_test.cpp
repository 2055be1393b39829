// The programs' command lines, as a table: what each option does, and the
// one line on standard error and the exit status of a bad option, a missing
// file or a server that cannot be reached. Every program keeps one
// convention: 2 and "(see --help)" for a bad option, 1 for the rest, and the
// system's reason when the system said no.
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
    // Without copy_options::recursive, fs::copy creates the bots folder with only the files
    // directly in it; the copy_file calls throw if the target already exists, so botFiles runs
    // once per folder.
    fs::copy(dataDir() / "bots", dir.path() / "bots");
    fs::copy_file(dataDir() / "chat.xml", dir.path() / "chat.xml");
    fs::copy_file(dataDir() / "emoConfig.xml", dir.path() / "emoConfig.xml");
    dir.write("delays.xml", kNoDelays);
}

// One row of the table, filled positionally; rows may leave off the trailing fields that have
// defaults (err, withoutDisplay, startedAs).
struct Case {
    // Label given to SCOPED_TRACE, so a failed expectation names its row.
    const char* what;
    // File name under binDir(); a row whose program is not there is skipped, not failed.
    const char* program;
    // "{dir}" stands for the run's folder, "{busy}" for a port in use, "{free}" for a port nobody listens on.
    std::vector<std::string> args;
    // Runs on the fresh folder before the program starts; it writes or breaks the files the row is
    // about.
    std::function<void(const TempDir&)> prepare;
    // Expected exit status; 2 must match the " (see --help)" ending of standard error, and any
    // other status must not have it.
    int status;
    // Text standard output holds.
    std::string out;
    // Text of the one line on standard error, after "<program>: "; empty
    // when standard error must stay empty.
    std::string err = {};
    // Passed as the last argument of runToEnd; only the client row sets it.
    bool withoutDisplay = false;
    // Started by a link of this name, as an installed program is.
    const char* startedAs = nullptr;
};

std::string expand(std::string arg, const TempDir& dir, std::uint16_t busy, std::uint16_t free) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", dir.path().string()},
                                     {"{busy}", std::to_string(busy)},
                                     {"{free}", std::to_string(free)}}) {
        // The search resumes just past the inserted value, so text that was inserted is never
        // scanned again for the same key.
        for (std::size_t at = arg.find(key); at != std::string::npos; at = arg.find(key, at + value.size()))
            arg.replace(at, key.size(), value);
    }
    return arg;
}

// Each row starts one program in a folder of its own and checks its exit status, its output and
// its standard error. A row that hangs stops the whole test.
TEST(ProgramOptions, EachOptionAndEachFailure) {
    // Held open for the whole test, so the port read back from it stays in use and a program asked
    // to listen there must fail.
    auto busyListener = Listener::listenOn(0, 1, true);
    ASSERT_TRUE(busyListener);
    const std::uint16_t busy = busyListener->port();
    // Nothing is started on this port, so connecting to it is expected to be refused.
    const std::uint16_t free = freePort();
    // Prepare step for rows that need an empty folder.
    const auto none = [](const TempDir&) {};
    // Builds a prepare step that writes config.cfg. The text is captured by value, so the step
    // still holds it when the table is run.
    const auto config = [](std::string text) { return [text](const TempDir& d) { d.write("config.cfg", text); }; };
    // A folder where a file belongs: unreadable even to root, who reads any file.
    const auto folderAs = [](std::string name) {
        // create_directories makes the path a folder, so reading it as a file fails with "Is a
        // directory".
        return [name](const TempDir& d) { fs::create_directories(d.path() / name); };
    };
    // Writes hall.cfg and the rules.cfg it names. The default rules set one key, so the rules file
    // is never empty.
    const auto hallFiles = [](std::string hallCfg, std::string rules = "StartCards 3\n") {
        return [hallCfg, rules](const TempDir& d) {
            d.write("hall.cfg", hallCfg);
            d.write("rules.cfg", rules);
        };
    };
    // Hall configuration whose Template line points at the rules.cfg that hallFiles writes beside
    // it.
    const std::string quick = "WebPort 0\nTemplate quick rules.cfg 4 2\n";
    // Bot data plus a hosts.cfg naming only the free port, so every attempt to connect is refused.
    const auto botHosts = [free](const TempDir& d) {
        botFiles(d);
        d.write("hosts.cfg", "127.0.0.1:" + std::to_string(free) + "\n");
    };

    // Rows with status 0 and an empty err also require standard error to stay empty. Rows with a
    // non-empty err require a single prefixed line on standard error and only log lines on
    // standard output.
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
        {"server log unwritable",
         "server",
         {"--log", "{dir}/no/such/folder/log"},
         none,
         1,
         "",
         "cannot be written: No such file or directory"},
        {"server --config a folder", "server", {"--config", "{dir}"}, none, 1, "", "cannot be read: Is a directory"},
        {"server: the folder's config.cfg cannot be read",
         "server",
         {"--dir", "{dir}"},
         folderAs("config.cfg"),
         1,
         "",
         "{dir}/config.cfg: cannot be read: Is a directory"},
        {"check: the folder's config.cfg cannot be read",
         "server",
         {"--check", "--dir", "{dir}"},
         folderAs("config.cfg"),
         1,
         "",
         "{dir}/config.cfg: cannot be read: Is a directory"},
        {"check: misspelt keys, each with the nearest known one",
         "server",
         {"--check"},
         config("TradeTx 5\nMinPlayer 3\nCostGuilds 1 1 1 1\nColour 3\n"),
         1,
         "problem: ./config.cfg line 1: TradeTx: unknown key; did you mean TradeTax?\n"
         "problem: ./config.cfg line 2: MinPlayer: unknown key; did you mean MinPlayers?\n"
         "problem: ./config.cfg line 3: CostGuilds: unknown key, taken as CostGuild; did you mean CostGuild?\n"
         "problem: ./config.cfg line 4: Colour: unknown key\n"},
        {"check: --config names its own file on every line",
         "server",
         {"--check", "--config", "bad.cfg"},
         [](const TempDir& d) { d.write("bad.cfg", "StartCards seven\nMinPlayers 9\n"); },
         1,
         "configuration: bad.cfg\nproblem: bad.cfg line 1: \"seven\" is not an integer; line skipped\n"
         "problem: bad.cfg: MinPlayers 9 is more than the 8 players who can sit"},
        {"hall help", "hall", {"--help"}, none, 0, "--check"},
        {"hall version", "hall", {"--version"}, none, 0, "hall (Tolvane) "},
        {"hall unknown option", "hall", {"--verbose"}, none, 2, "", "--verbose"},
        {"hall port out of range", "hall", {"--port", "0"}, hallFiles(quick), 2, "", "--port"},
        {"hall without hall.cfg", "hall", {"--dir", "{dir}"}, none, 1, "", "hall.cfg: not found in {dir}"},
        {"hall: hall.cfg cannot be read",
         "hall",
         {"--dir", "{dir}"},
         folderAs("hall.cfg"),
         1,
         "",
         "{dir}/hall.cfg: cannot be read: Is a directory"},
        {"hall port in use",
         "hall",
         {"--port", "{busy}", "--state", "none"},
         hallFiles(quick),
         1,
         "",
         "cannot listen on port {busy}: Address already in use"},
        {"hall check: misspelt keys in the hall's file and in a rules file, each file named",
         "hall",
         {"--check"},
         hallFiles("MaxTable 3\n" + quick, "TradeTx 5\n"),
         1,
         "problem: ./hall.cfg line 1: MaxTable: unknown key; did you mean MaxTables?\n"
         "problem: ./rules.cfg line 1: TradeTx: unknown key; did you mean TradeTax?\n"},
        {"hall: a rules file that cannot be read",
         "hall",
         {"--check"},
         [](const TempDir& d) {
             d.write("hall.cfg", "WebPort 0\nTemplate quick rules 4 2\n");
             fs::create_directories(d.path() / "rules");
         },
         1,
         "problem: ./hall.cfg line 2: ./rules: cannot be read: Is a directory\n"},
        {"sim version", "sim", {"--version"}, none, 0, "sim (Tolvane) "},
        {"sim unknown option", "sim", {"--verbose"}, none, 2, "", "--verbose"},
        {"sim games not a number", "sim", {"--games", "many"}, none, 2, "", "--games"},
        {"sim bots out of range", "sim", {"--bots", "9"}, none, 2, "", "--bots"},
        {"sim data folder missing", "sim", {"--data", "{dir}/nowhere"}, none, 2, "", "nowhere"},
        {"sim shard beyond its count", "sim", {"--shard", "5/2"}, none, 2, "", "--shard takes i/n"},
        {"sim merge of nothing", "sim", {"merge"}, none, 2, "", "files"},
        {"server port in use",
         "server",
         {"--port", "{busy}"},
         none,
         1,
         "",
         "cannot listen on port {busy}: Address already in use"},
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
             // Both files exist, and the expected StartCards 6 shows that --config replaces the
             // folder's config.cfg rather than adding to it.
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
         "problem: ./config.cfg line 1: \"seven\" is not an integer; line skipped\n"},
        {"check: a table that can never start",
         "server",
         {"--check"},
         config("MinPlayers 9\n"),
         1,
         "problem: ./config.cfg: MinPlayers 9 is more than the 8 players who can sit"},
        {"check: rules under which no one can win fail",
         "server",
         {"--check"},
         config("BuildingsNeeded 16\n"),
         1,
         "problem: ./config.cfg: no one can ever win: MaxGuilds to MaxMills allow 15 buildings, fewer than "
         "BuildingsNeeded "
         "16"},
        {"check: counts that may reach their ceiling only warn",
         "server",
         {"--check"},
         config("CardsPerTurn 40\n"),
         0,
         "warning: ./config.cfg: StartCards 3 and CardsPerTurn 40"},
        {"bot help", "bot", {"--help"}, none, 0, "--character"},
        {"bot version", "bot", {"--version"}, none, 0, "bot (Tolvane) "},
        {"bot unknown option", "bot", {"--verbose"}, none, 2, "", "--verbose"},
        {"bot without its files", "bot", {}, none, 1, "", "hosts.cfg: not found in ."},
        {"bot: hosts.cfg cannot be read",
         "bot",
         {"--dir", "{dir}"},
         [](const TempDir& d) {
             // The bot data comes first, so the only missing piece is a readable hosts.cfg.
             botFiles(d);
             fs::create_directories(d.path() / "hosts.cfg");
         },
         1,
         "",
         "{dir}/hosts.cfg: cannot be read: Is a directory"},
        {"bot: emoConfig.xml cannot be read",
         "bot",
         {"--dir", "{dir}", "--host", "127.0.0.1:{free}"},
         [](const TempDir& d) {
             botFiles(d);
             // botFiles already placed a regular file here; create_directories would throw on an
             // existing non-folder, so the file is removed first.
             fs::remove(d.path() / "emoConfig.xml");
             fs::create_directories(d.path() / "emoConfig.xml");
         },
         1,
         "",
         "{dir}/emoConfig.xml: cannot be read: Is a directory"},
        {"bot: a character file that is no XML is named with the character missing",
         "bot",
         {"--host", "127.0.0.1:{free}", "--character", "Nobody"},
         [](const TempDir& d) {
             botFiles(d);
             // The start tag is never closed, so the file does not parse. The expected message
             // lists it as passed over and still names the character as missing.
             d.write("bots/nobody.xml", "<character name=\"Nobody\"");
         },
         1,
         "",
         "no character named \"Nobody\" in ./bots; passed over ./bots/nobody.xml: is not XML"},
        {"bot under its installed name",
         "bot",
         {"--count", "2", "--character", "Ilse"},
         botFiles,
         2,
         "",
         "--character: plays one bot, not --count 2",
         false,
         "tolvane-bot"},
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
             // The port 0 in hosts.cfg is not reported, because --host replaces the file. The run
             // gets as far as a refused connection and exits with 1 instead of 2.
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
        // ASSERT failures inside the loop return from the whole test, so skipping here is what
        // lets missing programs pass.
        if (!fs::exists(binDir() / c.program)) continue;  // the client is not built everywhere
        // A new TempDir per row keeps one row's files out of the next row's run.
        TempDir dir("tolvane_options");
        c.prepare(dir);
        std::vector<std::string> args;
        // Only arguments and expected texts are expanded; the prepare steps get the real folder
        // directly.
        for (const std::string& a : c.args) args.push_back(expand(a, dir, busy, free));
        fs::path program = binDir() / c.program;
        // Starts the program through a symlink in a bin folder of its own; the expected "<name>: "
        // prefix then comes from the link's name, not the built file's.
        if (c.startedAs != nullptr) {
            fs::create_directories(dir.path() / "bin");
            fs::create_symlink(program, dir.path() / "bin" / c.startedAs);
            program = dir.path() / "bin" / c.startedAs;
        }
        const std::string name = c.startedAs != nullptr ? c.startedAs : c.program;
        // Given 10 seconds; an empty status means the program was still running when the time ran
        // out.
        const RunResult r = runToEnd(program, args, dir, 10s, c.withoutDisplay);
        // An ASSERT here returns from the test, so the rows after a hang are not run.
        ASSERT_TRUE(r.status.has_value()) << "still running: " << r.out << r.err;
        EXPECT_EQ(*r.status, c.status) << r.out << r.err;
        // A substring check; rows with an empty expected output always pass it, because find("")
        // returns 0.
        EXPECT_NE(r.out.find(expand(c.out, dir, busy, free)), std::string::npos) << r.out;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            // Exactly one line on standard error, whatever the failure.
            EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
            // rfind with position 0 tests only the start: the line must begin with the program's
            // name and ": ".
            EXPECT_EQ(r.err.rfind(name + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(expand(c.err, dir, busy, free)), std::string::npos) << r.err;
            // A bad option points to --help; nothing else does.
            EXPECT_EQ(r.err.ends_with(" (see --help)\n"), c.status == 2) << r.err;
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
    // The port given by --port; config.cfg names a second free port, so a connection on this one
    // shows the option overrides the file.
    const std::uint16_t port = freePort();
    serverDir.write("config.cfg", "Port " + std::to_string(freePort()) + "\nMinPlayers 3\n");
    const fs::path log = serverDir.path() / "table.log";
    // The folder given second is the one whose server.out the last check reads. It must stay
    // empty, since --log sends the log to table.log.
    ChildProcess server(binDir() / "server", botDir.path(), "server",
                        {"--dir", serverDir.path().string(), "--port", std::to_string(port), "--log", log.string()});
    TestClient probe;
    // Connecting on the --port value, within 10 seconds, is the first proof that the option took
    // effect.
    ASSERT_TRUE(probe.connect(port, 10s));
    const std::optional<Message> rules = probe.receiveType(MsgRules);
    ASSERT_TRUE(rules);
    // MinPlayers 3 comes only from the folder's config.cfg, so this shows --dir was read.
    EXPECT_EQ(Rules::decode(rules->payload()).minPlayers, 3) << "the folder's configuration";
    Watcher watcher(port);
    ASSERT_TRUE(watcher.connected);
    // The bot's files are copied before it starts; its --dir points here and nowhere else.
    botFiles(botDir);
    ChildProcess bot(
        binDir() / "bot", serverDir.path(), "bot",
        {"--dir", botDir.path().string(), "--host", "127.0.0.1:" + std::to_string(port), "--character", "Perpetua"});
    // One deadline, taken before waiting, bounds the whole wait for the bot to join.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Exactly one watched name "Perpetua" shows the bot joined the server given by --host as the
    // character given by --character.
    ASSERT_TRUE(watcher.runUntil([&] { return watcher.names().count("Perpetua") == 1; }, deadline))
        << serverDir.read("bot.out");
    // Reads table.log, not standard output, to show --log took effect; the check is polled for up
    // to 5 seconds.
    EXPECT_TRUE(waitUntil([&] { return serverDir.read("table.log").find("is now Perpetua") != std::string::npos; }, 5s))
        << serverDir.read("table.log");
    // log0.txt in the bot's folder shows that --dir decides where its decision log is written.
    EXPECT_TRUE(fs::exists(botDir.path() / "log0.txt")) << "the decision log goes to the bot's folder";
    EXPECT_EQ(botDir.read("server.out"), "") << "the log went to the file";
}

// The client on a virtual display connects where its folder's hosts.cfg says,
// and to --host instead when given.
TEST(ProgramOptions, TheClientConnectsWhereItsFolderOrItsHostOptionSays) {
    // The client and the Xvfb program must both exist; otherwise the test is skipped, not failed.
    for (const fs::path& needed : {binDir() / "client", fs::path("/usr/bin/Xvfb")})
        if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
    TempDir dir("tolvane_options_client");
    // The display gets its own folder, and the screen is 800x600 at 24 bits.
    VirtualDisplay display(dir.path(), "800x600x24");
    ASSERT_TRUE(display.process) << "no Xvfb display could be started";
    display.use();

    // Two separate listeners, so the one the client reaches tells which address it took.
    auto fromFolder = Listener::listenOn(0, 4, true);
    auto fromOption = Listener::listenOn(0, 4, true);
    ASSERT_TRUE(fromFolder && fromOption);
    // Only the folder's listener is named in hosts.cfg; the other port is reachable only through
    // --host.
    dir.write("table/hosts.cfg", "127.0.0.1:" + std::to_string(fromFolder->port()) + "\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        Listener* reached;
        Listener* notReached;
    };
    const std::string table = (dir.path() / "table").string();
    // With --dir alone, the folder's hosts.cfg decides; adding --host moves the client to the
    // other listener.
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
        // The accepted connection is assigned inside the predicate and kept in `connection` until
        // the client is killed.
        EXPECT_TRUE(waitUntil([&] { return (connection = c.reached->accept()).has_value(); }, 15s))
            << dir.read("client.out");
        // Checked once, after the expected connection arrived, so the client must not have
        // connected to both listeners.
        EXPECT_FALSE(c.notReached->accept().has_value());
        // SIGKILL stops the client in each case before the next one starts, so the second case's
        // connection cannot come from the first client.
        client.stop(SIGKILL, 5s);
    }
}

}  // namespace
}  // namespace tolvane::testing
