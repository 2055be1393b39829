// The hall program: reads its configuration, opens its state file and its
// listening socket, and runs every table on one epoll loop until a signal
// stops it. A pass runs when a connection has something to say, when the
// next timed work of a table is due, or right after a pass that moved
// anything; in between the loop sleeps in the kernel. Log lines are plain
// and timestamped.
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "clock.h"
#include "game_store.h"
#include "hall.h"
#include "log_lines.h"
#include "outbox_peer.h"
#include "program.h"
#include "web_server.h"

namespace {

using namespace tolvane;
namespace fs = std::filesystem;

// The longest the loop sleeps while a connection has work left that its
// socket will not wake the loop for (see Backlog).
constexpr int kBacklogWaitMs = 50;
// How often the web page's copy of the hall is taken.
constexpr std::int64_t kViewEveryMs = 1000;

// The copy of the hall the web server reads from its own threads: taken on
// the loop, handed over under a lock.
class ViewBoard {
public:
    void publish(hall::HallView view) {
        const std::lock_guard<std::mutex> lock(mutex_);
        view_ = std::move(view);
    }
    hall::HallView latest() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return view_;
    }

private:
    mutable std::mutex mutex_;
    hall::HallView view_;
};

struct Options {
    std::string config;  // empty: hall.cfg from the folder
    int port = 0;
    int webPort = -1;  // -1: the configuration's WebPort
    std::string address = "0.0.0.0";
    bool check = false;
    std::string state;  // empty: hall.db in the folder; "none": no records
};

std::int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// --check: where the configuration comes from, its problems, its templates
// and what their rules do to every game.
int check(const fs::path& file, const hall::HallConfig& config, const ConfigReport& report,
          const std::string& botProblem) {
    std::printf("configuration: %s\n", file.c_str());
    bool failed = !report.problems.empty();
    for (const std::string& p : report.problems) std::printf("problem: %s\n", p.c_str());
    if (config.botsAfterSeconds > 0 && !botProblem.empty()) {
        std::printf("problem: bots after %u seconds, but %s\n", config.botsAfterSeconds, botProblem.c_str());
        failed = true;
    }
    std::printf("port %u, at most %d tables, choosing time %u ms, bots %s\n", config.port, config.maxTables,
                config.chooseMs,
                config.botsAfterSeconds > 0 ? ("after " + std::to_string(config.botsAfterSeconds) + " s").c_str()
                                            : "only on request");
    if (config.webPort != 0)
        std::printf("web page on http://%s:%u/\n", config.webAddress.c_str(), config.webPort);
    else
        std::printf("no web page (WebPort 0)\n");
    for (const hall::TableTemplate& t : config.templates) {
        std::printf("template %s: %s\n", hall::rulesInShort(t).c_str(), t.rulesFile.c_str());
        const RulesWarnings warnings = rulesWarnings(t.config.rules);
        for (const std::string& w : warnings.noWinner) {
            std::printf("problem: %s: no one can ever win: %s\n", t.name.c_str(), w.c_str());
            failed = true;
        }
        for (const std::string& w : warnings.ceiling) std::printf("warning: %s: %s\n", t.name.c_str(), w.c_str());
    }
    return failed ? kExitFailure : 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine cli(argv[0], "Tolvane hall: many tables behind one port, found and joined from the client.");
    CLI::App& app = cli.app();
    Options o;
    app.add_option("--config", o.config, "Hall configuration (default: hall.cfg in the folder, else the shipped one)")
        ->type_name("FILE");
    app.add_option("--port", o.port, "Port to listen on (1 to 65535), in place of the configuration's Port")
        ->type_name("N")
        ->check(CLI::Validator(CLI::Range(1, 65535)).description(""));
    app.add_option("--address", o.address, "IPv4 address to listen on, such as 127.0.0.1 (default: every address)")
        ->type_name("ADDR")
        ->check(CLI::Validator(CLI::ValidIPV4).description(""));
    app.add_option("--web-port", o.webPort,
                   "Port of the web page, JSON and metrics (0: none), in place of the configuration's WebPort")
        ->type_name("N")
        ->check(CLI::Validator(CLI::Range(0, 65535)).description(""));
    app.add_flag("--check", o.check, "Read the configuration, print its problems and templates, and exit");
    app.add_option("--state", o.state,
                   "SQLite file of the finished games and the players' records (default: hall.db in the folder; "
                   "\"none\" keeps none)")
        ->type_name("FILE");
    if (const std::optional<int> status = cli.parse(argc, argv)) return *status;

    fs::path file;
    if (!o.config.empty()) {
        file = o.config;
    } else if (const std::optional<fs::path> found = cli.folder().find("hall.cfg")) {
        file = *found;
    } else {
        return cli.fail("hall.cfg: not found in " + cli.folder().dir().string() + " or in the shipped data");
    }
    hall::HallSetup setup;
    const ConfigReport report = hall::loadHallConfig(setup.config, file);
    if (!report.opened) return cli.fail(report.problems.front());
    if (o.port != 0) setup.config.port = static_cast<std::uint16_t>(o.port);
    if (o.webPort >= 0) setup.config.webPort = static_cast<std::uint16_t>(o.webPort);
    std::string botProblem;
    setup.botFiles = hall::loadBotFiles(setup.config.characters, botProblem);
    if (o.check) return check(file, setup.config, report, botProblem);
    if (!report.problems.empty()) return cli.fail(report.problems.front());

    LogLines lines(stdout);
    lines.useJournal(isJournalStream(stdout));
    std::unique_ptr<server::GameStore> store;
    if (o.state != "none") {
        try {
            store = std::make_unique<server::GameStore>(o.state.empty() ? cli.folder().dir() / "hall.db"
                                                                        : fs::path(o.state));
        } catch (const server::StoreError& e) {
            return cli.fail(e.what());
        }
    }
    setup.store = store.get();
    setup.wallClock = wallClockMs;
    setup.seed = static_cast<std::uint32_t>(wallClockMs());

    catchStopSignals();
    std::optional<Listener> listener = Listener::listenAt(o.address, setup.config.port, 128);
    if (!listener)
        return cli.fail("cannot listen on port " + std::to_string(setup.config.port) + ": " + systemReason(errno));
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) return cli.fail("cannot create the event loop: " + systemReason(errno));
    // Connections are watched edge-triggered: bytes a table leaves unread
    // (its frame budget is spent) do not wake the loop again and again; the
    // table reads them when its budget is renewed (msUntilDue) or, left in
    // the kernel by a full reader, within kBacklogWaitMs.
    const auto watch = [&](int fd, std::uint32_t how) {
        epoll_event e{};
        e.events = how;
        e.data.fd = fd;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e);
    };
    watch(listener->fd(), EPOLLIN);

    SystemClock clock;
    hall::Backlog backlog;  // outlives the hall, which holds the peers it counts
    hall::Hall hall(setup, clock);
    hall.log = [&](const std::string& what) { lines.line(what); };
    lines.line("hall: " + cli.name() + " (Tolvane) " + tolvaneVersion() + ", configuration " + file.string());
    for (const hall::TableTemplate& t : setup.config.templates) {
        const RulesWarnings warnings = rulesWarnings(t.config.rules);
        for (const std::string& w : warnings.ceiling)
            lines.line("config: " + t.rulesFile.string() + ": " + w, LogPriority::Warning);
    }
    lines.line("hall: listening on port " + std::to_string(setup.config.port) + ", " +
               std::to_string(setup.config.templates.size()) + " templates");

    ViewBoard board;
    board.publish(hall.view());
    std::int64_t viewTaken = wallClockMs();
    std::unique_ptr<hall::WebServer> web;
    if (setup.config.webPort != 0) {
        web = std::make_unique<hall::WebServer>(setup.config.webAddress, setup.config.webPort,
                                                [&board] { return board.latest(); });
        std::string error;
        if (!web->start(error)) return cli.fail("web page: " + error);
        lines.line("web: page on http://" + setup.config.webAddress + ":" + std::to_string(web->port()) + "/");
    }
    std::array<epoll_event, 256> events{};
    bool moved = true;
    while (stopSignal() == 0) {
        int waitMs = loopWaitMs(moved, hall.msUntilDue());
        if (backlog.peers > 0) waitMs = std::min(waitMs, kBacklogWaitMs);
        // Readable sockets wake the loop; a closed one leaves the set by
        // itself when its peer, the last holder of its descriptor, goes.
        const int n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), waitMs);
        bool connected = false;
        for (int k = 0; k < n; ++k) {
            if (events[static_cast<std::size_t>(k)].data.fd != listener->fd()) continue;
            while (std::optional<Connection> c = listener->accept()) {
                watch(c->fd(), EPOLLIN | EPOLLET);
                hall.connect(std::make_unique<hall::OutboxPeer>(std::move(*c), &backlog));
                connected = true;
            }
        }
        moved = hall.step() || connected;
        if (web && wallClockMs() - viewTaken >= kViewEveryMs) {
            board.publish(hall.view());
            viewTaken = wallClockMs();
        }
    }
    if (web) web->stop();
    lines.line("hall: stopped by signal " + std::to_string(stopSignal()));
    close(epoll);
    return 0;
}
