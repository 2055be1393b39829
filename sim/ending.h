// How a game at a table ended, as the table and the results of a study name it.
#pragma once

namespace tolvane::sim {

enum class Ending {
    Palace,       // the winner built a Palace
    PlayersLeft,  // fewer than two players were left; the winner is one who stayed
    Stalled,      // no game ended within the step limit, or nothing could move any more
};

}  // namespace tolvane::sim
