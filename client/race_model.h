// The race to the Palace, without a toolkit: for every player a row of
// steps (the buildings Walls need, then Walls, then the Palace), each step
// filled or not, and a line saying what the player lacks. The race panel
// draws exactly this, so the state of the race is seen at a glance.
#pragma once

#include <string>
#include <vector>

#include "client_state.h"

namespace tolvane::client {

struct RaceStep {
    // The building that fills the step: for the first steps any of Guild to
    // Sweatshop (shown by its initial), then Walls, then Palace; -1 while the
    // step is open.
    int building = -1;
    // What the step asks for, shown in an open step: "" for any building
    // towards Walls, "W" for Walls, "P" for the Palace.
    std::string wanted;
    bool filled() const { return building >= 0; }
    bool operator==(const RaceStep&) const = default;
};

struct RaceRow {
    std::string name;  // the own name followed by " (you)"
    bool own = false;
    bool current = false;  // the current player during a game
    std::vector<RaceStep> steps;
    int done = 0;  // filled steps
    // "2 more buildings, then Walls", "Walls next", "Palace next", "Has the Palace".
    std::string lacks;
    bool operator==(const RaceRow&) const = default;
};

// One row per player below the count, in index order. Every row ends in
// the Walls and Palace steps, after `buildingsNeeded` steps of the rules.
std::vector<RaceRow> raceRows(const ClientState& state);

// The initial a filled step shows: "G" for a Guild, "W" for Walls.
std::string buildingInitial(int building);

}  // namespace tolvane::client
