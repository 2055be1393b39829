// The server program: reads its command line, then runs the main loop until
// a signal stops it, sleeping in the kernel between passes until a player
// sends something or the next timed work is due. On a terminal it paints the status screen whenever what
// it shows changed; otherwise (or into the file of --log) it writes plain,
// timestamped log lines.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "clock.h"
#include "game_recorder.h"
#include "game_store.h"
#include "log_lines.h"
#include "program.h"
#include "random.h"
#include "server.h"
#include "server_log.h"
#include "socket_host.h"
#include "status_console.h"

namespace {

// One pass of the table every 100 ms while anything moves.
constexpr std::uint32_t kPassMs = 100;

using namespace tolvane;
using namespace tolvane::server;
namespace fs = std::filesystem;

struct Options {
    std::string config;  // empty: config.cfg from the folder
    int port = 0;        // 0: the file's
    bool check = false;
    std::string log;  // empty: standard output, unless it is a terminal
    // The state file: the game in progress and the finished games. Empty:
    // tolvane.db in the folder; "none": no state file at all.
    std::string state;
    // The IPv4 address to listen on; empty: every address.
    std::string address;
};

std::int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Settings the server runs with but would not run well with; the reader's
// own problems (lines it skipped) come first.
// Each names the file it is about ("bad.cfg: MinPlayers 12 ...").
std::vector<std::string> problemsOf(const GameConfig& config, const ConfigReport& report, const std::string& file) {
    std::vector<std::string> problems = report.problems;
    const std::string in = file.empty() ? std::string() : file + ": ";
    const int fewest = config.rules.minPlayers == 0 ? 1 : config.rules.minPlayers;
    const int most = std::min<int>(config.rules.maxPlayers, kMaxPlayers);
    if (fewest > most)
        problems.push_back(in + "MinPlayers " + std::to_string(fewest) + " is more than the " + std::to_string(most) +
                           " players who can sit (MaxPlayers, at most " + std::to_string(kMaxPlayers) +
                           "): no game can start");
    if (config.port == 0) problems.push_back(in + "Port 0: the system would choose a port that no player knows");
    return problems;
}

std::string fileOf(const ConfigOrigin& origin) { return origin.file ? origin.file->string() : std::string(); }

// What --check would call a problem or a warning, for the log at start.
std::vector<std::string> startProblems(const ConfigOrigin& origin) {
    GameConfig config = defaultConfig();
    const ConfigReport report = readConfig(origin, config);
    std::vector<std::string> problems = problemsOf(config, report, fileOf(origin));
    const std::string in = origin.file ? origin.file->string() + ": " : std::string();
    const RulesWarnings warnings = rulesWarnings(config.rules);
    for (const std::string& w : warnings.noWinner) problems.push_back(in + "no one can ever win: " + w);
    for (const std::string& w : warnings.ceiling) problems.push_back(in + w);
    return problems;
}

// --check: where the configuration comes from, its problems, what the rules
// do to every game, the rules in effect. Rules under which no one can ever
// win fail the check like a problem; counts that may reach their ceiling only
// warn, since such games still end.
int check(const ConfigOrigin& origin) {
    GameConfig config = defaultConfig();
    const ConfigReport report = readConfig(origin, config);
    if (origin.file)
        std::printf("configuration: %s\n", origin.file->c_str());
    else
        std::printf("configuration: none found (no config.cfg in the folder or the shipped data): built-in defaults\n");
    const std::string file = fileOf(origin);
    const std::vector<std::string> problems = problemsOf(config, report, file);
    for (const std::string& problem : problems) std::printf("problem: %s\n", problem.c_str());
    const std::string in = file.empty() ? std::string() : file + ": ";
    const RulesWarnings warnings = rulesWarnings(config.rules);
    for (const std::string& w : warnings.noWinner)
        std::printf("problem: %sno one can ever win: %s\n", in.c_str(), w.c_str());
    for (const std::string& w : warnings.ceiling) std::printf("warning: %s%s\n", in.c_str(), w.c_str());
    std::printf("rules in effect:\n%s", configText(config).c_str());
    return problems.empty() && warnings.noWinner.empty() ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine cli(argv[0], "Tolvane game server: seats two to eight players and runs their games.");
    CLI::App& app = cli.app();
    Options o;
    app.add_option("--config", o.config, "Configuration file (default: config.cfg in the folder, else the shipped one)")
        ->type_name("FILE");
    app.add_option("--port", o.port, "Port to listen on (1 to 65535), in place of the configuration's Port")
        ->type_name("N")
        ->check(CLI::Validator(CLI::Range(1, 65535)).description(""));
    app.add_option("--address", o.address, "IPv4 address to listen on, such as 127.0.0.1 (default: every address)")
        ->type_name("ADDR")
        ->check(CLI::Validator(CLI::ValidIPV4).description(""));
    app.add_flag("--check", o.check, "Read the configuration, print its problems and the rules in effect, and exit");
    app.add_option("--state", o.state,
                   "State file kept in SQLite: the game in progress, resumed after a restart, and the finished "
                   "games (default: tolvane.db in the folder; \"none\" keeps none)")
        ->type_name("FILE");
    app.add_option("--log", o.log, "Append the log lines to FILE (default: standard output, when not a terminal)")
        ->type_name("FILE");
    if (const std::optional<int> status = cli.parse(argc, argv)) return *status;

    ConfigOrigin origin;
    origin.file = o.config.empty() ? cli.folder().find("config.cfg") : std::optional<fs::path>(o.config);
    // A file that is there but cannot be read stops the server: it would
    // otherwise run on the defaults.
    if (origin.file) {
        if (const std::optional<std::string> why = unreadableReason(*origin.file))
            return cli.fail(origin.file->string() + ": cannot be read: " + *why);
    }
    if (o.port != 0) origin.port = static_cast<std::uint16_t>(o.port);
    if (!o.address.empty()) origin.address = o.address;
    if (o.check) return check(origin);

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    std::FILE* logFile = nullptr;
    if (!o.log.empty()) {
        logFile = std::fopen(o.log.c_str(), "a");
        if (logFile == nullptr) return cli.fail(o.log + ": cannot be written: " + systemReason(errno));
    }
    LogLines lines(logFile != nullptr ? logFile : (terminal ? nullptr : stdout));
    lines.useJournal(logFile == nullptr && isJournalStream(stdout));

    // The state file is opened before anything listens: one that cannot be
    // used stops the server at once, before a player could sit down.
    std::unique_ptr<GameStore> store;
    std::optional<SavedGame> saved;
    if (o.state != "none") {
        const fs::path file = o.state.empty() ? cli.folder().dir() / "tolvane.db" : fs::path(o.state);
        try {
            store = std::make_unique<GameStore>(file);
            saved = store->loadCheckpoint();
        } catch (const StoreError& e) {
            return cli.fail(e.what());
        }
    }

    catchStopSignals();
    Mt19937 generator;
    seedFromSystem(generator);
    SystemClock systemClock;
    // The lobby's pause per pass is a real one: a newcomer is greeted 100 ms
    // after it connects, as it always was.
    SocketHost host(origin);
    Server server(host, systemClock, generator);
    ServerLog log(server, lines);
    ObserverFanOut observers;
    if (lines.enabled()) observers.add(&log);
    std::unique_ptr<GameRecorder> recorder;
    if (store) {
        recorder = std::make_unique<GameRecorder>(server, *store, wallClockMs, [&](const std::string& what) {
            lines.line("state file: " + what);
            if (!lines.enabled()) std::fprintf(stderr, "%s\n", what.c_str());
        });
        observers.add(recorder.get());
    }
    server.setObserver(&observers);
    StatusConsole console;

    log.starting(cli.name() + " (Tolvane) " + tolvaneVersion(),
                 origin.file ? origin.file->string() : "none (built-in defaults)");
    server.start();
    server.tick();  // start-up: the configuration and the listening socket
    log.started(startProblems(origin), host.listenError());
    if (!server.listening)
        return cli.fail("cannot listen on port " + std::to_string(server.port) + ": " +
                        systemReason(host.listenError()));
    if (saved) {
        // The game the server was playing when it stopped goes on; its seats
        // wait for their players.
        recorder->resumeFrom(saved->progress);
        if (!server.restore(saved->checkpoint)) {
            lines.line("state file: its checkpoint holds no game that can go on; it is cleared");
            recorder->stopping();  // outside a game: clears it
        }
    }
    while (stopSignal() == 0) {
        if (terminal) {
            if (const std::optional<std::string> text = console.repaint(server)) {
                std::fwrite(kClearTerminal.data(), 1, kClearTerminal.size(), stdout);
                std::fwrite(text->data(), 1, text->size(), stdout);
                std::fflush(stdout);
            }
        }
        // While anything moves, passes come every 100 ms, the pace players
        // and the client have always seen (a bot's answer, a turn passed);
        // otherwise the loop sleeps until input or the next due moment.
        const std::uint64_t events = host.events();
        const State* top = server.top();
        const int count = server.count;
        const std::size_t queued = server.queue.size();
        server.tick();
        server.removeDeadPlayers();
        if (recorder) recorder->afterPass();
        log.summariseRefusals();
        const bool moved =
            host.events() != events || server.top() != top || server.count != count || server.queue.size() != queued;
        if (moved)
            systemClock.sleepMs(kPassMs);
        else
            host.wait(server, loopWaitMs(false, sooner(server.msUntilDue(), server.msUntilFramesAllowed())));
    }
    if (recorder) recorder->stopping();
    log.summariseRefusals(true);
    log.stopped(stopSignal(), server.inGame() && recorder != nullptr);
    if (logFile != nullptr) std::fclose(logFile);
    return 0;
}
