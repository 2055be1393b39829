// The bot program: owns the connection, the clock, the 50 ms main loop, the
// signals that end it and the console.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "bot.h"
#include "console_screen.h"
#include "socket_transport.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal(int) { stopRequested = 1; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main() {
    using namespace tolvane;
    using namespace tolvane::bot;
    // The exit handler runs from the loop below once a signal asks the bot to stop.
    installSignalHandlers();
    SystemClock clock;
    SocketTransport transport;
    BotSetup setup;
    setup.delaySeed = static_cast<std::uint32_t>(std::time(nullptr));
    Bot bot(transport, clock, setup);
    ConsoleScreen screen;
    while (!stopRequested) {
        bot.tick();
        if (bot.characterChosen()) {
            if (const std::optional<std::string> text = screen.redraw(bot.engine)) {
                std::fwrite(text->data(), 1, text->size(), stdout);
                std::fflush(stdout);
            }
        }
        clock.sleepMs(50);
    }
    bot.exitHandler();
    clock.sleepMs(100);
    return 0;
}
