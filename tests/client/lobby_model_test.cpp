/*
 * Checks LobbyModel, the lobby table of kMaxPlayers rows, against the fixture's players: Ann, the
 * own player at index 0, then Bob and Cyd. A model is built from the current ClientState and then
 * follows player-info messages through handleMessage, which returns true only for the message that
 * closes the lobby. The static helpers changeName, nameProblem and ready build the client's
 * requests from a name or from the state, without touching a model.
 */
#include "lobby_model.h"

#include <optional>
#include <string>

#include "client_fixture.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

class LobbyModelTest : public ClientFixture {};

TEST_F(LobbyModelTest, TableStartsFromTheStateAndFollowsPlayerInfo) {
    state.players[1].ready = 1;
    LobbyModel lobby(state);
    // Row 3 lies past the three players, so its name is empty.
    EXPECT_EQ(lobby.rows()[0].name, "Ann");
    EXPECT_EQ(lobby.rows()[0].status, "Not ready");
    EXPECT_EQ(lobby.rows()[1].status, "Ready");
    EXPECT_EQ(lobby.rows()[3].name, "");
    EXPECT_EQ(lobby.readyLabel(), "Ready");

    PlayerRecord dee;
    dee.setName("Dee");
    // A record with count 4 and index 3 fills row 3; handleMessage returns false because the lobby
    // stays open.
    EXPECT_FALSE(lobby.handleMessage(playerInfoMessage(4, 3, dee), state.ownIndex));
    EXPECT_EQ(lobby.rows()[3].name, "Dee");
    EXPECT_EQ(lobby.rows()[3].status, "Not ready");

    // A count of 2 empties rows 2 to 7 whatever they showed.
    PlayerRecord bob = state.players[1];
    bob.ready = 0;
    // This record carries count 2 along with Bob's cleared ready flag.
    lobby.handleMessage(playerInfoMessage(2, 1, bob), state.ownIndex);
    EXPECT_EQ(lobby.rows()[1].status, "Not ready");
    for (int i = 2; i < kMaxPlayers; ++i) {
        EXPECT_EQ(lobby.rows()[i].name, "");
        EXPECT_EQ(lobby.rows()[i].status, "");
    }
}

TEST_F(LobbyModelTest, ReadyButtonNamesWhatAClickWouldDo) {
    LobbyModel lobby(state);
    PlayerRecord bob = state.players[1];
    bob.ready = 1;
    lobby.handleMessage(playerInfoMessage(3, 1, bob), state.ownIndex);
    EXPECT_EQ(lobby.readyLabel(), "Ready");  // another player's record

    PlayerRecord ann = state.players[0];
    ann.ready = 1;
    lobby.handleMessage(playerInfoMessage(3, 0, ann), state.ownIndex);
    // The label names what a click would do, so a player who is ready sees "Not ready".
    EXPECT_EQ(lobby.readyLabel(), "Not ready");
    ann.ready = 0;
    lobby.handleMessage(playerInfoMessage(3, 0, ann), state.ownIndex);
    EXPECT_EQ(lobby.readyLabel(), "Ready");
}

TEST_F(LobbyModelTest, GameStartClosesTheLobby) {
    LobbyModel lobby(state);
    EXPECT_TRUE(lobby.handleMessage(makeMessage(MsgGameStart), state.ownIndex));
    // Only MsgGameStart closes the lobby; a turn start returns false.
    EXPECT_FALSE(lobby.handleMessage(makeMessage(MsgTurnStart, {0}), state.ownIndex));
}

TEST_F(LobbyModelTest, NameRequestCarriesTheTextAndAZero) {
    // An empty name builds no request.
    EXPECT_FALSE(LobbyModel::changeName("").has_value());

    const auto m = LobbyModel::changeName("Zed");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->type(), MsgName);
    // The payload is the name's bytes followed by a terminating zero.
    EXPECT_EQ(payloadOf(*m), bytes({'Z', 'e', 'd', 0}));

    // 19 characters and more are sent all the same; the payload stays in 127 bytes.
    EXPECT_EQ(LobbyModel::changeName(std::string(19, 'x'))->length(), 20);
    const auto longName = LobbyModel::changeName(std::string(300, 'y'));
    // 300 characters are cut to 126, plus the zero, making 127 bytes with the zero last.
    EXPECT_EQ(longName->length(), 127);
    EXPECT_EQ(longName->at(126), 0);
}

TEST_F(LobbyModelTest, NamesTheServerRefusesAreExplained) {
    struct Case {
        std::string name;
        bool refused;
        const char* says;  // a part of the explanation
    };
    const Case cases[] = {
        {"Zed", false, ""},
        {std::string(18, 'x'), false, ""},
        {"J\xC3\xB6rg Sch\xC3\xA4"
         "fer-Ber",
         false, ""},  // 18 bytes in 16 letters
        {std::string(19, 'x'), true, "up to 18 characters"},
        {"J\xC3\xB6rg Sch\xC3\xA4"
         "fer-Berg",
         true, "this one has 19"},
        {"Tab\tbed", true, "control characters"},
        {"Esc\x1B", true, "control characters"},
        {"C1 \xC2\x85", true, "control characters"},  // NEL, a C1 control in UTF-8
        {"Latin \x85", true, "control characters"},   // the same as a Latin-1 byte
    };
    for (const Case& c : cases) {
        // The limit counts UTF-8 bytes, not letters: 18 bytes in 16 letters pass, while 19 bytes
        // are refused with the count named. C1 controls are caught both as UTF-8 and as single
        // Latin-1 bytes.
        const std::optional<std::string> problem = LobbyModel::nameProblem(c.name);
        EXPECT_EQ(problem.has_value(), c.refused) << c.name;
        if (problem) {
            EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
        }
    }
}

TEST_F(LobbyModelTest, ReadyAsksForTheOppositeOfTheOwnFlag) {
    // ready() reads the own ready flag and asks for its opposite without changing the state, so
    // two calls with no answer in between send the same byte.
    EXPECT_EQ(payloadOf(LobbyModel::ready(state)), bytes({1}));
    EXPECT_EQ(payloadOf(LobbyModel::ready(state)), bytes({1}));  // no answer in between: the same flag
    own().ready = 1;
    EXPECT_EQ(LobbyModel::ready(state).type(), MsgReady);
    EXPECT_EQ(payloadOf(LobbyModel::ready(state)), bytes({0}));
}

}  // namespace
}  // namespace tolvane::testing
