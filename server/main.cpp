// The server program: seeds the generator, then runs the main loop forever,
// printing the status screen whenever something changed.
#include <iostream>

#include "clock.h"
#include "random.h"
#include "server.h"
#include "socket_host.h"

int main() {
    using namespace tolvane;
    using namespace tolvane::server;
    Mt19937 generator;
    seedFromSystem(generator);
    SystemClock clock;
    SocketHost host;
    Server server(host, clock, generator);
    server.start();
    for (;;) {
        if (server.dirty()) {
            // Clear the screen and home the cursor.
            std::cout << "\x1b[2J\x1b[H" << server.statusScreen() << std::flush;
            server.clearDirty();
        }
        server.tick();
        clock.sleepMs(100);
        server.removeDeadPlayers();
    }
}
