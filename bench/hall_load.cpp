// The hall under load: one real hall process over loopback, driven by a farm
// of four bots per table in this process (the bot program's --count farm:
// one event loop over all their sockets). Farm bots take no human-like
// pauses, so every table plays as fast as the hall answers: the hall's loop
// never rests, and the time from a bot's request to the hall's answer is
// what a pass over every table costs.
//
// For each size of the sweep a fresh hall starts in a temporary folder; the
// bots connect and ask for no table, so the hall seats them four to a table
// (the template has 4 seats and needs 4 players). Once every bot is seated
// the requests are timed for --seconds; then the hall's memory (VmRSS from
// /proc) and CPU time are read, and the hall is stopped. One line per size,
// the latency file of each size (LatencyRecord's format) and a summary in
// --out, and at the end the most tables whose p99 stayed within --bound-ms.
//
//   build/bin/hall_load --tables 100,250,500,1000 --seconds 20 --ramp-seconds 30
//   build/bin/hall_load --tables 3 --short-games --until-every-game --out DIR   (the test's run)
//
// Exit status 1 when a size could not be run whole: the hall did not start,
// not every bot was seated, or (with --until-every-game) some bot never saw
// a game end.
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bot_farm.h"
#include "clock.h"
#include "hall_table.h"
#include "test_support.h"

namespace {

using namespace tolvane;
using namespace tolvane::testing;
namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

struct Options {
    std::string tables = "100,250,500,1000";
    double seconds = 20;
    double settleSeconds = 180;
    double rampSeconds = 0;
    double boundMs = 50;
    fs::path hall;
    fs::path data = TOLVANE_DATA_DIR;
    fs::path out = ".";
    bool shortGames = false;
    bool untilEveryGame = false;
    bool noRecords = false;
};

struct Run {
    int tables = 0;
    int bots = 0;
    int seated = 0;
    int sawAGameEnd = 0;
    int gamesOver = 0;  // as the bots saw them: four per game of four
    double measuredSeconds = 0;
    std::size_t samples = 0;
    double p50Ms = 0, p90Ms = 0, p99Ms = 0, maxMs = 0;
    long idleRssKiB = 0, loadedRssKiB = 0;
    double hallCpu = 0;  // the hall's CPU time over the measured time: 1.0 is one core
    double farmCpu = 0;
    double hallWaitedForCpu = 0;  // the hall's time runnable but not running, over the measured time
    int lostConnections = 0;
    bool complete = false;
};

std::vector<int> sizesOf(const std::string& list) {
    std::vector<int> sizes;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) sizes.push_back(std::stoi(item));
    return sizes;
}

// VmRSS of a process in KiB, or -1.
long rssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// User and system CPU seconds of a process so far (fields 14 and 15 of its
// stat line, after the name in parentheses), or -1.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::stringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k)
        if (k >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Seconds a process has waited runnable for a CPU (the second field of
// /proc/PID/schedstat, in nanoseconds), or -1: on a busy machine the time
// a request waits for the hall to be scheduled at all.
double runQueueSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double running = 0, waiting = -1e9;
    in >> running >> waiting;
    return in ? waiting / 1e9 : -1;
}

double ownCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Short games: every building free, two of them win.
std::string shortRules() {
    std::string cfg = "BuildingsNeeded 2\n";
    for (const char* key :
         {"CostGuild", "CostMarket", "CostManufacture", "CostTower", "CostMill", "CostWalls", "CostPalace"})
        cfg += std::string(key) + " 0 0 0 0\n";
    return cfg;
}

// A folder with the hall's configuration and the bots' characters.
void prepare(const TempDir& dir, const Options& o, int tables, std::uint16_t port) {
    fs::copy(o.data / "bots", dir.path() / "bots");
    for (const char* name : {"emoConfig.xml", "chat.xml"}) fs::copy_file(o.data / name, dir.path() / name);
    if (o.shortGames)
        dir.write("config.cfg", shortRules());
    else
        fs::copy_file(o.data / "config.cfg", dir.path() / "config.cfg");
    dir.write("hall.cfg", "Port " + std::to_string(port) + "\nMaxTables " + std::to_string(tables) +
                              "\nChooseMs 100\nBotsAfterSeconds 0\nWebPort 0\nCharacters .\n"
                              "Template load config.cfg 4 4\n");
}

std::string runLine(const Run& r) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "%5d tables %5d bots: %5d seated, %6zu requests in %.1f s, p50 %.2f ms p90 %.2f ms p99 %.2f ms "
                  "max %.1f ms; %d games ended; hall CPU %.0f%% (waited for a CPU %.0f%%), farm CPU %.0f%%; hall RSS "
                  "%.1f MiB idle, %.1f MiB "
                  "loaded, %.1f KiB per table",
                  r.tables, r.bots, r.seated, r.samples, r.measuredSeconds, r.p50Ms, r.p90Ms, r.p99Ms, r.maxMs,
                  r.gamesOver / 4, r.hallCpu * 100, r.hallWaitedForCpu * 100, r.farmCpu * 100, r.idleRssKiB / 1024.0,
                  r.loadedRssKiB / 1024.0,
                  r.tables > 0 ? static_cast<double>(r.loadedRssKiB - r.idleRssKiB) / r.tables : 0.0);
    return line;
}

Run runSize(const Options& o, int tables) {
    Run r;
    r.tables = tables;
    r.bots = 4 * tables;
    TempDir dir("tolvane_hall_load");
    const std::uint16_t port = freePort();
    prepare(dir, o, tables, port);
    ChildProcess hall(o.hall, dir.path(), "hall",
                      {"--config", "hall.cfg", "--state", o.noRecords ? "none" : "hall.db"});
    if (!waitUntil([&] { return dir.read("hall.out").find("listening") != std::string::npos; },
                   std::chrono::seconds(20))) {
        std::fprintf(stderr, "hall_load: the hall did not start: %s\n", dir.read("hall.out").c_str());
        return r;
    }
    r.idleRssKiB = rssKiB(hall.pid());

    std::string problem;
    std::shared_ptr<bot::BotFiles> files = hall::loadBotFiles(dir.path(), problem);
    if (!files) {
        std::fprintf(stderr, "hall_load: %s\n", problem.c_str());
        return r;
    }
    files->hosts = {bot::HostEntry{"127.0.0.1", port, true, "the hall"}};
    bot::BotSetup setup;
    setup.folder = dir.path();
    setup.files = files;
    setup.delaySeed = 1;
    SystemClock clock;
    bot::BotFarm farm(clock, r.bots, std::move(setup));
    using Steady = std::chrono::steady_clock;
    // The tables' four bots arrive together, table after table over the ramp.
    const auto step = std::chrono::duration_cast<Steady::duration>(Seconds(o.rampSeconds / tables));
    Steady::time_point nextTable = Steady::now();
    std::string error;
    while (farm.waiting() > 0) {
        if (Steady::now() >= nextTable) {
            if (farm.startSome(4, error) < 0) {
                std::fprintf(stderr, "hall_load: %s\n", error.c_str());
                return r;
            }
            nextTable += step;
            continue;
        }
        farm.runOnce(
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(nextTable - Steady::now()).count()));
    }
    const auto runUntil = [&](const std::function<bool()>& done, Steady::time_point deadline) {
        while (!done() && farm.running() > 0 && Steady::now() < deadline) farm.runOnce(50);
        return done();
    };
    const bool seated =
        runUntil([&] { return farm.counts().seated == r.bots; },
                 Steady::now() + std::chrono::duration_cast<Steady::duration>(Seconds(o.settleSeconds)));
    r.seated = farm.counts().seated;
    if (!seated) {
        std::fprintf(stderr, "hall_load: %d of %d bots seated in %.0f s (%s)\n", r.seated, r.bots, o.settleSeconds,
                     farm.lastEnd().c_str());
    } else {
        farm.clearLatency();
        const int gamesBefore = farm.counts().gamesOver;
        const double hallCpuBefore = cpuSeconds(hall.pid());
        const double hallWaitBefore = runQueueSeconds(hall.pid());
        const double farmCpuBefore = ownCpuSeconds();
        const Steady::time_point from = Steady::now();
        const auto deadline = from + std::chrono::duration_cast<Steady::duration>(Seconds(o.seconds));
        bool done = true;
        if (o.untilEveryGame)
            done = runUntil([&] { return farm.counts().sawAGameEnd == r.bots; }, deadline);
        else
            runUntil([] { return false; }, deadline);
        r.measuredSeconds = Seconds(Steady::now() - from).count();
        r.hallCpu = (cpuSeconds(hall.pid()) - hallCpuBefore) / r.measuredSeconds;
        r.farmCpu = (ownCpuSeconds() - farmCpuBefore) / r.measuredSeconds;
        r.hallWaitedForCpu = (runQueueSeconds(hall.pid()) - hallWaitBefore) / r.measuredSeconds;
        r.loadedRssKiB = rssKiB(hall.pid());
        r.gamesOver = farm.counts().gamesOver - gamesBefore;
        r.sawAGameEnd = farm.counts().sawAGameEnd;
        r.lostConnections = farm.counts().lostConnections;
        const bot::LatencyRecord& latency = farm.latency();
        r.samples = latency.size();
        r.p50Ms = latency.quantile(0.5) / 1000.0;
        r.p90Ms = latency.quantile(0.9) / 1000.0;
        r.p99Ms = latency.quantile(0.99) / 1000.0;
        r.maxMs = latency.quantile(1.0) / 1000.0;
        const fs::path file = o.out / ("latency_" + std::to_string(tables) + ".txt");
        if (!latency.write(file)) std::fprintf(stderr, "hall_load: %s: cannot be written\n", file.c_str());
        if (!done)
            std::fprintf(stderr, "hall_load: %d of %d bots saw a game end in %.0f s\n", r.sawAGameEnd, r.bots,
                         o.seconds);
        r.complete = done && r.lostConnections == 0;
        if (r.lostConnections > 0) std::fprintf(stderr, "hall_load: %d connections lost\n", r.lostConnections);
    }
    farm.stop();
    for (int k = 0; k < 5; ++k) farm.runOnce(20);
    hall.stop(SIGTERM, std::chrono::seconds(20));
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("The hall under load: one hall process, four farm bots per table, requests timed.");
    Options o;
    app.add_option("--tables", o.tables,
                   "Sizes to run, in tables of four bots, comma-separated (default " + o.tables + ")");
    app.add_option("--seconds", o.seconds, "Seconds to time requests at each size, once every bot is seated");
    app.add_option("--settle-seconds", o.settleSeconds, "Most seconds to wait for every bot to be seated");
    app.add_option("--ramp-seconds", o.rampSeconds,
                   "Seconds over which the tables arrive one after another (default 0: all at once; tables that "
                   "start together keep their timed work in step)");
    app.add_option("--bound-ms", o.boundMs, "The p99 a size must keep to count as held (default 50)");
    app.add_option("--hall", o.hall, "The hall program (default: hall beside this one)");
    app.add_option("--data", o.data, "The shipped data: bots/, emoConfig.xml, chat.xml, config.cfg");
    app.add_option("--out", o.out, "Folder for latency_<tables>.txt and summary.txt (default: here)");
    app.add_flag("--short-games", o.shortGames, "Rules under which a game ends in a few turns");
    app.add_flag("--until-every-game", o.untilEveryGame,
                 "Time requests until every bot has seen a game end (at most --seconds), then stop");
    app.add_flag("--no-records", o.noRecords, "Run the hall without its state file (--state none)");
    CLI11_PARSE(app, argc, argv);
    if (o.hall.empty()) o.hall = fs::canonical("/proc/self/exe").parent_path() / "hall";
    const std::vector<int> sizes = sizesOf(o.tables);
    if (sizes.empty()) {
        std::fprintf(stderr, "hall_load: --tables names no size\n");
        return 2;
    }
    // A socket per bot here and per connection in the hall (which inherits the limit).
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::ofstream summary(o.out / "summary.txt", std::ios::trunc);
    summary << "tables bots seated saw_a_game_end games requests seconds p50_ms p90_ms p99_ms max_ms hall_cpu "
               "farm_cpu idle_rss_kib loaded_rss_kib complete hall_cpu_wait\n";
    int held = 0;
    bool allComplete = true;
    for (const int tables : sizes) {
        const Run r = runSize(o, tables);
        std::printf("%s\n", runLine(r).c_str());
        std::fflush(stdout);
        summary << r.tables << ' ' << r.bots << ' ' << r.seated << ' ' << r.sawAGameEnd << ' ' << r.gamesOver / 4 << ' '
                << r.samples << ' ' << r.measuredSeconds << ' ' << r.p50Ms << ' ' << r.p90Ms << ' ' << r.p99Ms << ' '
                << r.maxMs << ' ' << r.hallCpu << ' ' << r.farmCpu << ' ' << r.idleRssKiB << ' ' << r.loadedRssKiB
                << ' ' << (r.complete ? 1 : 0) << ' ' << r.hallWaitedForCpu << '\n';
        summary.flush();
        allComplete = allComplete && r.complete;
        if (r.complete && r.p99Ms <= o.boundMs && tables > held) held = tables;
    }
    std::printf("most tables with p99 within %.0f ms: %d\n", o.boundMs, held);
    return allComplete ? 0 : 1;
}
