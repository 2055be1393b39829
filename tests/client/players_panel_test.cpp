/*
 * Checks the client's players panel, turn banner and action buttons, each worked out from a
 * ClientState that the tests set field by field. The fixture gives three players, Ann (the own
 * player), Bob and Cyd. Most tests loop over a table of cases, set the phase, current player and
 * action fields, then compare the rows, banner text or button states with the case. The peek test
 * records a peek through PeekModel and checks that playersPanel shows it until a game-start
 * message arrives. The last test moves the phase with applyMessage and then connectionLost.
 */
#include "players_panel.h"

#include "action_models.h"
#include "client_fixture.h"
#include "main_window_model.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

using Phase = ClientState::Phase;

class PlayersPanelTest : public ClientFixture {
protected:
    // Gives both rows non-zero figures: the own player has $5, resources 3/2/1/0 and one Guild;
    // Bob has $2 and resources 1/0/0/4, which only a peek may reveal.
    PlayersPanelTest() {
        own().cash = 5;
        own().res = {3, 2, 1, 0};
        own().bld[Guild] = 1;
        state.players[1].cash = 2;
        state.players[1].res = {1, 0, 0, 4};
    }
    // Passes false and an empty value for applyMessage's other two arguments, so a test only has
    // to name the message.
    WindowUpdate apply(const Message& m) { return applyMessage(state, m, false, {}); }
};

TEST_F(PlayersPanelTest, RowsShowCashHoldingsAndTheOwnPlayer) {
    const std::vector<PlayerRow> rows = playersPanel(state);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Ann (you)");
    EXPECT_TRUE(rows[0].own);
    EXPECT_EQ(rows[0].cash, "$5");
    // The four counts {3, 2, 1, 0} from the constructor appear in the order Wood, Stone, Clay,
    // Iron, and a zero count is still listed.
    EXPECT_EQ(rows[0].resources, "Wood 3, Stone 2, Clay 1, Iron 0");
    EXPECT_EQ(rows[0].buildings, "Guild (1)");
    // Another player's stock is not shown until a peek.
    EXPECT_EQ(rows[1].name, "Bob");
    EXPECT_EQ(rows[1].cash, "$2");
    // Bob holds 1/0/0/4, yet his resources show as empty because nobody has peeked.
    EXPECT_EQ(rows[1].resources, "");
    EXPECT_FALSE(rows[1].peeked);
}

TEST_F(PlayersPanelTest, StatusAndMarkerFollowThePhase) {
    struct Case {
        Phase phase;
        bool turnBegun;
        std::uint8_t ready;
        std::uint8_t jailed;
        const char* status;
        bool markedCurrent;  // Bob is the current player
    };
    // Status text appears only in some phases: "Ready" or "Not ready" before the game, nothing
    // while playing unless jailed, and "Ready for the next game" after it. The current-player
    // marker appears only while Playing and only once turnBegun is set.
    const Case cases[] = {
        {Phase::Connecting, false, 1, 0, "Ready", false},
        {Phase::Lobby, false, 0, 0, "Not ready", false},
        {Phase::Lobby, false, 1, 0, "Ready", false},
        {Phase::Playing, false, 1, 0, "", false},  // the deal, before the first turn
        {Phase::Playing, true, 0, 0, "", true},
        {Phase::Playing, true, 0, 1, "In jail", true},
        {Phase::GameOver, true, 0, 0, "", false},
        {Phase::GameOver, true, 1, 0, "Ready for the next game", false},
        {Phase::Disconnected, true, 0, 1, "In jail", false},
    };
    // Bob is the current player in every case, so only the phase and turnBegun decide whether he
    // is marked.
    state.currentPlayer = 1;
    for (const Case& c : cases) {
        state.phase = c.phase;
        state.turnBegun = c.turnBegun;
        state.players[1].ready = c.ready;
        state.players[1].jailed = c.jailed;
        const std::vector<PlayerRow> rows = playersPanel(state);
        // Streaming the phase number labels a failure with the case it came from.
        EXPECT_EQ(rows[1].status, c.status) << int(c.phase);
        EXPECT_EQ(rows[1].current, c.markedCurrent) << int(c.phase);
        EXPECT_EQ(rows[1].marker, c.markedCurrent ? kCurrentMarker : "") << int(c.phase);
        // Whatever the case, neither other row may be marked current.
        EXPECT_FALSE(rows[0].current || rows[2].current);
    }
}

TEST_F(PlayersPanelTest, APeekIsShownAsSuchUntilTheNextGame) {
    // Gives the own player a Tower, since peeking needs one, before PeekModel reads the state.
    own().bld[Tower] = 1;
    PeekModel peek(state);
    peek.toggle(0, true);  // Bob
    peek.peek();
    // Bob's holdings change after the peek, yet the row keeps the 1/0/0/4 that the peek saw, not
    // 9/9/9/9.
    state.players[1].res = {9, 9, 9, 9};  // what the peek saw stays what is shown
    std::vector<PlayerRow> rows = playersPanel(state);
    EXPECT_EQ(rows[1].resources, "Wood 1, Stone 0, Clay 0, Iron 4 (peeked)");
    EXPECT_TRUE(rows[1].peeked);
    EXPECT_EQ(rows[2].resources, "");

    // Somebody else in Bob's place (a player left) was never peeked at.
    state.players[1].setName("Bea");
    EXPECT_EQ(playersPanel(state)[1].resources, "");
    state.players[1].setName("Bob");
    EXPECT_EQ(playersPanel(state)[1].resources, "Wood 1, Stone 0, Clay 0, Iron 4 (peeked)");

    // A game start drops every recorded peek.
    apply(makeMessage(MsgGameStart));
    EXPECT_EQ(playersPanel(state)[1].resources, "");
}

TEST_F(PlayersPanelTest, BannerSaysWhoseTurnItIs) {
    struct Case {
        Phase phase;
        bool turnBegun;
        int current;
        bool actionsFresh;
        int actionsLeft;
        int winner;
        const char* banner;
    };
    // A count is shown only on the own turn and only when actionsFresh is set; a count of 0 or
    // below reads "no actions left". A winner of -1 names nobody, and winner 0 is the own player,
    // so the banner says "you".
    const Case cases[] = {
        {Phase::Connecting, false, 0, false, 0, -1, "Connecting to the server"},
        {Phase::Lobby, false, 0, false, 0, -1, "In the lobby: press Ready to start"},
        {Phase::Playing, false, 0, false, 0, -1, "The game is starting"},
        {Phase::Playing, true, 0, false, 0, -1, "Your turn"},
        {Phase::Playing, true, 0, true, 2, -1, "Your turn: 2 actions left"},
        {Phase::Playing, true, 0, true, 1, -1, "Your turn: 1 action left"},
        {Phase::Playing, true, 0, true, 0, -1, "Your turn: no actions left"},
        {Phase::Playing, true, 0, true, -1, -1, "Your turn: no actions left"},
        {Phase::Playing, true, 2, false, 0, -1, "Cyd's turn"},
        {Phase::Playing, true, 2, true, 2, -1, "Cyd's turn"},  // a stale count is not shown
        {Phase::GameOver, true, 2, false, 0, 2, "Game over: Cyd has won"},
        {Phase::GameOver, true, 0, false, 0, 0, "Game over: you have won"},
        {Phase::GameOver, true, 0, false, 0, -1, "Game over"},
        {Phase::Disconnected, true, 0, true, 2, -1, "Connection lost"},
    };
    for (const Case& c : cases) {
        state.phase = c.phase;
        state.turnBegun = c.turnBegun;
        // The table's ints are narrowed to the state's byte-sized fields; every value fits.
        state.currentPlayer = static_cast<std::uint8_t>(c.current);
        state.actionsFresh = c.actionsFresh;
        state.actionsLeft = static_cast<std::int8_t>(c.actionsLeft);
        state.winner = c.winner;
        EXPECT_EQ(turnBanner(state), c.banner);
    }
}

TEST_F(PlayersPanelTest, ButtonsAreLiveOnlyDuringTheOwnTurn) {
    struct Case {
        Phase phase;
        int current;
        bool actionsFresh;
        const char* title;
        const char* hint;  // of every button when none is live
    };
    const Case cases[] = {
        {Phase::Connecting, 0, false, "Actions", "Not in a game yet"},
        {Phase::Lobby, 0, true, "Actions", "The game has not started yet"},
        {Phase::Playing, 0, false, "Actions", "Waiting for the server"},
        {Phase::Playing, 1, true, "Actions", "Wait for your turn"},
        {Phase::GameOver, 0, true, "Actions", "The game is over"},
        {Phase::Disconnected, 0, true, "Actions", "The connection to the server is lost"},
        {Phase::Playing, 0, true, "Actions (2 left)", ""},
    };
    // Every action bit is set and two actions remain, so the live case enables all buttons and
    // shows the title "Actions (2 left)".
    state.actionMask = 0xFF;
    state.actionsLeft = 2;
    for (const Case& c : cases) {
        state.phase = c.phase;
        state.currentPlayer = static_cast<std::uint8_t>(c.current);
        state.actionsFresh = c.actionsFresh;
        const ActionsDisplay d = actionsDisplay(state);
        EXPECT_EQ(d.title, c.title) << int(c.phase);
        // actionsLive must agree with the table: it is live exactly when the case has no hint.
        EXPECT_EQ(actionsLive(state), std::string(c.hint).empty()) << int(c.phase);
        for (std::size_t b = 0; b < kActionButtonCount; ++b) {
            // When nothing is live, every button is disabled and carries the same phase-based
            // hint.
            EXPECT_EQ(d.enabled[b], std::string(c.hint).empty()) << kActionButtons[b].label;
            EXPECT_EQ(d.hints[b], c.hint) << kActionButtons[b].label;
        }
    }
}

TEST_F(PlayersPanelTest, DisabledButtonsSayWhyDuringTheOwnTurn) {
    struct Case {
        ActionButton button;
        std::array<std::uint8_t, kBuildingCount> buildings;
        int players;
        const char* hint;
    };
    // The building arrays are indexed by kind: index 0 is the Guild, 1 the Harbor and 3 the Tower,
    // so {1}, {0, 1} and {0, 0, 0, 1} each grant one building. The Build hint follows from the
    // fixture's resources: with Wood 3, Stone 2, Clay 1 and Iron 0, only Iron falls short of a
    // Guild's cost.
    const Case cases[] = {
        {ButtonBuy, {}, 3, "You have no cash"},
        {ButtonAuction, {}, 3, "You hold no resources to offer"},
        {ButtonBuild, {}, 3, "You cannot afford any building you may build; a Guild is missing 1 Iron"},
        {ButtonSteal, {}, 3, "Stealing needs a Guild"},
        {ButtonSteal, {1}, 3, "No steals left this turn"},
        {ButtonPeek, {}, 3, "Peeking needs a Tower"},
        {ButtonPeek, {0, 0, 0, 1}, 3, "Peeking is not allowed now"},
        {ButtonTrade, {}, 3, "Trading needs a Harbor"},
        {ButtonTrade, {0, 1}, 3, "Trading is not allowed now"},
        {ButtonBail, {}, 3, "Nobody else is in jail"},
        {ButtonConspire, {}, 2, "A conspiracy needs three players or more"},
        {ButtonConspire, {}, 3, "Nobody else owns a building"},
        {ButtonDone, {}, 3, "The turn cannot be ended now"},
    };
    state.phase = Phase::Playing;
    state.actionsFresh = true;
    // With a mask of zero every button is disabled, so each case reads why; no cash makes Buy
    // explain itself.
    state.actionMask = 0;
    own().cash = 0;
    for (const Case& c : cases) {
        own().bld = c.buildings;
        // Conspire needs at least three players, so the case with 2 gives a different hint than
        // the cases with 3.
        state.playerCount = static_cast<std::uint8_t>(c.players);
        const ActionsDisplay d = actionsDisplay(state);
        EXPECT_FALSE(d.enabled[c.button]);
        EXPECT_EQ(d.hints[c.button], c.hint) << kActionButtons[c.button].label;
    }
    // An enabled button carries no hint.
    state.actionMask = ActionEndTurn;
    EXPECT_EQ(actionsDisplay(state).hints[ButtonDone], "");
}

TEST_F(PlayersPanelTest, MessagesMoveThePhase) {
    struct Case {
        Message message;
        Phase phase;
    };
    // GameOver followed by another GameStart returns to Playing, so a finished game can be
    // followed by a new one.
    const Case cases[] = {
        {makeMessage(MsgLobby), Phase::Lobby},
        {makeMessage(MsgGameStart), Phase::Playing},
        {makeMessage(MsgTurnStart, {1}), Phase::Playing},
        {makeMessage(MsgGameOver, {1}), Phase::GameOver},
        {makeMessage(MsgGameStart), Phase::Playing},
    };
    for (const Case& c : cases) {
        apply(c.message);
        EXPECT_EQ(state.phase, c.phase) << int(c.message.type());
    }
    // Losing the connection sets Disconnected, disables the actions and logs one red line.
    const WindowUpdate lost = connectionLost(state);
    EXPECT_EQ(state.phase, Phase::Disconnected);
    EXPECT_TRUE(lost.disableActions);
    EXPECT_EQ(lost.lines, (std::vector<LogLine>{{"The connection to the server was lost\n", LogColour::Red}}));
    // A second call changes nothing visible and returns no lines, so the loss is reported only
    // once.
    EXPECT_TRUE(connectionLost(state).lines.empty());  // told once
}

}  // namespace
}  // namespace tolvane::testing
