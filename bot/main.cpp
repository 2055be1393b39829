// The bot program: reads its command line and its files, then owns the
// connection, the clock, the main loop (which sleeps in the kernel until the
// server sends something or the bot's next timed work is due), the signals
// that end it and the console: the character's screen on a terminal, plain
// log lines otherwise.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "affect_trace_writer.h"
#include "bot.h"
#include "bot_farm.h"
#include "character_folder.h"
#include "console_screen.h"
#include "hall_messages.h"
#include "hosts_file.h"
#include "log_lines.h"
#include "program.h"
#include "socket_transport.h"
#include "table_log.h"
#include "text.h"

namespace {

using namespace tolvane;
using namespace tolvane::bot;
namespace fs = std::filesystem;

// What the command line and the files set up, or the line that says why not.
struct Prepared {
    BotSetup setup;
    std::string failure;
};

std::string where(const DataFolder& folder) {
    return "in " + folder.dir().string() + " or in the shipped data (" + folder.shipped().string() + ")";
}

// The four files every bot reads, each from the folder or else from the
// shipped data; --host stands in for hosts.cfg.
std::string loadFiles(const DataFolder& folder, const std::string& host, BotFiles& files) {
    const auto locate = [&](const char* name, fs::path& into) -> std::string {
        const std::optional<fs::path> found = folder.find(name);
        if (!found) return std::string(name) + ": not found " + where(folder);
        into = *found;
        return {};
    };
    // The emotion parameters, the pauses and the chat lines have built-in
    // defaults (no pauses, no chat): a bot without those files still plays.
    // A file that cannot be opened says why, before its content is judged.
    const auto unreadable = [](const fs::path& p) {
        const std::optional<std::string> why = unreadableReason(p);
        return why ? p.string() + ": cannot be read: " + *why : std::string();
    };
    fs::path path;
    if (locate("emoConfig.xml", path).empty()) {
        if (std::string why = unreadable(path); !why.empty()) return why;
        if (!loadEmotionConfig(files.emotion, path)) return path.string() + ": cannot be read as XML";
    }
    if (locate("delays.xml", path).empty()) {
        if (std::string why = unreadable(path); !why.empty()) return why;
        if (!files.delays.loadDelays(path)) return path.string() + ": cannot be read as XML";
    }
    if (locate("chat.xml", path).empty()) {
        if (std::string why = unreadable(path); !why.empty()) return why;
        if (!files.chat.loadChat(path)) return path.string() + ": cannot be read as a chat file";
    }
    if (!host.empty()) {
        files.hosts = {hostEntry(*parseServerAddress(host, "--host").address)};
        return {};
    }
    if (std::string missing = locate("hosts.cfg", path); !missing.empty()) return missing;
    if (std::string why = unreadable(path); !why.empty()) return why;
    const HostsList list = readHostsList(path);
    if (!list.found) return path.string() + ": cannot be read";
    for (const ServerAddress& s : list.servers) files.hosts.push_back(hostEntry(s));
    if (files.hosts.empty()) return path.string() + ": lists no server to connect to";
    return {};
}

// The entries of hosts.cfg that the bot refuses (a port out of range, no
// host), in one line, or nothing; only when --host does not stand in for it.
std::string hostsProblems(const DataFolder& folder) {
    const std::optional<fs::path> path = folder.find("hosts.cfg");
    if (!path) return {};
    return readHostsList(*path).problemsLine();
}

// Collects why each server listed could not be reached, for the one line
// that ends a bot no server answered: at start-up, or once a lost connection
// was not found again in time (each server once, with its latest failure).
// On a terminal, where the log lines are not written, it also says on
// standard error when the connection is lost and found again.
class FailedAttempts final : public BotObserver {
public:
    FailedAttempts(const SocketTransport& socket, bool terminal, std::string name)
        : socket_(socket), terminal_(terminal), name_(std::move(name)) {}
    void connectAttempted(const HostEntry& host, bool connected) override {
        if (connected) {
            if (terminal_ && lost_)
                std::fprintf(stderr, "%s: connected to %s\n", name_.c_str(), host.described().c_str());
            lost_ = collecting_ = false;
            return;
        }
        if (!collecting_) return;
        const std::string described = host.described();
        const auto known = std::find_if(failures_.begin(), failures_.end(),
                                        [&](const auto& failure) { return failure.first == described; });
        if (known != failures_.end())
            known->second = socket_.lastFailure();
        else
            failures_.emplace_back(described, socket_.lastFailure());
    }
    void connectionLost() override {
        if (terminal_) std::fprintf(stderr, "%s: server closed the connection; reconnecting\n", name_.c_str());
        failures_.clear();
        lost_ = collecting_ = true;
    }
    std::string line() const {
        std::string line;
        for (const auto& failure : failures_) line += (line.empty() ? "" : "; ") + failure.second;
        return line;
    }
    // The attempts of this search are over; later ones are the log's business.
    void stop() { collecting_ = false; }

private:
    const SocketTransport& socket_;
    bool terminal_;
    std::string name_;  // the program's, which opens each line
    std::vector<std::pair<std::string, std::string>> failures_;
    bool collecting_ = true;
    bool lost_ = false;
};

// The characters live in bots/ of the folder, since the bot rewrites them
// after every game; a folder without one gets a copy of the shipped ones.
std::string prepareCharacters(const DataFolder& folder, LogLines& lines) {
    std::error_code error;
    const fs::path own = folder.dir() / "bots";
    if (fs::is_directory(own, error)) return {};
    const fs::path shipped = folder.shipped() / "bots";
    if (!fs::is_directory(shipped, error)) return "bots/: not found " + where(folder);
    fs::copy(shipped, own, fs::copy_options::recursive, error);
    if (error) return own.string() + ": cannot copy the shipped characters there: " + error.message();
    // The shipped files may be read-only; the copies are rewritten after every game.
    for (const fs::directory_entry& entry : fs::directory_iterator(own, error))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
    lines.line("characters: copied from " + shipped.string() + " to " + own.string());
    return {};
}

// The character called `name` in bots/ (of two files holding it, the later
// in name order, as when the bot chooses for itself).
std::string findCharacter(const fs::path& bots, const std::string& name, std::optional<Character>& into) {
    if (name.size() + 1 >= static_cast<std::size_t>(kNameFieldSize))
        return "--character: \"" + name + "\" is longer than the server takes (19 bytes)";
    const CharacterFolder folder = readCharacterFolder(bots);
    const auto found = folder.byName.find(name);
    EmotionEngine probe;
    if (found != folder.byName.end() && probe.loadCharacter(found->second)) into = probe.character();
    if (found != folder.byName.end() && !into) return found->second.string() + ": cannot be loaded as a character";
    if (!into) {
        std::string line = "--character: no character named \"" + name + "\" in " + bots.string();
        // One of those may have been it.
        for (std::size_t i = 0; i < folder.passedOver.size(); ++i)
            line += (i == 0 ? "; passed over " : ", ") + folder.passedOver[i];
        return line;
    }
    return {};
}

// As many open files as the system lets this process have: a farm holds a
// socket and a character's lock file for each bot.
void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// How often the farm writes where its bots stand.
constexpr std::uint32_t kFarmReportMs = 10'000;

std::string farmLine(const BotFarm& farm) {
    const FarmCounts& c = farm.counts();
    return "farm: " + std::to_string(farm.running()) + " of " + std::to_string(farm.size()) + " bots running, " +
           std::to_string(c.connected) + " connected, " + std::to_string(c.seated) + " seated, " +
           std::to_string(c.gamesOver) + " games over, " + std::to_string(c.lostConnections) + " connections lost, " +
           std::to_string(c.refused) + " refused";
}

// --count: the bots on one loop until a signal ends them (status 0) or none
// is left (status 1, with why the last one left).
int runFarm(const CommandLine& cli, LogLines& lines, int count, BotSetup setup) {
    raiseOpenFileLimit();
    catchStopSignals();
    SystemClock clock;
    const std::string table = setup.table;
    BotFarm farm(clock, count, std::move(setup));
    std::string error;
    const int connected = farm.start(error);
    if (connected < 0) return cli.fail(error);
    if (connected == 0) return cli.fail(farm.lastEnd());
    lines.line(farmLine(farm));
    bool toldNotAHall = false;
    std::uint32_t reported = clock.nowMs();
    while (stopSignal() == 0 && farm.running() > 0) {
        farm.runOnce(static_cast<int>(kLongestWaitMs));
        if (farm.counts().notAHall && !toldNotAHall) {
            toldNotAHall = true;
            lines.line("hall: --table \"" + printableText(table) +
                       "\": the server is not a hall and has one table; the bots play there");
        }
        if (elapsedMs(reported, clock.nowMs()) >= kFarmReportMs) {
            reported = clock.nowMs();
            lines.line(farmLine(farm));
        }
    }
    lines.line(farmLine(farm));
    if (farm.running() == 0) return cli.fail("every bot has stopped; the last: " + farm.lastEnd());
    farm.stop();
    clock.sleepMs(100);
    return 0;
}

// Why `name` cannot be asked of a hall, or nothing.
std::string tableNameProblem(const std::string& name) {
    if (name.empty()) return "a table has a name of 1 to 19 bytes";
    if (name.size() + 1 > static_cast<std::size_t>(kNameFieldSize))
        return "\"" + printableText(name) + "\" is longer than a hall takes (19 bytes)";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine cli(argv[0], "Tolvane bot: an artificial player whose character's emotions bend its choices.");
    CLI::App& app = cli.app();
    std::string host;
    std::string character;
    app.add_option("--host", host,
                   "Server to play on, as HOST:PORT (a host name or IPv4 address, a port from 1 to 65535), in "
                   "place of hosts.cfg")
        ->type_name("HOST:PORT");
    app.add_option("--character", character, "Play the character of this name from bots/, in place of a free one")
        ->type_name("NAME");
    std::uint32_t reconnectMinutes = kDefaultReconnectMinutes;
    app.add_option("--reconnect-minutes", reconnectMinutes,
                   "After losing its server, try the servers again (waits of 1 s doubling to 30 s) for N minutes "
                   "(default " +
                       std::to_string(kDefaultReconnectMinutes) +
                       ", at most 43200), then exit with status 1; 0 tries for ever")
        ->type_name("N")
        ->check(CLI::Range(0u, 43'200u).description(""));
    std::string tracePath;
    app.add_option("--trace", tracePath, "Write the affect trace (JSON Lines: appraisals and emotion updates) to FILE")
        ->type_name("FILE");
    std::string table;
    app.add_option("--table", table,
                   "On a hall, sit at the table of this name; refused, the bot exits with status 1. A server of one "
                   "table plays as without it")
        ->type_name("NAME");
    int count = 1;
    app.add_option("--count", count,
                   "Run N bots in this one process on one event loop (a load test), each with a character of its "
                   "own while there are enough; they take no pauses and write no decision logs")
        ->type_name("N")
        ->check(CLI::Range(1, 20'000).description(""));
    if (const std::optional<int> status = cli.parse(argc, argv)) return *status;
    if (count > 1 && (!character.empty() || !tracePath.empty())) {
        return cli.usage(std::string(character.empty() ? "--trace" : "--character") + ": plays one bot, not --count " +
                         std::to_string(count));
    }
    if (cli.app().count("--table") > 0) {
        if (std::string problem = tableNameProblem(table); !problem.empty()) {
            return cli.usage("--table: " + problem);
        }
    }
    // A bad address is a bad option, or a bad line of the file that stands for one.
    if (!host.empty() || cli.app().count("--host") > 0) {
        if (const AddressParse parsed = parseServerAddress(host, "--host"); !parsed.address) {
            return cli.usage("--host: " + parsed.problem);
        }
    } else if (const std::string problems = hostsProblems(cli.folder()); !problems.empty()) {
        return cli.usage(problems);
    }

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    LogLines lines(terminal ? nullptr : stdout);
    lines.useJournal(isJournalStream(stdout));
    lines.line("bot: " + cli.name() + " (Tolvane) " + tolvaneVersion());
    const DataFolder folder = cli.folder();
    auto files = std::make_shared<BotFiles>();
    BotSetup setup;
    setup.folder = folder.dir();
    if (std::string failure = loadFiles(folder, host, *files); !failure.empty()) return cli.fail(failure);
    if (std::string failure = prepareCharacters(folder, lines); !failure.empty()) return cli.fail(failure);
    if (!character.empty()) {
        if (std::string failure = findCharacter(folder.dir() / "bots", character, setup.character); !failure.empty())
            return cli.fail(failure);
    }
    setup.files = files;
    setup.delaySeed = static_cast<std::uint32_t>(std::time(nullptr));
    setup.reconnectMinutes = reconnectMinutes;
    setup.table = table;
    if (count > 1) return runFarm(cli, lines, count, std::move(setup));
    std::ofstream trace;
    std::optional<bot::AffectTraceStream> traceStream;
    if (!tracePath.empty()) {
        trace.open(tracePath, std::ios::binary | std::ios::trunc);
        if (!trace) return cli.fail(tracePath + ": cannot be written");
        traceStream.emplace(trace, bot::AffectTraceStream::Format::JsonLines, true);
        setup.trace = &*traceStream;
    }

    // The exit handler runs from the loop below once a signal asks the bot to stop.
    catchStopSignals();
    SystemClock clock;
    SocketTransport socket;
    Bot bot(socket, clock, setup);
    TableLog log(lines, clock);
    bot.addObserver(log);
    FailedAttempts failed(socket, terminal, cli.name());
    bot.addObserver(failed);
    bot.tick();  // start-up: the files, then one attempt on every server listed
    failed.stop();
    if (bot.isCurrentState(bot.stateConnect)) return cli.fail("no server answered: " + failed.line());
    ConsoleScreen screen;
    // Each notice goes to standard error once each time it changes: why the
    // bot plays without a character (or waits for one), why it cannot save.
    std::string notice;
    std::string saveNotice;
    std::string waitingNotice;  // on a terminal only: the log says it otherwise
    const auto tell = [&cli](const std::string& now, std::string& told) {
        if (now == told) return;
        told = now;
        if (!told.empty()) std::fprintf(stderr, "%s: %s\n", cli.name().c_str(), told.c_str());
    };
    while (stopSignal() == 0) {
        const State* state = bot.currentState();
        const std::uint64_t frames = socket.framesReceived();
        const std::uint64_t connections = socket.connections();
        bot.tick();
        log.summarise();
        if (const std::optional<std::uint8_t> refusal = bot.hallRefusal()) {
            log.summarise(true);
            return cli.fail("--table \"" + printableText(table) + "\": " + std::string(hallRefusalText(*refusal)));
        }
        if (bot.gaveUp()) {
            tell(bot.saveNotice(), saveNotice);
            const std::string minutes =
                std::to_string(reconnectMinutes) + (reconnectMinutes == 1 ? " minute" : " minutes");
            return cli.fail("no server answered for " + minutes + " after the connection was lost: " + failed.line());
        }
        tell(bot.characterNotice(), notice);
        tell(bot.saveNotice(), saveNotice);
        if (terminal) tell(bot.waitingNotice(), waitingNotice);
        if (terminal && bot.characterChosen()) {
            if (const std::optional<std::string> text = screen.redraw(bot.emotionEngine(), clock.nowMs())) {
                std::fwrite(text->data(), 1, text->size(), stdout);
                std::fflush(stdout);
            }
        }
        // A pass that moved anything is followed by another at once;
        // otherwise the bot sleeps until the server sends something or its
        // next timed work is due (a waiting period, another connect attempt).
        const bool moved =
            bot.currentState() != state || socket.framesReceived() != frames || socket.connections() != connections;
        socket.wait(loopWaitMs(moved, bot.msUntilDue()));
    }
    bot.exitHandler();
    tell(bot.saveNotice(), saveNotice);
    clock.sleepMs(100);
    return 0;
}
