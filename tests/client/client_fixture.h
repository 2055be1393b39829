// A small game as the client sees it, for the headless client tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "client_state.h"
#include "frames.h"
#include "protocol.h"
#include "records.h"
#include "rules.h"

namespace tolvane::testing {

using namespace tolvane::client;

inline Message playerInfoMessage(int count, int index, const PlayerRecord& p) {
    return FrameBuilder(MsgPlayerInfo)
        .byte(static_cast<std::uint8_t>(count))
        .byte(static_cast<std::uint8_t>(index))
        .record(p);
}

inline std::vector<std::uint8_t> payloadOf(const Message& m) {
    return std::vector<std::uint8_t>(m.payload(), m.payload() + m.length());
}

inline std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Three players with the default rules; the own player is Ann at index 0.
class ClientFixture : public ::testing::Test {
protected:
    ClientFixture() {
        state.rules = defaultConfig().rules;
        addPlayer("Ann");
        addPlayer("Bob");
        addPlayer("Cyd");
    }

    PlayerRecord& addPlayer(const std::string& name) {
        PlayerRecord& p = state.players[state.playerCount];
        p.setName(name);
        ++state.playerCount;
        return p;
    }
    PlayerRecord& own() { return state.players[state.ownIndex]; }

    ClientState state;
};

}  // namespace tolvane::testing
