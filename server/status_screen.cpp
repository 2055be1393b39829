// The console status screen: one line per player with its ready flag, and
// below it what an operator wants to see during a game.
#include <cstdio>
#include <string>

#include "server.h"
#include "text.h"

namespace tolvane::server {

std::string Server::statusScreen() const {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const PlayerRecord& p = slots[static_cast<std::size_t>(i)].record;
        out += printableText(p.nameView()) + "  Ready: " + (p.ready ? "yes" : "no") + "\n";
    }
    if (count < 1) out += "Awaiting connection";

    char line[160];
    std::string notes;
    if (started && !listening) {
        std::snprintf(line, sizeof line, "Not listening: port %u could not be opened\n", static_cast<unsigned>(port));
        notes += line;
    }
    for (const std::string& problem : configProblems) notes += problem + "\n";
    if (!notes.empty()) out += (count < 1 ? "\n\n" : "\n") + notes;
    if (inGame() && count > 0) {
        const PlayerSlot& c = slots[static_cast<std::size_t>(current)];
        std::snprintf(line, sizeof line, "\nTurn of %s, %d actions left\n", printableText(c.record.nameView()).c_str(),
                      c.actionsLeft);
        out += line;
        for (int i = 0; i < count; ++i) {
            const PlayerRecord& p = slots[static_cast<std::size_t>(i)].record;
            std::snprintf(line, sizeof line, "%d %-19s%s cash %3d  res %3d %3d %3d %3d  bld %d %d %d %d %d %d %d\n", i,
                          printableText(p.nameView()).c_str(), p.jailed ? " (jailed)" : "         ", p.cash, p.res[0],
                          p.res[1], p.res[2], p.res[3], p.bld[0], p.bld[1], p.bld[2], p.bld[3], p.bld[4], p.bld[5],
                          p.bld[6]);
            out += line;
        }
    } else if (onResultScreen() && count > 0) {
        out +=
            "\nGame over, won by " + printableText(slots[static_cast<std::size_t>(current)].record.nameView()) + "\n";
    }
    return out;
}

}  // namespace tolvane::server
