// The server program's work per frame, screens and log lines included: whole
// games of four bots on the shipped data, played in memory as the sim program
// plays them, with the server watched as its program watches it. After every
// pass of the loop the status screen is painted when due, and every log line
// is written, both into /dev/null. Run under callgrind by
// bench/server_frame_instructions, which counts the instructions of the
// server's passes and of afterPass, and divides them by the frames handled.
//
// Usage: bench_server_frames [GAMES] [MODE], MODE one of
//   terminal      the screen, no log (the program on a terminal)
//   service       the log, no screen (output to a file or a service log)
//   terminal+log  both (on a terminal with --log); the default
//   every-pass    the screen after every pass that marked the server dirty,
//                 no log: the program before StatusConsole
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "server_log.h"
#include "status_console.h"
#include "study.h"

using namespace tolvane;
using namespace tolvane::server;
using namespace tolvane::sim;

namespace {

// Hears the frames handled in a game (each is either carried out or refused)
// and passes every event on to the log, when there is one.
class FrameCounter final : public ServerObserver {
public:
    explicit FrameCounter(ServerLog* log) : log_(log) {}
    void requestRefused(int player, std::uint8_t msgType, Refusal why) override {
        ++frames;
        if (log_) log_->requestRefused(player, msgType, why);
    }
    void messageCarriedOut(int player, const Message& m) override {
        ++frames;
        if (log_) log_->messageCarriedOut(player, m);
    }
    void turnStarted(int player) override {
        if (log_) log_->turnStarted(player);
    }
    void playerJoined(int player) override {
        if (log_) log_->playerJoined(player);
    }
    void playerRenamed(int player, std::string_view name) override {
        if (log_) log_->playerRenamed(player, name);
    }
    void playerLeaving(int player) override {
        if (log_) log_->playerLeaving(player);
    }
    void lobbyOpened() override {
        if (log_) log_->lobbyOpened();
    }
    void gameStarted() override {
        if (log_) log_->gameStarted();
    }
    void gameOver(int winner) override {
        if (log_) log_->gameOver(winner);
    }
    std::uint64_t frames = 0;

private:
    ServerLog* log_;
};

enum class Mode { Terminal, Service, TerminalAndLog, EveryPass };

struct Screens {
    StatusConsole console;
    Mode mode = Mode::TerminalAndLog;
    std::uint64_t painted = 0;
};

// What the program does after each pass; kept out of line so that callgrind
// can count it by name.
[[gnu::noinline]] void afterPass(Screens& screens, Server& server, std::FILE* terminal) {
    std::optional<std::string> text;
    if (screens.mode == Mode::Service) return;
    if (screens.mode == Mode::EveryPass) {
        if (server.dirty()) text = statusScreen(server);
        server.clearDirty();
    } else {
        text = screens.console.repaint(server);
    }
    if (!text) return;
    ++screens.painted;
    std::fwrite(kClearTerminal.data(), 1, kClearTerminal.size(), terminal);
    std::fwrite(text->data(), 1, text->size(), terminal);
}

}  // namespace

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::string modeName = argc > 2 ? argv[2] : "terminal+log";
    Mode mode;
    if (modeName == "terminal")
        mode = Mode::Terminal;
    else if (modeName == "service")
        mode = Mode::Service;
    else if (modeName == "terminal+log")
        mode = Mode::TerminalAndLog;
    else if (modeName == "every-pass")
        mode = Mode::EveryPass;
    else {
        std::fprintf(stderr, "bench_server_frames: unknown mode \"%s\"\n", modeName.c_str());
        return 2;
    }
    const bool logged = mode == Mode::Service || mode == Mode::TerminalAndLog;
    const char* data = std::getenv("TOLVANE_DATA");
    StudyOptions options;
    options.data = data ? data : TOLVANE_DATA_DIR;
    options.bots = 4;
    const Study study = loadStudy(options);
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::uint64_t frames = 0, painted = 0;
    for (int g = 0; g < games; ++g) {
        LogLines lines(sink);
        std::unique_ptr<ServerLog> log;
        std::unique_ptr<FrameCounter> counter;
        Screens screens;
        screens.mode = mode;
        playStudyGame(study, static_cast<std::uint64_t>(g), nullptr, [&](Table& table) {
            if (logged) log = std::make_unique<ServerLog>(table.server(), lines);
            counter = std::make_unique<FrameCounter>(log.get());
            table.server().setObserver(counter.get());
            table.afterStep = [&screens, &table, sink](const Table&) { afterPass(screens, table.server(), sink); };
        });
        frames += counter->frames;
        painted += screens.painted;
    }
    std::fclose(sink);
    std::printf("games %d\nmode %s\nframes %llu\nscreens %llu\n", games, modeName.c_str(),
                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(painted));
    return 0;
}
