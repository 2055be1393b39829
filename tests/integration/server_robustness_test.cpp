// The real server against misbehaving peers: split frames, garbage, one
// connection too many, a peer vanishing mid-frame, and a faulty config.cfg.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>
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

// Resident memory of a process in KiB, from /proc.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A client that writes junk frames as fast as the socket takes them for
// three seconds: the server handles no more than its frame budget, holds a
// bounded buffer, writes a bounded log, drops the flooder and still seats a
// newcomer.
TEST(ServerRobustness, AFloodIsBoundedAndDropped) {
    ServerProcess server("FramesPerSecond 200\nFloodSeconds 2\nMinPlayers 3\n");
    TestClient flooder, steady;
    ASSERT_EQ(joinServer(flooder, server.port()), 0);
    ASSERT_EQ(joinServer(steady, server.port()), 1);
    std::this_thread::sleep_for(300ms);
    const long memoryBefore = residentKiB(server.pid());
    const std::size_t logBefore = server.output().size();

    JunkFlood flood(7);  // seeded: the same frames every run
    std::uint64_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) {
        const std::size_t n = flood.writeTo(flooder.connection().fd());
        sent += n;
        if (n == 0) std::this_thread::sleep_for(1ms);  // the server reads no more: its buffers are full
    }
    const long memoryGrowth = residentKiB(server.pid()) - memoryBefore;
    const std::size_t logGrowth = server.output().size() - logBefore;
    ASSERT_GT(sent, 0u);
    std::printf("flood of %llu bytes in 3 s: server memory grew %ld KiB, its log %zu bytes\n",
                static_cast<unsigned long long>(sent), memoryGrowth, logGrowth);
    EXPECT_LT(memoryGrowth, 4096) << "KiB after " << sent << " bytes";
    // 200 frames a second, one log line each at the most, for 3 s.
    EXPECT_LT(logGrowth, 3u * 200u * 120u) << server.output().substr(logBefore, 2000);
    EXPECT_TRUE(flooder.closedByPeer(5s)) << "the flooder is dropped";
    EXPECT_NE(server.output().find("flood: "), std::string::npos);
    TestClient newcomer;
    EXPECT_EQ(joinServer(newcomer, server.port()), 1) << "a newcomer takes the flooder's seat";
    EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace tolvane::testing
