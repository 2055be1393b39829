// Whole games against the real server: joining, names, ready, turns with
// draws, a Palace, the result screen, a second game, and a player leaving.
#include <gtest/gtest.h>

#include "server_process.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;

const char* kConfig =
    "ChanceWood 100 ChanceStone 0 ChanceClay 0 ChangeIron 0\n"
    "CostGuild 0 0 0 0\nCostMarket 0 0 0 0\nCostManufacture 0 0 0 0\nCostTower 0 0 0 0\n"
    "CostMill 0 0 0 0\nCostWalls 0 0 0 0\nCostPalace 1 0 0 0\nActionsPerTurn 10\n";

Message bytesFrame(std::uint8_t type, const std::string& text) {
    return makeMessage(type, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void buildPalace(TestClient& c) {
    for (std::uint8_t b : {std::uint8_t{Guild}, std::uint8_t{Harbor}, std::uint8_t{Manufacture}, std::uint8_t{Walls},
                           std::uint8_t{Palace}})
        ASSERT_TRUE(c.send(makeMessage(MsgBuild, {b})));
}

TEST(ServerGame, TwoCompleteGames) {
    ServerProcess server(kConfig);
    TestClient a, b;
    ASSERT_EQ(joinServer(a, server.port()), 0);
    ASSERT_TRUE(a.send(bytesFrame(MsgName, "NineteenCharsExactl")));
    auto named = a.receiveType(MsgPlayerInfo);
    ASSERT_TRUE(named);
    EXPECT_EQ(recordIn(*named).nameView(), "NineteenCharsExactl");

    ASSERT_TRUE(b.connect(server.port()));
    std::vector<std::uint8_t> order;
    while (order.empty() || order.back() != MsgLobby) {
        auto m = b.receive();
        ASSERT_TRUE(m);
        order.push_back(m->type());
        if (m->type() == MsgName) {
            EXPECT_STREQ(reinterpret_cast<const char*>(m->payload() + 1), "NineteenCharsExactl");
        }
    }
    EXPECT_EQ(order, (std::vector<std::uint8_t>{MsgYourIndex, MsgName, MsgRules, MsgRejoinToken, MsgPlayerInfo,
                                                MsgPlayerInfo, MsgLobby}));
    ASSERT_TRUE(b.send(bytesFrame(MsgName, "TwentyCharactersLong")));  // too long: ignored
    ASSERT_TRUE(b.send(bytesFrame(MsgName, std::string("Bea", 4))));
    // The first change of player 1's name that player 0 sees is "Bea".
    std::optional<Message> renamed;
    do {
        renamed = a.receiveType(MsgPlayerInfo);
        ASSERT_TRUE(renamed);
    } while (renamed->at(1) != 1 || recordIn(*renamed).nameView() == "Player 2");
    EXPECT_EQ(recordIn(*renamed).nameView(), "Bea") << "the 20-byte name changed nothing";

    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        ASSERT_TRUE(a.send(makeMessage(MsgReady, {1})));
        ASSERT_TRUE(b.send(makeMessage(MsgReady, {1})));
        ASSERT_TRUE(a.receiveType(MsgGameStart));
        ASSERT_TRUE(b.receiveType(MsgGameStart));
        auto actions = a.receiveType(MsgActions);
        ASSERT_TRUE(actions);
        EXPECT_EQ(actions->at(1), 10);

        // Player 0 passes; player 1 draws two Wood on top of its three.
        ASSERT_TRUE(a.send(makeMessage(MsgEndTurn)));
        std::optional<Message> info;
        do {
            info = b.receive();
            ASSERT_TRUE(info);
        } while (info->type() != MsgPlayerInfo || info->at(1) != 1 || recordIn(*info).res[Wood] != 5);
        auto turn = b.receive();
        ASSERT_TRUE(turn);
        EXPECT_EQ(turn->type(), MsgTurnStart);
        EXPECT_EQ(turn->at(0), 1);
        ASSERT_TRUE(b.receiveType(MsgActions));

        // Chat reaches the other player with the sender's index.
        ASSERT_TRUE(a.send(makeMessage(MsgChat, {42})));
        auto chat = b.receiveType(MsgChat);
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->at(0), 0);
        EXPECT_EQ(chat->at(1), 42);

        buildPalace(b);
        for (TestClient* c : {&a, &b}) {
            auto over = c->receiveType(MsgGameOver);
            ASSERT_TRUE(over);
            EXPECT_EQ(over->at(0), 1);
        }
        auto winner = a.receiveType(MsgPlayerInfo);
        ASSERT_TRUE(winner);
        EXPECT_EQ(recordIn(*winner).bld[Palace], 1);
        EXPECT_EQ(recordIn(*winner).res[Wood], 4);
    }
}

TEST(ServerGame, PlayerLeavingMidGameMovesTheLastSlot) {
    // The seat of a player who drops is not held: it leaves at once.
    ServerProcess server(std::string(kConfig) + "RejoinSeconds 0\n");
    TestClient p[3];
    for (int i = 0; i < 3; ++i) ASSERT_EQ(joinServer(p[i], server.port()), i);
    for (auto& c : p) ASSERT_TRUE(c.send(makeMessage(MsgReady, {1})));
    for (auto& c : p) ASSERT_TRUE(c.receiveType(MsgGameStart));
    ASSERT_TRUE(p[0].receiveType(MsgActions));

    p[1].close();
    auto index = p[2].receiveType(MsgYourIndex);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->at(0), 1);
    // The game goes on with two: player 0 ends its turn, the moved player plays.
    ASSERT_TRUE(p[0].send(makeMessage(MsgEndTurn)));
    auto turn = p[2].receiveType(MsgTurnStart);
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->at(0), 1);
    auto actions = p[2].receiveType(MsgActions);
    ASSERT_TRUE(actions);
}

}  // namespace
}  // namespace tolvane::testing
