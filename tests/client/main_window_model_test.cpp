/*
 * Exercises applyMessage, which folds one server message into ClientState and returns a
 * WindowUpdate. The update lists what the window should do: log lines with their colours, chat, a
 * dialog to open, replies to send, flags for the panels to redraw, and what to do with the rejoin
 * ticket. The pure display functions (actionsDisplay, playersPanel, playerDisplay, priceDisplay,
 * turnBanner, money) read the state afterwards, and small builders make the outgoing requests.
 * Tests either set state fields directly or play a run of messages, because several results depend
 * on what came before: the turn's start, the steals made this turn, a pending rejoin or a queue
 * place.
 */
#include "main_window_model.h"

#include <algorithm>
#include <limits>

#include "client_fixture.h"
#include "negotiation_models.h"
#include "players_panel.h"
#include "text_format.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

class MainWindowModelTest : public ClientFixture {
protected:
    // Passes the fixture's chat lines so that MsgChat can turn a line index into its text;
    // dialogOpen tells whether a negotiation dialog is already registered.
    WindowUpdate apply(const Message& m, bool dialogOpen = false) {
        return applyMessage(state, m, dialogOpen, chatLines);
    }
    // Joins the text of every log line and drops the colours, for tests that compare wording only.
    std::string logOf(const Message& m) {
        std::string out;
        for (const auto& line : apply(m).lines) out += line.text;
        return out;
    }
    // The chat texts by index: 0 is "Hello" and 1 is "Well played"; any index past these gives an
    // empty text.
    std::vector<std::string> chatLines = {"Hello", "Well played"};
};

TEST_F(MainWindowModelTest, TurnStartColoursTheLineAndDisablesEveryButton) {
    // The own turn is logged in red and other players' turns in blue; every turn start asks for
    // the action buttons to be disabled.
    const WindowUpdate own = apply(makeMessage(MsgTurnStart, {0}));
    EXPECT_TRUE(own.disableActions);
    EXPECT_EQ(own.lines, (std::vector<LogLine>{{"Your turn!\n", LogColour::Red}}));

    const WindowUpdate other = apply(makeMessage(MsgTurnStart, {2}));
    EXPECT_TRUE(other.disableActions);
    // Disabling is reported apart from actionsChanged, which stays false for a turn start.
    EXPECT_FALSE(other.actionsChanged);
    EXPECT_EQ(other.lines, (std::vector<LogLine>{{"Cyd's turn!\n", LogColour::Blue}}));
    EXPECT_EQ(state.currentPlayer, 2);
}

// A default record with only the initiator set, so that the call-off line can be checked to name
// the initiator.
ConspiracyRecord conspiracyOf(int initiator) {
    ConspiracyRecord c;
    c.initiator = static_cast<std::int8_t>(initiator);
    return c;
}

TEST_F(MainWindowModelTest, EventSentencesNameTheActor) {
    struct Case {
        int current;
        Message message;
        const char* expected;
    };
    // The cases trace the payloads. A build's byte is the building index: 5 is Walls, and 9 has no
    // name, leaving an empty word after "a". A steal's bytes are the resource, the victim and the
    // outcome: 1 succeeded, 0 failed, 0xFF was caught, and 7 gives no line. A bail answer of one
    // byte is a refusal. Otherwise the first byte names who was bailed and the second gives the
    // outcome: 1 bailed, 0 caught, 0xFF no line.
    const Case cases[] = {
        {0, makeMessage(MsgBuild, {5}), "You built Walls\n"},
        {1, makeMessage(MsgBuild, {Harbor}), "Bob built a Harbor\n"},
        {1, makeMessage(MsgBuild, {Palace}), "Bob built the Palace\n"},
        {1, makeMessage(MsgBuild, {0}), "Bob built a Guild\n"},
        {1, makeMessage(MsgBuild, {9}), "Bob built a \n"},
        {0, makeMessage(MsgSteal, {2, 1, 1}), "You successfully stole Clay from Bob\n"},
        {0, makeMessage(MsgSteal, {3, 2, 0}), "You failed to steal Iron from Cyd\n"},
        {0, makeMessage(MsgSteal, {3, 2, 0xFF}), "You were caught stealing\n"},
        {1, makeMessage(MsgSteal, {0, 0, 1}), "Bob has stolen Wood from you\n"},
        {1, makeMessage(MsgSteal, {0, 0, 0}), "Bob tried to steal from you\n"},
        {1, makeMessage(MsgSteal, {0, 0, 0xFF}), "Bob tried to steal from you and was caught\n"},
        {1, makeMessage(MsgSteal, {0, 0, 7}), ""},
        {1, makeMessage(MsgBailAnswer, {2}), "The bail offer was refused\n"},
        {1, makeMessage(MsgBailAnswer, {2, 1, 0, 0, 0}), "Bob bailed Cyd out of jail\n"},
        {1, makeMessage(MsgBailAnswer, {0, 1, 0, 0, 0}), "Bob bailed you out of jail\n"},
        {0, makeMessage(MsgBailAnswer, {2, 0, 0, 0, 0}),
         "You got caught trying to bail Cyd out of jail and went to jail\n"},
        {0, makeMessage(MsgBailAnswer, {2, 0xFF, 0, 0, 0}), ""},
        // The server sends the record after the decision, whatever it is.
        {0, FrameBuilder(MsgConspiracyDecide).byte(0).record(ConspiracyRecord{}), "The conspiracy was called off\n"},
        {0, FrameBuilder(MsgConspiracyDecide).byte(0).record(conspiracyOf(2)), "Cyd called the conspiracy off\n"},
        {0, FrameBuilder(MsgConspiracyDecide).byte(2).record(ConspiracyRecord{}), ""},
    };
    for (const Case& c : cases) {
        // Each sentence's actor is the current player, so that player is set for each case rather
        // than played through turn starts.
        state.currentPlayer = static_cast<std::uint8_t>(c.current);
        EXPECT_EQ(logOf(c.message), c.expected) << "type " << int(c.message.type()) << " current " << c.current;
    }
}

TEST_F(MainWindowModelTest, ChatGoesToItsPaneNotToTheLog) {
    struct Case {
        Message message;
        ChatSaid said;
    };
    const Case cases[] = {
        {makeMessage(MsgChat, {1, 1}), {1, "Bob", "Well played"}},
        // A line past the end of chat.xml shows as an empty text.
        {makeMessage(MsgChat, {2, 9}), {2, "Cyd", ""}},
    };
    for (const Case& c : cases) {
        const WindowUpdate u = apply(c.message);
        // Chat gives no log line, only the speaker's index, name and text.
        EXPECT_TRUE(u.lines.empty());
        EXPECT_EQ(u.chat, c.said);
    }
    // A message other than chat carries no chat.
    EXPECT_FALSE(apply(makeMessage(MsgTurnStart, {1})).chat.has_value());
}

// The line that closes an auction, for the auctioneer, a bidder and a
// player who stayed out, with the lot and the bids the state has kept.
// Default prices: Wood $1, Stone $2, Clay $2, Iron $3; the lot 2 Wood + 1
// Clay is worth $4.
TEST_F(MainWindowModelTest, AuctionCloseTellsEachSideTheExchangeOrWhyNot) {
    struct Case {
        const char* what;
        int current;  // the auctioneer
        Amounts ownBid;
        int accepted;
        bool sellInCash;
        const char* expected;
    };
    // -1 in every slot marks a player who never bid; kNoInterest in the first slot marks a player
    // who passed.
    const Amounts none = {-1, -1, -1, -1};
    const Amounts passed = {kNoInterest, 0, 0, 0};
    const Case cases[] = {
        {"bidder taken",
         1,
         {0, 0, 0, 1},
         0,
         false,
         "Bob accepted your offer: you give 1 Iron, you get 2 Wood + 1 Clay\n"},
        {"bidder taken, paid in cash",
         1,
         {0, 0, 0, 1},
         0,
         true,
         "Bob accepted your offer: you give 1 Iron, you get $4\n"},
        {"another bidder taken",
         1,
         {0, 0, 0, 1},
         2,
         false,
         "Bob accepted Cyd's offer; your bid of 1 Iron ($3) was not taken: it is worth less than the lot ($4)\n"},
        {"no sale, low bid",
         1,
         {0, 0, 0, 1},
         0xFF,
         false,
         "Bob's auction ended without a sale; your bid of 1 Iron ($3) was not taken: it is worth less than the lot "
         "($4)\n"},
        {"no sale, bid worth the lot",
         1,
         {0, 0, 0, 2},
         0xFF,
         false,
         "Bob's auction ended without a sale; your bid of 2 Iron ($6) was not taken\n"},
        {"no sale, own pass", 1, passed, 0xFF, false, "Bob's auction ended without a sale\n"},
        {"no sale, never bid", 1, none, 3, false, "Bob's auction ended without a sale\n"},
        {"own auction sold", 0, none, 2, false, "You accepted Cyd's offer: you give 2 Wood + 1 Clay, you get 2 Iron\n"},
        {"own auction, no bid taken", 0, none, 0xFF, false, "Your auction ended without a sale\n"},
    };
    for (const Case& c : cases) {
        // With sellInCash the winning bidder gets the lot's value in cash, $4 here, instead of the
        // lot itself.
        state.rules.sellInCash = c.sellInCash;
        state.rules.buyInCash = false;
        state.currentPlayer = static_cast<std::uint8_t>(c.current);
        AuctionRecord a;
        a.auctioneer = static_cast<std::int8_t>(c.current);
        // The lot is 2 Wood and 1 Clay, with -1 in the Iron slot counting for nothing: at the
        // default prices that is 2 × $1 + 1 × $2 = $4.
        a.offers[static_cast<std::size_t>(c.current)] = {2, 0, 1, -1};
        // The own bid is set only when another player runs the auction; Cyd always bids 2 Iron,
        // worth $6.
        if (c.current != 0) a.offers[0] = c.ownBid;
        a.offers[2] = {0, 0, 0, 2};
        state.auction = a;
        // The byte is the index of the bidder taken, or 0xFF for no sale. A losing bid worth less
        // than the lot is told why ($3 against $4); one worth at least the lot ($6) gets no
        // reason.
        EXPECT_EQ(logOf(makeMessage(MsgAuctionClose, {static_cast<std::uint8_t>(c.accepted)})), c.expected) << c.what;
    }
    // Nobody bid on the own auction, or every bidder passed.
    state.currentPlayer = 0;
    // After the loop state.auction is the last case's own auction, and only its bids are replaced
    // here.
    state.auction.offers[1] = Amounts{-1, -1, -1, -1};
    state.auction.offers[2] = Amounts{-1, -1, -1, -1};
    EXPECT_EQ(logOf(makeMessage(MsgAuctionClose, {0xFF})), "Your auction ended without a sale: nobody bid\n");
    state.auction.offers[1] = Amounts{kNoInterest, 0, 0, 0};
    state.auction.offers[2] = Amounts{kNoInterest, 0, 0, 0};
    EXPECT_EQ(logOf(makeMessage(MsgAuctionClose, {0xFF})), "Your auction ended without a sale: every bidder passed\n");
}

// A jailed player sees another's auction in the log and gets no panel:
// there is nothing to bid from jail. Nor does the auctioneer, whose own
// dialog shows the auction, nor a window outside a running game.
TEST_F(MainWindowModelTest, JailedPlayerIsNotAskedToBid) {
    AuctionRecord a;
    a.auctioneer = 1;
    a.offers[1] = {1, 1, 0, -1};
    state.phase = ClientState::Phase::Playing;
    state.currentPlayer = 1;
    own().jailed = 1;
    // mayBid is false while the own player is jailed, even during another player's open auction.
    EXPECT_FALSE(mayBid(state));
    WindowUpdate u = applyMessage(state, FrameBuilder(MsgAuctionOpen).record(a), false, {});
    EXPECT_FALSE(u.auctionOffered);
    EXPECT_EQ(u.lines,
              (std::vector<LogLine>{{"Bob is auctioning resources (1 Wood + 1 Stone); you cannot bid from jail\n"}}));
    own().jailed = 0;
    EXPECT_TRUE(mayBid(state));
    u = applyMessage(state, FrameBuilder(MsgAuctionOpen).record(a), false, {});
    // Once released, the same auction opens the bidding panel and adds no log line.
    EXPECT_TRUE(u.auctionOffered);
    EXPECT_TRUE(u.lines.empty());

    state.phase = ClientState::Phase::GameOver;
    // Outside a running game nobody may bid.
    EXPECT_FALSE(mayBid(state));
    state.phase = ClientState::Phase::Playing;
    // The own auction: the record is the auctioneer's dialog's.
    state.currentPlayer = static_cast<std::uint8_t>(state.ownIndex);
    EXPECT_FALSE(mayBid(state));
    // The record is compared before and after to show that the own auction's MsgAuctionOpen leaves
    // state.auction to the auctioneer's dialog.
    const AuctionRecord before = state.auction;
    AuctionRecord ownLot = a;
    ownLot.auctioneer = static_cast<std::int8_t>(state.ownIndex);
    u = applyMessage(state, FrameBuilder(MsgAuctionOpen).record(ownLot), false, {});
    EXPECT_FALSE(u.auctionOffered);
    EXPECT_TRUE(u.lines.empty());
    EXPECT_EQ(state.auction, before);
}

// A bail refusal reaches the two sides only; each one's dialog names who
// refused, so the window adds no nameless second line.
TEST_F(MainWindowModelTest, BailRefusalIsLoggedByTheWindowOnlyWithoutADialog) {
    state.currentPlayer = 1;
    // With a dialog open, a one-byte refusal adds no window line; without one, it adds exactly
    // one.
    EXPECT_TRUE(applyMessage(state, makeMessage(MsgBailAnswer, {1}), true, {}).lines.empty());
    EXPECT_EQ(applyMessage(state, makeMessage(MsgBailAnswer, {1}), false, {}).lines.size(), 1u);
    // A bail that succeeded is logged whether or not a dialog is open.
    EXPECT_EQ(applyMessage(state, makeMessage(MsgBailAnswer, {0, 1, 0, 0, 0}), true, {}).lines.size(), 1u);
}

TEST_F(MainWindowModelTest, ShortPayloadsAreIgnored) {
    // Each frame is shorter than its type needs (the rules frame is Rules::kSize - 1 bytes), and
    // each must be dropped with no line, no chat and no redraw flag.
    for (const Message& m :
         {makeMessage(MsgSteal, {1, 1}), makeMessage(MsgChat, {1}), makeMessage(MsgTurnStart),
          makeMessage(MsgActions, {0x10}), makeMessage(MsgPlayerInfo, {3}), makeMessage(MsgConspiracyDecide, {1}),
          makeMessage(MsgRules, std::vector<std::uint8_t>(Rules::kSize - 1, 1))}) {
        const WindowUpdate u = apply(m);
        EXPECT_TRUE(u.lines.empty());
        EXPECT_FALSE(u.chat.has_value());
        EXPECT_FALSE(u.disableActions || u.actionsChanged || u.playersChanged || u.pricesChanged);
    }
}

TEST_F(MainWindowModelTest, ConspiracySuccessNamesThePlayersWhoPledged) {
    addPlayer("Dee");
    ConspiracyRecord c;
    // Ann, Bob and Dee are invited; Cyd, the target, is not.
    c.invited = {1, 1, 0, 1, 0, 0, 0, 0};
    c.initiator = 0;
    c.target = 2;
    c.building = Tower;
    c.pledges[0] = {1, 0, 0, 0};
    c.pledges[1] = {-2, 0, 0, 0};  // declined
    c.pledges[2] = {4, 4, 4, 4};   // the target is no participant
    c.pledges[3] = {0, 0, 0, 0};
    // Only invited players whose pledge is not the declined -2 are named, in table order, so Bob
    // is left out and Cyd's pledge is ignored.
    EXPECT_EQ(logOf(FrameBuilder(MsgConspiracyDecide).byte(1).record(c)), "Cyd's Tower was destroyed by Ann, Dee\n");
    // The record is stored on success as well.
    EXPECT_EQ(state.conspiracy, c);
}

TEST_F(MainWindowModelTest, NegotiationDialogsOpenOnlyWhenNoDialogIsRegistered) {
    ConspiracyRecord c;
    c.initiator = 1;
    c.target = 2;
    const Message open = FrameBuilder(MsgConspiracyOpen).record(c);

    const ConspiracyRecord before = state.conspiracy;
    // With a dialog registered, the conspiracy opens nothing and the stored record is left as it
    // was.
    EXPECT_EQ(apply(open, true).dialog, DialogToOpen::None);
    EXPECT_EQ(state.conspiracy, before);
    EXPECT_EQ(apply(open, false).dialog, DialogToOpen::Conspiracy);
    EXPECT_EQ(state.conspiracy, c);

    AuctionRecord a;
    a.auctioneer = 1;
    a.offers[1] = {2, 0, 0, -1};
    // Another player's auction goes to the window's panel, a dialog or not.
    const Message auction = FrameBuilder(MsgAuctionOpen).record(a);
    state.phase = ClientState::Phase::Playing;
    state.currentPlayer = 1;
    for (const bool dialogOpen : {true, false}) {
        // Clearing the record before each round shows that this message alone stored it.
        state.auction.clear();
        const WindowUpdate u = apply(auction, dialogOpen);
        EXPECT_EQ(u.dialog, DialogToOpen::None);
        EXPECT_TRUE(u.auctionOffered);
        EXPECT_EQ(state.auction, a);
    }

    EXPECT_EQ(apply(makeMessage(MsgBailOffer, {1, 1, 0, 0, 0}), true).dialog, DialogToOpen::None);
    // A bail offer, like a conspiracy, opens its dialog only when no dialog is registered.
    EXPECT_EQ(apply(makeMessage(MsgBailOffer, {1, 1, 0, 0, 0}), false).dialog, DialogToOpen::Bail);
    // The lobby opens whatever is open.
    EXPECT_EQ(apply(makeMessage(MsgLobby), true).dialog, DialogToOpen::Lobby);
}

TEST_F(MainWindowModelTest, GameStartClearsAndGameOverNamesTheWinner) {
    EXPECT_TRUE(apply(makeMessage(MsgGameStart)).clearLog);
    EXPECT_EQ(apply(makeMessage(MsgGameOver, {1})).gameOverText, "Bob has won the game");
    EXPECT_EQ(gameOverAcknowledged().type(), MsgReady);
    // The game-over acknowledgement is a MsgReady carrying 1.
    EXPECT_EQ(payloadOf(gameOverAcknowledged()), bytes({1}));
}

TEST_F(MainWindowModelTest, PlayerInfoIsStoredAndShown) {
    PlayerRecord p;
    p.setName("Eve");
    p.cash = 7;
    p.res = {1, 2, 3, 4};
    p.bld[Guild] = 1;
    p.bld[Walls] = 2;
    // Count 4 with index 3 stores the record in the fourth seat and grows the table to four rows.
    const WindowUpdate u = apply(playerInfoMessage(4, 3, p));
    EXPECT_TRUE(u.playersChanged);
    EXPECT_EQ(state.playerCount, 4);
    EXPECT_EQ(state.players[3], p);

    // Only buildings with a non-zero count are listed, in building order; a player with none gives
    // an empty text.
    EXPECT_EQ(buildingsText(p), "Guild (1), Walls (2)");
    EXPECT_EQ(buildingsText(PlayerRecord{}), "");

    own().cash = 12;
    own().res = {0, 5, 0, 9};
    const PlayerDisplay d = playerDisplay(state);
    EXPECT_EQ(d.valuesTitle, "Values and Prices (Cash: $12)");
    EXPECT_EQ(d.stock, (std::array<std::string, 4>{"0", "5", "0", "9"}));
    const std::vector<PlayerRow> rows = playersPanel(state);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].name, "Eve");
    EXPECT_EQ(rows[3].buildings, "Guild (1), Walls (2)");

    // An index outside the table changes nothing but the count.
    apply(playerInfoMessage(9, 8, p));
    // A count of 9 shows 8 rows in the panel.
    EXPECT_EQ(playersPanel(state).size(), 8u);
}

TEST_F(MainWindowModelTest, NamesAreShownAsUtf8WithLatin1Fallback) {
    state.players[1].setName("J\xC3\xB6rg");  // UTF-8
    state.players[2].setName("J\xF6rg");      // Latin-1
    EXPECT_EQ(state.name(1), "J\xC3\xB6rg");
    // name() keeps valid UTF-8 as it is and reads any other bytes as Latin-1, so both spellings
    // display alike.
    EXPECT_EQ(state.name(2), "J\xC3\xB6rg");
    // An index past the table gives an empty name.
    EXPECT_EQ(state.name(8), "");
    // \xC0\x80 is an overlong form, so each of its bytes is converted as Latin-1.
    EXPECT_EQ(displayText("\xC0\x80"), "\xC3\x80\xC2\x80");  // overlong form is not UTF-8
}

TEST_F(MainWindowModelTest, ActionsFollowTheMaskAndBuyTheCash) {
    apply(makeMessage(MsgGameStart));
    apply(makeMessage(MsgTurnStart, {0}));
    own().cash = 3;
    // The mask holds only ActionEndTurn, with 2 actions left; Buy is enabled as well because the
    // own player has cash, whatever the mask says.
    apply(makeMessage(MsgActions, {ActionEndTurn, 2}));
    ActionsDisplay d = actionsDisplay(state);
    EXPECT_EQ(d.title, "Actions (2 left)");
    for (int b = 0; b < kActionButtonCount; ++b)
        EXPECT_EQ(d.enabled[static_cast<std::size_t>(b)], b == ButtonDone || b == ButtonBuy) << kActionButtons[b].label;

    own().cash = 0;
    apply(makeMessage(MsgActions, {0xFF, 0xFF}));
    d = actionsDisplay(state);
    // The count byte 0xFF is read as signed, giving -1. A full mask enables every button but Buy,
    // which stays off because the cash is 0.
    EXPECT_EQ(d.title, "Actions (-1 left)");
    for (int b = 0; b < kActionButtonCount; ++b)
        EXPECT_EQ(d.enabled[static_cast<std::size_t>(b)], b != ButtonBuy) << kActionButtons[b].label;

    // Only the flagged buttons are enabled; Done stays off because ActionEndTurn is not in this
    // mask.
    apply(makeMessage(MsgActions, {ActionBuild | ActionPeek | ActionConspire, 1}));
    d = actionsDisplay(state);
    EXPECT_TRUE(d.enabled[ButtonBuild] && d.enabled[ButtonPeek] && d.enabled[ButtonConspire]);
    EXPECT_FALSE(d.enabled[ButtonTrade] || d.enabled[ButtonAuction] || d.enabled[ButtonSteal] ||
                 d.enabled[ButtonDone] || d.enabled[ButtonBail]);
}

// The server grants trading, stealing and peeking from the buildings held
// when the turn began and answers every request with the same flags: each
// reason is worked out again from the turn's start and the state now.
TEST_F(MainWindowModelTest, DisabledButtonsSayWhyAfterEveryChangeOfTheTurn) {
    using Buildings = std::array<std::uint8_t, kBuildingCount>;
    struct Case {
        const char* what;
        // Buildings held at the turn's start, which decide what the server grants this turn.
        Buildings atStart;
        Buildings now;  // after the builds of the turn
        int steals;     // own steals this turn
        // The rules' watchPerTower; 0 makes the peek hint blame the rules.
        int watchPerTower;
        ActionButton button;
        const char* hint;
    };
    const Case cases[] = {
        {"no Guild", {}, {}, 0, 1, ButtonSteal, "Stealing needs a Guild"},
        {"Guild built", {}, {1}, 0, 1, ButtonSteal, "Your new Guild works from your next turn"},
        {"one steal", {1}, {1}, 1, 1, ButtonSteal, "You have stolen once this turn, the most your Guilds allow"},
        {"two steals", {2}, {2}, 2, 1, ButtonSteal, "You have stolen 2 times this turn, the most your Guilds allow"},
        {"no Tower", {}, {}, 0, 1, ButtonPeek, "Peeking needs a Tower"},
        {"Tower built", {}, {0, 0, 0, 1}, 0, 1, ButtonPeek, "Your new Tower works from your next turn"},
        {"no peeking", {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0, ButtonPeek, "The rules allow no peeking"},
        {"no Harbor", {}, {}, 0, 1, ButtonTrade, "Trading needs a Harbor"},
        {"Harbor built", {}, {0, 1}, 0, 1, ButtonTrade, "Your new Harbor works from your next turn"},
        {"no Walls",
         {},
         {1, 1},
         0,
         1,
         ButtonBuild,
         "You cannot afford any building you may build; a Guild is missing 1 Wood, 1 Stone, 1 Clay, 1 Iron"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty state with the default rules and its own watchPerTower.
        state = ClientState{};
        state.rules = defaultConfig().rules;
        state.rules.watchPerTower = static_cast<std::uint8_t>(c.watchPerTower);
        PlayerRecord p;
        p.setName("Ann");
        p.bld = c.atStart;
        // The record comes before the game and turn start, so the turn begins with the atStart
        // buildings.
        apply(playerInfoMessage(3, 0, p));
        apply(makeMessage(MsgGameStart));
        apply(makeMessage(MsgTurnStart, {0}));
        apply(makeMessage(MsgActions, {ActionEndTurn, 3}));
        p.bld = c.now;
        // The buildings change after the turn's first MsgActions, as a build during the turn would
        // make them.
        apply(playerInfoMessage(3, 0, p));
        // Each own steal on the own turn counts, a failed one included (outcome 0 against Bob).
        for (int i = 0; i < c.steals; ++i) apply(makeMessage(MsgSteal, {0, 1, 0}));
        // A second MsgActions makes every hint be worked out again from the turn's start and the
        // state now.
        apply(makeMessage(MsgActions, {ActionEndTurn, 2}));
        const ActionsDisplay d = actionsDisplay(state);
        EXPECT_FALSE(d.enabled[c.button]) << c.what;
        EXPECT_EQ(d.hints[c.button], c.hint) << c.what;
    }
}

// The status line after building a Tower, a Guild and a Harbor once said the
// rules allowed no peeking and no steals were left; it follows the turns now.
TEST_F(MainWindowModelTest, ABuildingRaisedThisTurnIsExplainedAndWorksFromTheNext) {
    PlayerRecord p;
    p.setName("Ann");
    apply(playerInfoMessage(3, 0, p));
    apply(makeMessage(MsgGameStart));
    apply(makeMessage(MsgTurnStart, {0}));
    apply(makeMessage(MsgActions, {ActionEndTurn | ActionBuild, 3}));
    EXPECT_EQ(actionsDisplay(state).hints[ButtonPeek], "Peeking needs a Tower");

    p.bld[Tower] = 1;
    apply(playerInfoMessage(3, 0, p));
    // The record shows the Tower before MsgBuild, the order in which the test sends them.
    apply(makeMessage(MsgBuild, {Tower}));
    apply(makeMessage(MsgActions, {ActionEndTurn | ActionBuild, 2}));
    EXPECT_EQ(actionsDisplay(state).hints[ButtonPeek], "Your new Tower works from your next turn");

    // Another player's turn, then the own again: the server grants the peek.
    apply(makeMessage(MsgTurnStart, {1}));
    // On another player's turn the hint only says to wait.
    EXPECT_EQ(actionsDisplay(state).hints[ButtonPeek], "Wait for your turn");
    apply(makeMessage(MsgTurnStart, {0}));
    apply(makeMessage(MsgActions, {ActionEndTurn | ActionPeek, 2}));
    const ActionsDisplay d = actionsDisplay(state);
    EXPECT_TRUE(d.enabled[ButtonPeek]);
    EXPECT_EQ(d.hints[ButtonPeek], "");
    // A victim hears of a steal on another's turn: it counts for nobody's.
    apply(makeMessage(MsgTurnStart, {1}));
    // The own player is the victim here (victim byte 0) on Bob's turn, so the steal is not
    // counted.
    apply(makeMessage(MsgSteal, {0, 0, 1}));
    EXPECT_EQ(state.stealsThisTurn, 0);
}

TEST_F(MainWindowModelTest, MoneyIsWrittenOneWay) {
    struct Case {
        long long amount;
        const char* text;
    };
    const Case cases[] = {{0, "$0"},
                          {4, "$4"},
                          {-3, "-$3"},
                          {1000000, "$1000000"},
                          {std::numeric_limits<long long>::min(), "-$9223372036854775808"}};
    // The sign comes before the dollar, and the smallest long long is written whole, without
    // overflowing when negated.
    for (const Case& c : cases) EXPECT_EQ(money(c.amount), c.text) << c.amount;
}

TEST_F(MainWindowModelTest, RulesGivePricesAndCosts) {
    Rules r = defaultConfig().rules;
    r.price = {1, 2, 2, 3};
    r.cost[Palace] = {4, 3, 2, 1};
    // A rules frame replaces state.rules and asks for the price panel to be redrawn.
    EXPECT_TRUE(apply(FrameBuilder(MsgRules).record(r)).pricesChanged);
    EXPECT_EQ(state.rules, r);
    const PriceDisplay d = priceDisplay(state.rules);
    EXPECT_EQ(d.prices[0], "Wood $1");
    EXPECT_EQ(d.prices[3], "Iron $3");
    // A building's cost is joined with " / " in resource order.
    EXPECT_EQ(d.costs[Palace], "4 / 3 / 2 / 1");
    // Before any rules, the label shows the resource at $0.
    EXPECT_EQ(initialPriceLabel(Stone), "Stone $0");
}

// A queued connection while a game runs asks to watch it once, and from then
// on sees the game with no seat of its own: Ann's index 0 is not its own.
TEST_F(MainWindowModelTest, QueuedDuringAGameWatchesWithoutASeat) {
    // The second byte 1 marks a game in progress, so the place is answered with one MsgWatch that
    // has an empty payload.
    WindowUpdate u = apply(makeMessage(MsgQueued, {2, 1}));
    ASSERT_EQ(u.replies.size(), 1u);
    EXPECT_EQ(u.replies[0].type(), MsgWatch);
    EXPECT_EQ(u.replies[0].length(), 0);
    EXPECT_TRUE(state.watching);
    EXPECT_EQ(turnBanner(state), "Watching: you will be seated when this game ends");
    // A new place while watching asks no second time.
    EXPECT_TRUE(apply(makeMessage(MsgQueued, {1, 1})).replies.empty());

    apply(FrameBuilder(MsgRules).record(defaultConfig().rules));
    EXPECT_TRUE(apply(makeMessage(MsgGameStart)).clearLog);
    // The watcher's index 0 is Ann's seat, so Ann's turn is logged as another player's.
    EXPECT_EQ(logOf(makeMessage(MsgTurnStart, {0})), "Ann's turn!\n");
    EXPECT_FALSE(state.isOwnTurn());
    // Even a stray MsgActions enables nothing.
    apply(makeMessage(MsgActions, {0xFF, 3}));
    const ActionsDisplay d = actionsDisplay(state);
    EXPECT_EQ(d.title, "Actions");
    for (int b = 0; b < kActionButtonCount; ++b) {
        EXPECT_FALSE(d.enabled[static_cast<std::size_t>(b)]) << kActionButtons[b].label;
        EXPECT_EQ(d.hints[static_cast<std::size_t>(b)], "You are watching: you have no seat in this game");
    }
    // No row of the panel is marked as the own player's.
    for (const PlayerRow& row : playersPanel(state)) EXPECT_FALSE(row.own) << row.name;
    EXPECT_EQ(playerDisplay(state).valuesTitle, "Values and Prices (Cash: $0)");
    EXPECT_EQ(turnBanner(state), "Watching: you will be seated when this game ends");

    // No dialog opens for a deal the watcher is no part of.
    AuctionRecord a;
    a.auctioneer = 1;
    a.offers[1] = {2, 0, 0, -1};
    state.currentPlayer = 1;
    u = apply(FrameBuilder(MsgAuctionOpen).record(a));
    EXPECT_FALSE(u.auctionOffered);
    // A watcher gets the auction as a plain black line, without the jail remark.
    EXPECT_EQ(u.lines, (std::vector<LogLine>{{"Bob is auctioning resources (2 Wood)\n", LogColour::Black}}));
    // A watcher gets neither a bail dialog nor a conspiracy dialog.
    EXPECT_EQ(apply(makeMessage(MsgBailOffer, {1, 1, 0, 0, 0})).dialog, DialogToOpen::None);
    EXPECT_EQ(apply(FrameBuilder(MsgConspiracyOpen).record(ConspiracyRecord{})).dialog, DialogToOpen::None);

    // The end goes to the log, with no box to acknowledge.
    u = apply(makeMessage(MsgGameOver, {2}));
    // No game-over box opens; the winner's line goes to the log in blue.
    EXPECT_FALSE(u.gameOverText.has_value());
    EXPECT_EQ(u.lines, (std::vector<LogLine>{{"Cyd has won the game\n", LogColour::Blue}}));

    // At the next lobby it is a newcomer like any other.
    apply(makeMessage(MsgYourIndex, {3}));
    EXPECT_EQ(apply(makeMessage(MsgLobby)).dialog, DialogToOpen::Lobby);
    // The lobby clears the watching flag and the queue place, and the new index 3 becomes the own
    // seat.
    EXPECT_FALSE(state.watching);
    EXPECT_EQ(state.queuePlace, 0);
    EXPECT_EQ(turnBanner(state), "In the lobby: press Ready to start");
    EXPECT_TRUE(state.isOwn(3));
}

TEST_F(MainWindowModelTest, QueuedWithoutAGameShowsThePlace) {
    struct Case {
        int place;
        const char* banner;
        const char* log;  // the line added, empty when the place did not change
    };
    const Case cases[] = {
        {3, "Waiting for a seat: you are number 3 in the queue", "Waiting for a seat: you are number 3 in the queue\n"},
        {3, "Waiting for a seat: you are number 3 in the queue", ""},
        {1, "Waiting for a seat: you are next in the queue", "Waiting for a seat: you are next in the queue\n"},
    };
    for (const Case& c : cases) {
        // The second byte 0 means no game is running, so no watch request is sent.
        const WindowUpdate u = apply(makeMessage(MsgQueued, bytes({c.place, 0})));
        EXPECT_TRUE(u.replies.empty());
        EXPECT_FALSE(state.watching);
        EXPECT_EQ(turnBanner(state), c.banner);
        std::string log;
        for (const LogLine& line : u.lines) log += line.text;
        // A line is logged only when the place changes, and place 1 reads as "next".
        EXPECT_EQ(log, c.log) << c.place;
    }
    // The Done button's hint explains that the player is waiting for a seat.
    EXPECT_EQ(actionsDisplay(state).hints[ButtonDone], "Waiting for a seat");
}

TEST_F(MainWindowModelTest, RejoinTokenIsKeptUntilTheGameIsOver) {
    std::vector<std::uint8_t> token(kRejoinTokenBytes);
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(200 + i);
    EXPECT_FALSE(mayRejoin(state));
    // The token is stored and the window is told to keep the ticket.
    EXPECT_EQ(apply(makeMessage(MsgRejoinToken, token)).ticket, WindowUpdate::Ticket::Keep);
    ASSERT_TRUE(state.rejoinToken.has_value());
    EXPECT_TRUE(std::equal(token.begin(), token.end(), state.rejoinToken->begin()));
    // Only a game with the own seat in it is worth reaching again.
    EXPECT_FALSE(mayRejoin(state));
    apply(makeMessage(MsgGameStart));
    // Only after a game start is there a seat worth rejoining.
    EXPECT_TRUE(mayRejoin(state));

    const WindowUpdate dropped = connectionDropped(state);
    EXPECT_TRUE(dropped.disableActions);
    // A dropped connection disables the actions but keeps the phase.
    EXPECT_EQ(state.phase, ClientState::Phase::Playing);  // the game goes on without the window
    const Message rejoin = rejoinMessage(state, *state.rejoinToken);
    EXPECT_EQ(rejoin.type(), MsgRejoin);
    EXPECT_EQ(payloadOf(rejoin), token);
    // Building the rejoin request marks the state as rejoining.
    EXPECT_TRUE(state.rejoining);

    // Taken back: the state comes again, the log stays.
    apply(makeMessage(MsgYourIndex, {0}));
    const WindowUpdate back = apply(makeMessage(MsgGameStart));
    // A game start during a rejoin keeps the log and logs the return instead of clearing it.
    EXPECT_FALSE(back.clearLog);
    EXPECT_EQ(back.lines, (std::vector<LogLine>{{"You are back in the game\n", LogColour::Blue}}));
    EXPECT_FALSE(state.rejoining);
    EXPECT_EQ(logOf(makeMessage(MsgTurnStart, {0})), "Your turn!\n");

    // The game over forgets it.
    EXPECT_EQ(apply(makeMessage(MsgGameOver, {1})).ticket, WindowUpdate::Ticket::Forget);
    EXPECT_FALSE(state.rejoinToken.has_value());
    // With the token already forgotten, a second game over leaves the ticket unchanged.
    EXPECT_EQ(apply(makeMessage(MsgGameOver, {1})).ticket, WindowUpdate::Ticket::Unchanged);
}

// A refused token makes the connection a newcomer: a lobby or a queue answers.
TEST_F(MainWindowModelTest, RefusedRejoinForgetsTheToken) {
    const Message refused = makeMessage(MsgRejoinToken, std::vector<std::uint8_t>(kRejoinTokenBytes, 0));
    struct Case {
        const char* what;
        std::vector<Message> answers;  // the last one refuses
        bool watches;                  // then asks to watch the game
    };
    const Case cases[] = {
        {"a lobby", {makeMessage(MsgLobby)}, false},
        {"a refusal in the lobby", {refused}, false},
        {"a refusal after the queue's place", {makeMessage(MsgQueued, {1, 1}), refused}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = ClientState{};
        // Each case stores a token and starts a rejoin before the answers come.
        apply(makeMessage(MsgRejoinToken, std::vector<std::uint8_t>(kRejoinTokenBytes, 7)));
        rejoinMessage(state, *state.rejoinToken);
        for (std::size_t k = 0; k + 1 < c.answers.size(); ++k) {
            // The place in the queue comes before the answer: nothing yet.
            const WindowUpdate u = apply(c.answers[k]);
            EXPECT_EQ(u.ticket, WindowUpdate::Ticket::Unchanged);
            EXPECT_TRUE(u.replies.empty()) << "no watching while the rejoin waits";
            EXPECT_TRUE(state.rejoining);
        }
        const WindowUpdate u = apply(c.answers.back());
        EXPECT_EQ(u.ticket, WindowUpdate::Ticket::Forget);
        EXPECT_FALSE(state.rejoinToken.has_value());
        EXPECT_FALSE(state.rejoining);
        ASSERT_FALSE(u.lines.empty());
        EXPECT_EQ(u.lines[0].text, "Your seat could not be taken back: you join as a newcomer\n");
        // A queue place with a game running, held back during the rejoin, leads to a watch request
        // once the rejoin is refused.
        EXPECT_EQ(state.watching, c.watches);
        EXPECT_EQ(u.replies.size(), c.watches ? 1u : 0u);
    }
    // Without a rejoin, a lobby keeps a token the lobby gave.
    state = ClientState{};
    apply(makeMessage(MsgRejoinToken, std::vector<std::uint8_t>(kRejoinTokenBytes, 7)));
    // With no rejoin pending, a lobby keeps the token and reports the ticket unchanged.
    EXPECT_EQ(apply(makeMessage(MsgLobby)).ticket, WindowUpdate::Ticket::Unchanged);
    EXPECT_TRUE(state.rejoinToken.has_value());
}

TEST_F(MainWindowModelTest, SeatHeldShowsInTheLogAndThePanel) {
    apply(makeMessage(MsgGameStart));
    apply(makeMessage(MsgTurnStart, {1}));
    struct Case {
        std::vector<std::uint8_t> payload;
        const char* log;
        const char* status;  // Bob's status afterwards
    };
    // The payload is the player, then the seconds held as 16 bits: 44 + 1 × 256 = 300.
    const Case cases[] = {
        {bytes({1, 60, 0}), "Bob lost the connection; the seat is held for 60 s\n", "Connection lost (seat held 60 s)"},
        {bytes({1, 44, 1}), "", "Connection lost (seat held 300 s)"},  // 16 bits, low byte first
        {bytes({1, 0, 0}), "Bob is back\n", ""},
        {bytes({1, 0, 0}), "", ""},
        {bytes({9, 60, 0}), "", ""},  // no such player
        {bytes({0, 60, 0}), "", ""},  // the own seat: the window knows better
    };
    for (const Case& c : cases) {
        // Only a change of state is logged: a new hold time for a seat already held adds no line,
        // and 0 seconds logs the return once.
        EXPECT_EQ(logOf(makeMessage(MsgSeatHeld, c.payload)), c.log);
        EXPECT_EQ(playersPanel(state)[1].status, c.status);
    }
    EXPECT_TRUE(apply(makeMessage(MsgSeatHeld, {1, 0})).lines.empty());  // too short
}

TEST_F(MainWindowModelTest, ButtonsSendTheirRequests) {
    EXPECT_EQ(chatMessage(-1).type(), MsgChat);
    // -1, meaning no line, travels as the byte 255.
    EXPECT_EQ(payloadOf(chatMessage(-1)), bytes({255}));
    EXPECT_EQ(payloadOf(chatMessage(3)), bytes({3}));
    EXPECT_EQ(endTurnMessage().size(), 2u);
    EXPECT_EQ(endTurnMessage().type(), MsgEndTurn);
    EXPECT_EQ(quitMessage().size(), 2u);
    EXPECT_EQ(quitMessage().type(), MsgQuit);
}

}  // namespace
}  // namespace tolvane::testing
