// The real server against misbehaving peers: split frames, garbage, one
// connection too many, a peer vanishing mid-frame, and a faulty config.cfg.
#include <gtest/gtest.h>

#include <thread>

#include "server_process.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(ServerRobustness, KeepsServingThroughBadPeers) {
    ServerProcess server("MinPlayers 9\nStartCards seven\n");
    TestClient a;
    ASSERT_EQ(joinServer(a, server.port()), 0);

    // A name split across two writes, with garbage and an unknown type before it.
    ASSERT_TRUE(a.sendRaw({99, 3, 1, 2, 3, 0x80, 0x85}));
    ASSERT_TRUE(a.sendRaw({MsgName, 4, 'Z', 'o'}));
    std::this_thread::sleep_for(250ms);
    ASSERT_TRUE(a.sendRaw({'e', 0}));
    auto info = a.receiveType(MsgPlayerInfo);
    ASSERT_TRUE(info);
    EXPECT_EQ(recordIn(*info).nameView(), "Zoe");

    TestClient others[7], ninth;
    for (int i = 0; i < 7; ++i) ASSERT_EQ(joinServer(others[i], server.port()), i + 1);
    ASSERT_TRUE(ninth.connect(server.port()));
    EXPECT_TRUE(ninth.closedByPeer(3s)) << "a ninth connection is closed";

    // A peer vanishing in the middle of a frame is removed; the others stay.
    TestClient& last = others[6];
    ASSERT_TRUE(others[0].sendRaw({MsgName, 10, 'h', 'a'}));
    others[0].close();
    auto moved = last.receiveType(MsgYourIndex);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->at(0), 1);
    ASSERT_TRUE(a.send(makeMessage(MsgReady, {1})));
    std::optional<Message> ready;
    do {
        ready = last.receiveType(MsgPlayerInfo);
        ASSERT_TRUE(ready);
    } while (!recordIn(*ready).ready);
    EXPECT_EQ(ready->at(0), 7) << "seven players left";
    EXPECT_EQ(recordIn(*ready).nameView(), "Zoe");

    EXPECT_TRUE(server.running());
    EXPECT_NE(server.output().find("config.cfg line 3"), std::string::npos) << server.output();
}

}  // namespace
}  // namespace tolvane::testing
