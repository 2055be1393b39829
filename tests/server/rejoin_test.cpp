// Held seats and rejoining: a player whose connection drops during a game
// keeps its seat for RejoinSeconds, its turns pass and its deals end as if
// refused, and a new connection with its token takes the seat back. Every
// scenario runs under GameInvariants, checked after every pass.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "game_invariants.h"
#include "server_harness.h"
#include "status_screen.h"

namespace tolvane::testing {
namespace {

using server::statusScreen;

using Types = std::vector<std::uint8_t>;
using Payloads = std::vector<std::vector<std::uint8_t>>;

// No draws, no clocks but the one that holds seats (10 s).
std::string heldConfig(int rejoinSeconds = 10) {
    return "StartCards 0 CardsPerTurn 0 ActionsPerTurn 5 TurnSeconds 0 AuctionSeconds 0 OfferSeconds 0 "
           "RejoinSeconds " +
           std::to_string(rejoinSeconds) + "\n";
}

// Three players in a game, player 0 to move. `at[i]` is whoever holds seat i.
struct HeldTable {
    explicit HeldTable(const std::string& config = heldConfig()) : h(config) {
        h.startGame(3);
        for (int i = 0; i < 3; ++i) at[static_cast<std::size_t>(i)] = &h.player(i);
    }
    // From here on every pass is checked; records set by hand before are the
    // starting point.
    void watch() {
        invariants.emplace(h.server);
        // The harness's refusal log and the invariants both hear the server.
        both.emplace();
        both->add(&h.refusals);
        both->add(&*invariants);
        h.server.setObserver(&*both);
    }
    void step(int n = 1) {
        for (int k = 0; k < n; ++k) {
            h.pass();
            if (invariants) {
                invariants->afterPass();
                ASSERT_EQ(invariants->broken(), "");
            }
        }
    }
    TestPlayer& seat(int i) { return *at[static_cast<std::size_t>(i)]; }
    void takeAll() {
        for (TestPlayer* p : at)
            if (p) p->take();
    }
    void drop(int i) {
        seat(i).wire().vanished = true;
        step();
    }
    // The last token the server gave seat i's player.
    RejoinToken tokenOf(int i) {
        RejoinToken token{};
        const auto tokens = ofType(seat(i).wire().outbound, MsgRejoinToken);
        if (tokens.empty()) {
            ADD_FAILURE() << "no token for seat " << i;
            return token;
        }
        std::copy_n(tokens.back().payload(), token.size(), token.begin());
        return token;
    }
    // A new connection presents `token` in its first frame.
    TestPlayer& rejoinWith(const RejoinToken& token) {
        TestPlayer& p = h.connect();
        p.sendFrame(makeMessage(MsgRejoin, std::span<const std::uint8_t>(token)));
        step();
        return p;
    }
    PlayerSlot& slot(int i) { return h.server.slots[static_cast<std::size_t>(i)]; }
    void endTurn() {
        seat(h.server.current).send(MsgEndTurn);
        step(2);
    }

    ServerHarness h;
    std::array<TestPlayer*, 3> at{};
    std::optional<GameInvariants> invariants;
    std::optional<ObserverFanOut> both;
};

std::vector<std::uint8_t> seatHeldPayload(int player, int seconds) {
    return {static_cast<std::uint8_t>(player), static_cast<std::uint8_t>(seconds & 0xFF),
            static_cast<std::uint8_t>(seconds >> 8)};
}

Payloads payloadsOf(const std::vector<Message>& frames) {
    Payloads out;
    for (const Message& m : frames) out.push_back(payloadOf(m));
    return out;
}

TEST(RejoinToken, GivenAtSeatingAndRenewedForEachGame) {
    HeldTable t;
    std::array<RejoinToken, 3> atSeating{}, atStart{};
    for (int i = 0; i < 3; ++i) {
        const auto tokens = ofType(t.seat(i).wire().outbound, MsgRejoinToken);
        ASSERT_EQ(tokens.size(), 2u) << "seat " << i << ": one in the lobby, one when the game started";
        std::copy_n(tokens[0].payload(), kRejoinTokenBytes, atSeating[static_cast<std::size_t>(i)].begin());
        std::copy_n(tokens[1].payload(), kRejoinTokenBytes, atStart[static_cast<std::size_t>(i)].begin());
        EXPECT_EQ(t.slot(i).rejoinToken, atStart[static_cast<std::size_t>(i)]);
    }
    // Six draws, all different.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE(a < 3 ? atSeating[a] : atStart[a - 3], b < 3 ? atSeating[b] : atStart[b - 3]) << a << " " << b;
    // The one given in the lobby is dead once the game starts.
    t.watch();
    t.drop(1);
    t.rejoinWith(atSeating[1]);
    EXPECT_EQ(t.h.takeRefusals(), std::vector<Refusal>{Refusal::RejoinRefused});
    EXPECT_TRUE(t.slot(1).held);
}

TEST(RejoinToken, SystemSourceDrawsDifferentTokens) {
    SystemTokenSource source;
    const RejoinToken a = source.draw();
    const RejoinToken b = source.draw();
    EXPECT_NE(a, b);
}

TEST(RejoinToken, ComparisonLooksAtEveryByte) {
    RejoinToken a{};
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = static_cast<std::uint8_t>(k * 7 + 1);
    EXPECT_TRUE(sameToken(a, a));
    for (std::size_t k : {std::size_t{0}, std::size_t{7}, a.size() - 1}) {
        RejoinToken b = a;
        b[k] ^= 0x80;
        EXPECT_FALSE(sameToken(a, b)) << "byte " << k;
    }
}

// A drop in each role: what the others hear, and what the player hears when
// it comes back.
TEST(HeldSeat, DropEndsTheDealsOfThePlayerAndRejoinRestoresTheGame) {
    struct Case {
        std::string name;
        int dropped;
        std::function<void(HeldTable&)> setUp;   // records by hand, then messages under watch
        int hearer;                              // a player who is told the deal ended
        std::uint8_t endedWith;                  // how: the frame it gets (0: only a turn start)
        std::optional<std::uint8_t> dealResent;  // an open deal the rejoining player is sent
    };
    const auto auction = [](HeldTable& t) {
        t.h.record(0).res = {2, 0, 0, 0};
        t.h.record(1).res = {0, 0, 0, 1};
        t.watch();
        t.seat(0).send(MsgAuctionOpen, {2, 0, 0, 0});
        t.seat(1).send(MsgAuctionBid, {0, 0, 0, 1});
        t.step();
    };
    const auto bail = [](HeldTable& t) {
        t.h.record(1).jailed = 1;
        t.h.record(1).res = {4, 4, 0, 0};
        t.watch();
        t.seat(0).send(MsgBailOffer, {1, 1, 0, 0, 0});
        t.step();
    };
    const auto conspiracy = [](HeldTable& t) {
        t.h.record(2).bld[Guild] = 1;
        t.h.record(0).res = {8, 0, 0, 0};
        t.h.record(1).res = {8, 0, 0, 0};
        t.watch();
        t.seat(0).send(MsgConspiracyOpen, {Guild, 2, 1, 1, 0});
        t.step();
    };
    const Case cases[] = {
        {"own turn", 0, [](HeldTable& t) { t.watch(); }, 1, MsgTurnStart, std::nullopt},
        {"auctioneer", 0, auction, 2, MsgAuctionClose, std::nullopt},
        // The bid is withdrawn; the auction goes on and is resent on return.
        {"bidder", 1, auction, 0, MsgAuctionBid, MsgAuctionOpen},
        {"offering bail", 0, bail, 1, MsgBailAnswer, std::nullopt},
        {"jailed, offered bail", 1, bail, 0, MsgBailAnswer, std::nullopt},
        {"conspirator", 0, conspiracy, 1, MsgConspiracyDecide, std::nullopt},
        // Its pledge is declined; the conspiracy stays open and is resent.
        {"invited to pledge", 1, conspiracy, 0, MsgConspiracyPledge, MsgConspiracyOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldTable t(heldConfig(10));
        c.setUp(t);
        ASSERT_EQ(t.h.takeRefusals(), std::vector<Refusal>{});
        t.takeAll();
        const RejoinToken token = t.tokenOf(c.dropped);

        t.drop(c.dropped);
        t.step();  // the turn passes, if it was the player's
        EXPECT_EQ(t.h.server.count, 3);
        EXPECT_TRUE(t.slot(c.dropped).held);
        EXPECT_EQ(t.slot(c.dropped).connection, nullptr);
        const auto heard = t.seat(c.hearer).take();
        EXPECT_EQ(payloadsOf(ofType(heard, MsgSeatHeld)), (Payloads{seatHeldPayload(c.dropped, 10)}));
        ASSERT_FALSE(ofType(heard, c.endedWith).empty()) << "hearer got " << ::testing::PrintToString(typesOf(heard));
        const Message ended = ofType(heard, c.endedWith).back();
        const Deals& deals = t.h.server.deals;
        switch (c.endedWith) {
            case MsgAuctionClose:
                EXPECT_EQ(ended.signedAt(0), -1);
                EXPECT_EQ(deals.auction.auctioneer, -1);
                break;
            case MsgAuctionBid:
                EXPECT_EQ(AuctionRecord::decode(ended.payload()).offers[1][0], -1);
                EXPECT_EQ(deals.auction.auctioneer, 0);
                break;
            case MsgBailAnswer:
                EXPECT_EQ(ended.signedAt(0), -1);
                EXPECT_FALSE(deals.bailPending);
                break;
            case MsgConspiracyDecide:
                EXPECT_EQ(ended.at(0), 0);
                EXPECT_EQ(deals.conspirator, -1);
                break;
            case MsgConspiracyPledge:
                EXPECT_EQ(ConspiracyRecord::decode(ended.payload()).pledges[1][0], ConspiracyRecord::kDeclined);
                EXPECT_EQ(deals.conspirator, 0);
                break;
        }
        // Nobody waits on the player who is away.
        EXPECT_NE(t.h.server.current, c.dropped);

        t.h.clock.advance(5000);
        TestPlayer& back = t.rejoinWith(token);
        EXPECT_EQ(t.h.takeRefusals(), std::vector<Refusal>{});
        EXPECT_FALSE(t.slot(c.dropped).held);
        t.at[static_cast<std::size_t>(c.dropped)] = &back;
        const auto got = back.take();
        Types expected = {MsgQueued,     MsgYourIndex,  MsgRules,      MsgGameStart,
                          MsgPlayerInfo, MsgPlayerInfo, MsgPlayerInfo, MsgTurnStart};
        if (c.dealResent) expected.push_back(*c.dealResent);
        expected.push_back(MsgRejoinToken);
        expected.push_back(MsgSeatHeld);
        EXPECT_EQ(typesOf(got), expected);
        if (typesOf(got) == expected) {
            EXPECT_EQ(got[1].at(0), c.dropped);
            EXPECT_EQ(got[7].at(0), t.h.server.current);
            for (int j = 0; j < 3; ++j) EXPECT_EQ(recordOf(got[4 + static_cast<std::size_t>(j)]), t.h.record(j));
        }
        EXPECT_NE(t.tokenOf(c.dropped), token);
        EXPECT_EQ(payloadsOf(ofType(t.seat(c.hearer).take(), MsgSeatHeld)), (Payloads{seatHeldPayload(c.dropped, 0)}));

        // The game goes on with the player back in its turns.
        bool hadATurn = false;
        for (int turn = 0; turn < 4; ++turn) {
            t.endTurn();
            hadATurn = hadATurn || t.h.server.current == c.dropped;
        }
        EXPECT_TRUE(hadATurn);
        EXPECT_TRUE(t.h.server.inGame());
        ASSERT_TRUE(t.invariants);
        EXPECT_GT(t.invariants->turnsChecked(), 3u);
    }
}

// When the player comes back, with what, and what the server makes of it.
TEST(HeldSeat, RejoinAnswersTheTimeAndTheToken) {
    enum Token { Own, Altered, OtherSeats };
    struct Case {
        std::string name;
        int rejoinSeconds;
        std::uint32_t waitMs;  // after the drop
        Token token;
        bool seatedBack;
        int countAfter;  // players seated once the connection is answered
    };
    const Case cases[] = {
        {"back in time", 10, 9000, Own, true, 3},
        {"back too late", 10, 10100, Own, false, 2},
        {"a wrong token", 10, 1000, Altered, false, 3},
        // Seat 2 is not held: its player is still connected.
        {"the token of a seat not held", 10, 1000, OtherSeats, false, 3},
        {"seats not held at all", 0, 1000, Own, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldTable t(heldConfig(c.rejoinSeconds));
        t.watch();
        RejoinToken token = t.tokenOf(c.token == OtherSeats ? 2 : 1);
        if (c.token == Altered) token[5] ^= 1;
        t.takeAll();
        t.drop(1);
        EXPECT_EQ(t.slot(1).held, c.rejoinSeconds > 0);
        EXPECT_EQ(ofType(t.seat(0).take(), MsgSeatHeld).size(), c.rejoinSeconds > 0 ? 1u : 0u);
        t.h.clock.advance(c.waitMs - 100);
        t.step();
        TestPlayer& newcomer = t.rejoinWith(token);
        EXPECT_EQ(t.h.takeRefusals(),
                  c.seatedBack ? std::vector<Refusal>{} : std::vector<Refusal>{Refusal::RejoinRefused});
        EXPECT_EQ(t.h.server.count, c.countAfter);
        const auto got = newcomer.take();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].type(), MsgQueued);
        if (c.seatedBack) {
            EXPECT_FALSE(t.slot(1).held);
            ASSERT_GE(got.size(), 2u);
            EXPECT_EQ(got[1].type(), MsgYourIndex);
            EXPECT_TRUE(t.h.server.queue.empty());
        } else {
            // Told so (a token of zeros), then a newcomer like any other:
            // queued for the next game.
            ASSERT_EQ(typesOf(got), (Types{MsgQueued, MsgRejoinToken}));
            EXPECT_EQ(payloadOf(got[1]), std::vector<std::uint8_t>(kRejoinTokenBytes, 0));
            EXPECT_EQ(t.h.server.queue.size(), 1u);
        }
        for (int i = 0; i < t.h.server.count; ++i) EXPECT_FALSE(t.slot(i).held && t.slot(i).dead) << i;
    }
}

TEST(HeldSeat, ATokenServesOnce) {
    HeldTable t;
    t.watch();
    const RejoinToken first = t.tokenOf(1);
    t.drop(1);
    TestPlayer& back = t.rejoinWith(first);
    t.at[1] = &back;
    ASSERT_EQ(t.h.takeRefusals(), std::vector<Refusal>{});

    // The same token again, while the player sits there...
    t.rejoinWith(first);
    EXPECT_EQ(t.h.takeRefusals(), std::vector<Refusal>{Refusal::RejoinRefused});
    EXPECT_EQ(t.slot(1).connection != nullptr, true);

    // ...and once it dropped again: only the fresh one takes the seat.
    const RejoinToken second = t.tokenOf(1);
    t.drop(1);
    t.rejoinWith(first);
    EXPECT_EQ(t.h.takeRefusals(), std::vector<Refusal>{Refusal::RejoinRefused});
    EXPECT_TRUE(t.slot(1).held);
    t.rejoinWith(second);
    EXPECT_EQ(t.h.takeRefusals(), std::vector<Refusal>{});
    EXPECT_FALSE(t.slot(1).held);
    EXPECT_EQ(t.h.server.queue.size(), 2u);  // the two refused wait as newcomers
}

TEST(HeldSeat, TurnsOfAHeldSeatPassAtOnce) {
    HeldTable t;
    t.watch();
    t.drop(0);  // its own turn
    t.step();
    EXPECT_EQ(t.h.server.current, 1);
    const std::string screen = statusScreen(t.h.server);
    EXPECT_NE(screen.find("  (away)\n1 "), std::string::npos) << "seat 0 is marked on the status screen\n" << screen;
    EXPECT_EQ(screen.find("(away)"), screen.rfind("(away)")) << screen;
    t.endTurn();
    EXPECT_EQ(t.h.server.current, 2);
    t.endTurn();
    EXPECT_EQ(t.h.server.current, 1) << "seat 0 is skipped";
    // A bail offer to a player who is away is refused at once.
    t.h.record(0).jailed = 1;
    t.watch();  // from this record on
    t.seat(1).take();
    t.seat(1).send(MsgBailOffer, {0, 1, 0, 0, 0});
    t.step();
    EXPECT_FALSE(t.h.server.deals.bailPending);
    const auto answers = ofType(t.seat(1).take(), MsgBailAnswer);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].signedAt(0), -1);
}

TEST(HeldSeat, EveryoneAwayWaitsThenTheSeatsGo) {
    HeldTable t;
    t.watch();
    for (int i = 0; i < 3; ++i) t.seat(i).wire().vanished = true;
    t.step();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.slot(i).held) << i;
    const std::uint64_t turns = t.invariants->turnsChecked();
    t.step(20);
    EXPECT_EQ(t.invariants->turnsChecked(), turns) << "no turns while nobody is there";
    // The seats' time is the one clock a driver waits for: 10 s from the
    // the end of the pass that held them, and 20 passes (2 s) went by since.
    const std::optional<std::uint32_t> due = t.h.server.msUntilDue();
    ASSERT_TRUE(due);
    EXPECT_EQ(*due, 8000u);
    t.h.clock.advance(*due);
    t.step(3);
    EXPECT_FALSE(t.h.server.inGame());
    EXPECT_EQ(t.h.server.count, 0);
}

TEST(HeldSeat, QuitAndLobbyAndResultScreenDropsRemoveAtOnce) {
    {
        SCOPED_TRACE("quit during a game");
        HeldTable t;
        t.watch();
        t.seat(1).send(MsgQuit);
        t.step();
        t.seat(1).wire().vanished = true;
        t.step();
        EXPECT_EQ(t.h.server.count, 2);
    }
    {
        SCOPED_TRACE("lobby");
        ServerHarness h(heldConfig());
        h.join();
        h.join();
        h.player(1).wire().vanished = true;
        h.passes(2);
        EXPECT_EQ(h.server.count, 1);
        // A rejoin request in the lobby is refused; the connection keeps its seat.
        TestPlayer& p = h.connect();
        p.sendFrame(makeMessage(MsgRejoin, std::vector<std::uint8_t>(kRejoinTokenBytes, 0)));
        h.passes(2);
        EXPECT_EQ(h.takeRefusals(), std::vector<Refusal>{Refusal::RejoinRefused});
        EXPECT_EQ(h.server.count, 2);
    }
    {
        SCOPED_TRACE("the game ends while a seat is held");
        HeldTable t;
        t.watch();
        t.drop(2);
        ASSERT_TRUE(t.slot(2).held);
        // The two others quit: the held seat moves into slot 0, then the game
        // ends for want of players and the held seat goes with it.
        for (int i : {0, 1}) {
            t.seat(i).send(MsgQuit);
            t.step();
            t.seat(i).wire().vanished = true;
            t.step(2);
        }
        EXPECT_FALSE(t.h.server.inGame());
        for (int i = 0; i < t.h.server.count; ++i) EXPECT_FALSE(t.slot(i).held) << i;
        t.step(2);
        EXPECT_EQ(t.h.server.count, 0);
    }
}

}  // namespace
}  // namespace tolvane::testing
