/*
 * Checks two parts of getting back into a game. ReconnectPlan is a timer fed the current time in
 * ms: it says when the next reconnect try is due, backs off after each failure and gives up after
 * a minute. RejoinTicket is a server address with a 16-byte token, kept as one text line and read
 * back.
 */
#include "session_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

// A manual clock: every figure is in ms since the drop at t = 0.
TEST(ReconnectPlanTest, TriesBackOffFromOneSecondToTenUntilTheSeatIsGiven) {
    ReconnectPlan plan;
    EXPECT_FALSE(plan.active());
    EXPECT_FALSE(plan.due(0));
    plan.start(0);
    // Tries at 1, 1+2, 3+4, 7+8, then every 10 s; the last at 60 s itself.
    const std::vector<std::int64_t> expected = {1000, 3000, 7000, 15000, 25000, 35000, 45000, 55000, 60000};
    std::vector<std::int64_t> tries;
    // Waits double from 1 s and stop growing at 10 s. 55000 + 10000 would pass 60000, so the last
    // try falls on 60000 itself, and the failure there ends the plan.
    for (std::int64_t now = 0; now <= 70000 && plan.active(); now += 100) {
        if (!plan.due(now)) continue;
        tries.push_back(now);
        plan.failed(now);
    }
    EXPECT_EQ(tries, expected);
    EXPECT_FALSE(plan.active());
    EXPECT_FALSE(plan.failed(70000));
}

TEST(ReconnectPlanTest, CountdownRoundsUpAndReconnectNowMakesATryDue) {
    ReconnectPlan plan;
    plan.start(5000);
    struct Case {
        std::int64_t now;
        const char* text;
    };
    const Case cases[] = {
        {5000, "Reconnecting in 1 s..."},
        {5999, "Reconnecting in 1 s..."},
        {6000, "Reconnecting..."},
    };
    // Whole seconds round up, so one ms left still reads 1 s; with nothing left, the text drops
    // the count.
    for (const Case& c : cases) EXPECT_EQ(plan.countdownText(c.now), c.text) << c.now;
    ASSERT_TRUE(plan.failed(6000));  // next at 8000
    EXPECT_EQ(plan.countdownText(6000), "Reconnecting in 2 s...");
    ASSERT_TRUE(plan.failed(8000));  // next at 12000
    EXPECT_EQ(plan.countdownText(9001), "Reconnecting in 3 s...");
    EXPECT_FALSE(plan.due(9001));
    plan.tryNow(9001);
    EXPECT_TRUE(plan.due(9001));
    // Reconnect now does not reset the backoff: the next wait is 8 s.
    ASSERT_TRUE(plan.failed(9001));
    // The waits so far ran 1, 2 and 4 s, so the next is 8 s even though this try came early.
    EXPECT_EQ(plan.waitMs(9001), 8000);
    plan.stop();
    EXPECT_FALSE(plan.due(100000));
    // A stopped plan ignores tryNow.
    plan.tryNow(100000);
    EXPECT_FALSE(plan.due(100000));
}

TEST(RejoinTicketTest, KeptAsOneLineAndReadBack) {
    RejoinTicket ticket{{"tolvane.example.org", 8080, "server"}, {}};
    // Setting byte i to i * 17 gives 00, 11 up to ff, which makes the hex order easy to check.
    for (std::size_t i = 0; i < ticket.token.size(); ++i) ticket.token[i] = static_cast<std::uint8_t>(i * 17);
    const std::string text = ticket.text();
    EXPECT_EQ(text, "tolvane.example.org:8080 00112233445566778899aabbccddeeff");
    const auto back = RejoinTicket::fromText(text, "settings");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->token, ticket.token);
    // isFor compares host and port only; the origin plays no part.
    EXPECT_TRUE(back->isFor(ServerAddress{"tolvane.example.org", 8080, "hosts.cfg line 1"}));
    EXPECT_FALSE(back->isFor(ServerAddress{"tolvane.example.org", 8081, ""}));
    EXPECT_FALSE(back->isFor(ServerAddress{"127.0.0.1", 8080, ""}));
    EXPECT_EQ(RejoinTicket::fromText("10.0.0.1:80 00112233445566778899AABBCCDDEEFF", "")->token, ticket.token);
}

TEST(RejoinTicketTest, LinesThatAreNoTicketAreRefused) {
    // Refused in turn: no text, no token, an empty token, 15 bytes, 17 bytes, a port over 65535, a
    // non-hex digit, and no port.
    for (const char* text :
         {"", "10.0.0.1:80", "10.0.0.1:80 ", "10.0.0.1:80 00112233445566778899aabbccddee",
          "10.0.0.1:80 00112233445566778899aabbccddeeff00", "10.0.0.1:99999 00112233445566778899aabbccddeeff",
          "10.0.0.1:80 0011223344556677889gaabbccddeeff", "10.0.0.1 00112233445566778899aabbccddeeff"})
        EXPECT_FALSE(RejoinTicket::fromText(text, "settings").has_value()) << text;
}

}  // namespace
}  // namespace tolvane::testing
