// A bot whose server goes away: it notices at once, saves its character,
// tries its servers again with growing waits on its own clock, asks for its
// held seat first when it has a rejoin token, and otherwise (or when refused)
// joins the next lobby as a newcomer in the character it already plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "bot_fixture.h"
#include "frames.h"

namespace tolvane::testing {
namespace {

const char* const kCleo = R"(<character name="Cleo"><personality/><mood p="0" a="0" d="0"/></character>)";

// What the bot tells its observers about the connection.
struct ConnectionEvents final : BotObserver {
    void connectionLost() override { ++lost; }
    void rejoinAsked() override { ++asked; }
    void rejoinAnswered(bool seated) override { answers.push_back(seated); }
    int lost = 0;
    int asked = 0;
    std::vector<bool> answers;
};

using Token = RejoinToken;

Token tokenFrom(std::uint8_t first) {
    Token t;
    std::iota(t.begin(), t.end(), first);
    return t;
}

Message tokenMessage(const Token& t) { return FrameBuilder(MsgRejoinToken).bytes(t).message(); }

// A bot seated at slot 0 of a lobby of two that has chosen Cleo.
struct SeatedBot : BotFixture {
    explicit SeatedBot(std::uint32_t reconnectMinutes = kDefaultReconnectMinutes)
        : BotFixture({{"bots/cleo.xml", kCleo}}, reconnectMinutes) {
        bot->addObserver(events);
        deliver(FrameBuilder(MsgYourIndex).byte(0).message());
        deliver(playerInfo(2, 0, player("Player 1")));
        deliver(playerInfo(2, 1, player("Rex")));
        deliver(makeMessage(MsgLobby));
        bot->tick();
    }

    // The server stops: the connection ends and nobody answers any more.
    void serverStops() {
        net.accepting = false;
        net.ended = true;
        bot->tick();
    }

    // Moves the clock to the bot's next timed work and runs it, as a driver
    // on a manual clock does; false when only frames could move it on.
    bool step() {
        const std::optional<std::uint32_t> due = bot->msUntilDue();
        if (!due) return false;
        clock.advance(*due);
        bot->tick();
        return true;
    }

    // Steps until the bot is connected again (the server answers again first).
    void reconnects() {
        net.accepting = true;
        for (int i = 0; i < 10 && bot->isCurrentState(bot->stateReconnect); ++i) step();
        ASSERT_TRUE(bot->isCurrentState(bot->stateLobby));
    }

    // A server seats the bot as a newcomer at the last of `names` (the
    // others already named); true when the bot named itself Cleo at once
    // and got ready, with nothing else said since frame `from`.
    bool welcomedAsNewcomer(std::initializer_list<const char*> names, std::size_t from) {
        const int count = static_cast<int>(names.size());
        deliver(FrameBuilder(MsgYourIndex).byte(static_cast<std::uint8_t>(count - 1)).message());
        int slot = 0;
        for (const char* name : names) deliver(playerInfo(count, slot++, player(name)));
        deliver(makeMessage(MsgLobby));
        bot->tick();
        const std::vector<Message> sent(net.sent.begin() + static_cast<std::ptrdiff_t>(from), net.sent.end());
        return sent.size() == 2 && sent[0].type() == MsgName &&
               std::string(reinterpret_cast<const char*>(sent[0].payload())) == "Cleo" && sent[1].type() == MsgReady &&
               sent[1].at(0) == 1;
    }

    ConnectionEvents events;
};

std::vector<Message> sentSince(const FakeTransport& net, std::size_t from) {
    return {net.sent.begin() + static_cast<std::ptrdiff_t>(from), net.sent.end()};
}

TEST(Reconnect, WaitsDoubleFromOneSecondToThirtyAndEachRoundTriesEveryServer) {
    SeatedBot f;
    ASSERT_EQ(f.net.sentOf(MsgName).size(), 1u);
    f.dir.write("hosts.cfg", "127.0.0.1:9001 127.0.0.1:9000\n");  // read again at every round
    f.net.attempts.clear();
    const std::uint32_t lostAt = f.clock.nowMs();
    f.serverStops();
    EXPECT_EQ(f.events.lost, 1);
    EXPECT_TRUE(f.bot->isCurrentState(f.bot->stateReconnect));
    EXPECT_TRUE(f.net.attempts.empty()) << "the first round waits a second";

    std::vector<std::uint32_t> gaps;
    std::uint32_t last = lostAt;
    for (int round = 0; round < 9; ++round) {
        const std::size_t before = f.net.attempts.size();
        ASSERT_TRUE(f.step());
        ASSERT_EQ(f.net.attempts.size(), before + 2) << "round " << round;
        EXPECT_EQ(f.net.attempts[before].port, 9001);
        EXPECT_EQ(f.net.attempts[before + 1].port, 9000);
        gaps.push_back(f.clock.nowMs() - last);
        last = f.clock.nowMs();
    }
    EXPECT_EQ(gaps, (std::vector<std::uint32_t>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000}));

    f.net.accepting = true;
    ASSERT_TRUE(f.step());
    EXPECT_EQ(f.clock.nowMs() - last, 30000u);
    EXPECT_TRUE(f.bot->isCurrentState(f.bot->stateLobby));
    EXPECT_FALSE(f.bot->gaveUp());
}

TEST(Reconnect, GivesUpOnlyAfterItsMinutesWithoutAConnection) {
    struct Case {
        std::uint32_t minutes;
        std::uint32_t runMs;       // how long the server stays away
        bool gaveUp;               // at the end of it
        std::uint32_t gaveUpAtMs;  // after the loss, when it gives up
        std::size_t rounds;        // rounds tried by then
    };
    const Case cases[] = {
        // Rounds at 1, 3, 7, 15 and 31 s; the next, at 61 s, would come too late.
        {1, 120'000, true, 60'000, 5},
        // Rounds at 1, 3, 7, 15, 31, 61, 91, ..., 571 s: 5 + 18.
        {10, 3'600'000, true, 600'000, 23},
        // 0: never; four hours bring 5 + 479 rounds (61 s to 14,401 s).
        {0, 4 * 3'600'000, false, 0, 484},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        SeatedBot f(c.minutes);
        f.net.attempts.clear();
        const std::uint32_t lostAt = f.clock.nowMs();
        f.serverStops();
        while (!f.bot->gaveUp() && f.clock.nowMs() - lostAt < c.runMs) {
            if (c.gaveUp && f.clock.nowMs() - lostAt < c.gaveUpAtMs) {
                ASSERT_LE(f.clock.nowMs() - lostAt + *f.bot->msUntilDue(), c.gaveUpAtMs);
            }
            ASSERT_TRUE(f.step());
        }
        EXPECT_EQ(f.bot->gaveUp(), c.gaveUp);
        if (c.gaveUp) {
            EXPECT_EQ(f.clock.nowMs() - lostAt, c.gaveUpAtMs);
            EXPECT_FALSE(f.bot->msUntilDue().has_value());
            // Once given up, it tries no more, whatever the clock says.
            const std::size_t tried = f.net.attempts.size();
            f.net.accepting = true;
            f.clock.advance(3'600'000);
            f.bot->tick();
            EXPECT_EQ(f.net.attempts.size(), tried);
        }
        EXPECT_EQ(f.net.attempts.size(), c.rounds);
    }
}

TEST(Reconnect, SavesTheCharacterOnceAndKeepsPlayingItAtTheNextTable) {
    SeatedBot f;
    const std::string& path = "bots/cleo.xml";
    f.bot->TEST_emotionEngine().TEST_character().mood = {0.25f, 0, 0};
    f.serverStops();
    EXPECT_NE(f.dir.read(path).find("p=\"0.250000\""), std::string::npos) << "saved when the connection ended";

    // Changes made after the save never reach the file while the bot retries.
    f.bot->TEST_emotionEngine().TEST_character().mood = {0.5f, 0, 0};
    for (int round = 0; round < 6; ++round) ASSERT_TRUE(f.step());
    f.serverStops();  // ticks again with the connection still ended
    EXPECT_EQ(f.events.lost, 1);
    EXPECT_NE(f.dir.read(path).find("p=\"0.250000\""), std::string::npos) << "saved once";
    EXPECT_TRUE(f.bot->saveNotice().empty());

    // A new server: a newcomer's welcome; the bot names itself Cleo at once.
    f.reconnects();
    EXPECT_TRUE(f.welcomedAsNewcomer({"Ada", "Bea", "Player 3"}, f.net.sent.size()));
    EXPECT_TRUE(f.events.answers.empty()) << "no token, no rejoin";
    EXPECT_EQ(f.bot->gameModel().ownIndex, 2);
    EXPECT_EQ(f.bot->gameModel().count(), 3);
}

TEST(Reconnect, AHeldTokenIsSentFirstAndTheGameGoesOnFromWhatArrives) {
    SeatedBot f;
    f.deliver(tokenMessage(tokenFrom(1)));
    f.deliver(playerInfo(2, 1, player("Rex", {5, 5, 5, 5})));
    f.deliver(makeMessage(MsgGameStart));
    f.deliver(makeMessage(MsgTurnStart, {0}));
    f.deliver(makeMessage(MsgActions, {0xFF, 3}));
    f.bot->tick();
    ASSERT_TRUE(f.bot->isCurrentState(f.bot->statePlay));
    f.serverStops();
    EXPECT_EQ(f.bot->gameModel().count(), 0) << "nothing of the lost table is kept";
    f.reconnects();
    ASSERT_EQ(f.events.asked, 1);
    const std::size_t afterRejoin = f.net.sent.size();
    ASSERT_GE(afterRejoin, 1u);
    const Message& rejoin = f.net.sent.back();
    EXPECT_EQ(rejoin.type(), MsgRejoin);
    ASSERT_EQ(rejoin.length(), kRejoinTokenBytes);
    EXPECT_TRUE(std::equal(rejoin.payload(), rejoin.payload() + kRejoinTokenBytes, tokenFrom(1).begin()));

    // The seat back, in the middle of Rex's auction: everything comes anew.
    AuctionRecord lot{};
    lot.auctioneer = 1;
    lot.offers[1] = {2, 0, 0, 0};
    f.deliver(FrameBuilder(MsgYourIndex).byte(0).message());
    f.deliver(FrameBuilder(MsgRules).record(defaultConfig().rules).message());
    f.deliver(playerInfo(2, 0, player("Cleo")));
    f.deliver(playerInfo(2, 1, player("Rex", {1, 2, 3, 4})));
    f.deliver(makeMessage(MsgGameStart));
    f.deliver(makeMessage(MsgTurnStart, {1}));
    f.deliver(FrameBuilder(MsgAuctionOpen).record(lot).message());
    f.deliver(tokenMessage(tokenFrom(101)));
    f.bot->tick();
    EXPECT_EQ(f.events.answers, std::vector<bool>{true});
    EXPECT_TRUE(f.bot->isCurrentState(f.bot->stateAuctionOffer)) << "the open auction came in the same batch";
    const GameModel& g = f.bot->gameModel();
    EXPECT_EQ(g.players[1].res, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(g.currentPlayer, 1);
    EXPECT_EQ(g.auction.auctioneer, 1);
    for (const Message& m : sentSince(f.net, afterRejoin))
        EXPECT_TRUE(m.type() != MsgName && m.type() != MsgReady)
            << "a player back in its seat does not rejoin the lobby";

    // A second drop: the token sent is void, the fresh one goes.
    f.serverStops();
    f.reconnects();
    ASSERT_EQ(f.net.sent.back().type(), MsgRejoin);
    EXPECT_TRUE(std::equal(f.net.sent.back().payload(), f.net.sent.back().payload() + kRejoinTokenBytes,
                           tokenFrom(101).begin()));

    // Refused now, and no token left: the drop after that goes without one.
    f.deliver(makeMessage(MsgQueued, {1, 1}));
    f.bot->tick();
    f.serverStops();
    f.reconnects();
    EXPECT_EQ(f.net.sentOf(MsgRejoin).size(), 2u);
}

TEST(Reconnect, ARefusedRejoinJoinsAsANewcomer) {
    struct Case {
        const char* name;
        bool queuedFirst;  // a game runs: first a place in the queue, the seat at the next lobby
    };
    const Case cases[] = {{"a lobby seat at once", false}, {"queued while a game runs", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeatedBot f;
        f.deliver(tokenMessage(tokenFrom(7)));
        f.bot->tick();
        f.serverStops();
        f.reconnects();
        const std::size_t from = f.net.sent.size();
        ASSERT_EQ(f.net.sent.back().type(), MsgRejoin);
        if (c.queuedFirst) {
            // The place in the queue comes before the answer.
            f.deliver(makeMessage(MsgQueued, {1, 1}));
            f.bot->tick();
            EXPECT_TRUE(f.events.answers.empty()) << "no answer yet";
        }
        // A token of zeros: refused.
        f.deliver(tokenMessage(RejoinToken{}));
        f.bot->tick();
        EXPECT_EQ(f.net.sent.size(), from) << "nothing to say until seated";
        EXPECT_EQ(f.events.answers, std::vector<bool>{false});
        EXPECT_TRUE(f.welcomedAsNewcomer({"Ada", "Player 2"}, from));
        EXPECT_EQ(f.events.answers, std::vector<bool>{false});
        EXPECT_TRUE(f.bot->isCurrentState(f.bot->stateLobby));

        // The next game starts and ends as any other.
        f.deliver(makeMessage(MsgGameStart));
        f.deliver(makeMessage(MsgGameOver, {0}));
        f.bot->tick();
        EXPECT_TRUE(f.bot->isCurrentState(f.bot->stateResult));
    }
}

}  // namespace
}  // namespace tolvane::testing
