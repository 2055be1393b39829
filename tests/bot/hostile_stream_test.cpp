// Streams of frames no honest table sends: absurd bids, bail prices, rules
// and thefts, over and over. The character the bot saves must stay within
// the engine's safety bounds whatever arrives.
#include <gtest/gtest.h>

#include <functional>

#include "bot_fixture.h"
#include "character_checks.h"
#include "frames.h"

namespace tolvane::testing {

using namespace tolvane::bot;
namespace {

// Rules that make every amount worth a fortune and every chance certain.
Rules absurdRules() {
    // Starts from the default rules so every field not overwritten below keeps a sane value, and
    // only prices, costs, chances and the destroy cost are pushed to extremes.
    Rules r = defaultConfig().rules;
    r.price.fill(255);
    for (auto& c : r.cost) c.fill(255);
    // A million is far past any chance of 1, so every steal, guild and tower chance must be held
    // in bounds by whatever reads it, not by the rules.
    r.stealChance = r.blindStealChance = r.chancePerGuild = r.chancePerTower = 1.0e6f;
    r.bustedChance = r.bustedPerTower = 1.0e6f;
    r.destroyCost = 1.0e6f;
    return r;
}

// Builds an auction in which the auctioneer offers 1 of the first resource and asks -128 of the
// last, and one other player bids the largest amounts a signed byte holds.
AuctionRecord auctionBy(int auctioneer, int round) {
    AuctionRecord a;
    a.auctioneer = static_cast<std::int8_t>(auctioneer);
    a.offers[static_cast<std::size_t>(auctioneer)] = {1, 0, 0, -128};
    const std::int8_t bid = round % 2 == 0 ? 127 : 126;  // a changed bid is appraised again
    // The bidder is player 1 when the bot auctions and player 0 otherwise; for example auctioneer
    // 2 gives bidder 0.
    a.offers[auctioneer == 0 ? 1 : 0] = {bid, bid, bid, bid};
    // The last amount walks 0..99 with the round, so player 2's offer differs from one frame to
    // the next.
    a.offers[2] = {0, 0, 0, static_cast<std::int8_t>(round % 100)};
    return a;
}

// One hostile stream: a label for failure messages, where the bot sits in the player list, and a
// generator called once per round.
struct Case {
    const char* what;
    int own;                                          // the bot's index among Me, Ann, Ben
    std::function<std::vector<Message>(int)> frames;  // what arrives in round n
};

TEST(HostileStream, NothingThatArrivesDrivesTheCharacterOutOfBounds) {
    const Case cases[] = {
        {"bids of 127 on the bot's own auction", 0,
         [](int n) {
             std::vector<Message> out;
             // The auction is reopened every 25th round, while bids on it arrive every round and a
             // turn start every 7th.
             if (n % 25 == 0) out.push_back(FrameBuilder(MsgAuctionOpen).record(auctionBy(0, n)));
             out.push_back(FrameBuilder(MsgAuctionBid).record(auctionBy(0, n)));
             if (n % 7 == 0) out.push_back(FrameBuilder(MsgTurnStart).byte(0));
             return out;
         }},
        {"bail offers and counter-offers of 127 and -128 to the jailed bot", 0,
         [](int n) {
             // Alternates between the two extremes of a signed byte, 127 on even rounds and -128
             // on odd.
             const std::int8_t a = n % 2 == 0 ? 127 : -128;
             std::vector<Message> out = {indexAndAmountsFrame(MsgBailOffer, 1, {a, a, a, a}),
                                         indexAndAmountsFrame(MsgCounterOffer, 2, {a, 1, a, 1})};
             // Every third round a bail answer with an extreme first amount also arrives.
             if (n % 3 == 0) out.push_back(FrameBuilder(MsgBailAnswer).byte(1).byte(0).amounts({a, 0, 0, 0}));
             if (n % 7 == 0) out.push_back(FrameBuilder(MsgTurnStart).byte(1));
             return out;
         }},
        {"thefts, Palaces and the bot's own turns under rules worth a fortune", 1,
         [](int n) {
             std::vector<Message> out;
             // The absurd rules are resent every 10th round, so frames read under them keep
             // arriving after each reload.
             if (n % 10 == 0) out.push_back(FrameBuilder(MsgRules).record(absurdRules()));
             out.push_back(FrameBuilder(MsgTurnStart).byte(static_cast<std::uint8_t>(n % 3)));
             // The steal frame's first byte cycles 0..3 and its signed last byte -1..1.
             out.push_back(FrameBuilder(MsgSteal).byte(static_cast<std::uint8_t>(n % 4)).byte(1).signedByte(n % 3 - 1));
             out.push_back(FrameBuilder(MsgBuild).byte(n % 2 == 0 ? Palace : Guild));
             out.push_back(FrameBuilder(MsgAuctionOpen).record(auctionBy(n % 3, n)));
             out.push_back(FrameBuilder(MsgAuctionClose).signedByte(1));
             out.push_back(FrameBuilder(MsgActions).byte(0xFF).byte(3));
             return out;
         }},
    };
    // Each case gets a fresh fixture and character file, so no case inherits feelings from
    // another.
    for (const Case& c : cases) {
        BotFixture f;
        f.dir.write("bots/me.xml",
                    R"(<character name="Me"><personality extraversion="1" neuroticism="1"/></character>)");
        ASSERT_TRUE(f.bot->TEST_emotionEngine().loadCharacter(f.dir.path() / "bots" / "me.xml"));
        std::vector<PlayerRecord> players = {player("Ann", {9, 9, 9, 9}, {3, 3, 3, 3, 3, 3, 0}),
                                             player("Ben", {200, 200, 200, 200})};
        // Inserts the bot at its case index; with own 1 the order is Ann, Me, Ben.
        players.insert(players.begin() + c.own, player("Me", {50, 50, 50, 50}, {3, 0, 0, 0, 0, 0, 0}));
        f.startGame(players, c.own);
        // Index 0 is the bot when own is 0 and Ann when own is 1, so the jail applies to whoever
        // sits first.
        f.bot->TEST_gameModel().players[0].jailed = 1;
        f.bot->TEST_gameModel().rules = absurdRules();
        // 600 rounds of 3000 ms each cover 1,800,000 ms of game clock.
        for (int n = 0; n < 600; ++n) {
            for (const Message& m : c.frames(n)) f.deliver(m);
            f.bot->tick();
            f.clock.advance(3000);
            const auto problem = characterProblem(f.bot->emotionEngine().character());
            // Checked after every round so a failure names the round; gtest streams the message,
            // and so dereferences the problem, only when the assertion fails.
            ASSERT_FALSE(problem) << c.what << ", round " << n << ": " << *problem;
        }
        ASSERT_TRUE(f.bot->emotionEngine().saveCharacter()) << c.what;
        // The saved file is checked too, since values can stay in bounds in memory yet be written
        // out of them.
        const auto problem = characterFileProblem(f.dir.read("bots/me.xml"));
        EXPECT_FALSE(problem) << c.what << ": " << *problem;
    }
}

}  // namespace
}  // namespace tolvane::testing
