// The hall's connections never wait on a peer that reads nothing: frames
// queue, go out in order once the peer reads, and a peer that lets the queue
// grow past its limit counts as dropped.
#include "outbox_peer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "frames.h"

namespace tolvane::hall {
namespace {

struct Pair {
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        // Small kernel buffers, so that the outbox fills after a few frames.
        const int small = 4096;
        for (int fd : fds) ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        hall = std::make_unique<OutboxPeer>(Connection(fds[0]));
        player = Connection(fds[1]);
    }
    std::unique_ptr<OutboxPeer> hall;
    Connection player;
};

Message numbered(int k) {
    return FrameBuilder(MsgChat).byte(static_cast<std::uint8_t>(k)).byte(static_cast<std::uint8_t>(k >> 8)).message();
}

TEST(OutboxPeer, FramesWaitForASlowReaderAndArriveWholeAndInOrder) {
    Pair p;
    // Far beyond what the kernel takes, well within the outbox.
    const int frames = 4000;
    for (int k = 0; k < frames; ++k) ASSERT_TRUE(p.hall->send(numbered(k))) << k;
    EXPECT_GT(p.hall->waiting(), 0u) << "the kernel took everything: the test shows nothing";

    FrameReader reader;
    FrameReader unused;
    int next = 0;
    for (int round = 0; round < 10000 && next < frames; ++round) {
        ASSERT_TRUE(p.hall->receive(unused));  // sends what the socket takes now
        p.player.receive(reader);
        Message m;
        while (reader.next(m)) {
            ASSERT_EQ(m.at(0) | (m.at(1) << 8), next) << "frames out of order";
            ++next;
        }
    }
    EXPECT_EQ(next, frames);
    EXPECT_EQ(p.hall->waiting(), 0u);
}

TEST(OutboxPeer, APeerThatReadsNothingPastTheLimitIsDropped) {
    Pair p;
    int sent = 0;
    while (p.hall->send(numbered(sent)) && sent < 100000) ++sent;
    EXPECT_LT(sent, 100000) << "the outbox never filled";
    EXPECT_GT(static_cast<std::size_t>(sent) * numbered(0).size(), OutboxPeer::kOutboxLimit)
        << "dropped before its outbox was full";
    FrameReader reader;
    EXPECT_FALSE(p.hall->send(numbered(0))) << "once dropped, every send fails";
    EXPECT_FALSE(p.hall->receive(reader));
}

TEST(OutboxPeer, AClosedPeerFailsTheSend) {
    Pair p;
    p.player.close();
    FrameReader reader;
    EXPECT_FALSE(p.hall->send(numbered(1)) && p.hall->receive(reader));
}

}  // namespace
}  // namespace tolvane::hall
