// Connections without sockets: a Link carries bytes both ways between a
// server-side Peer and a bot-side Transport, and a MemoryHost plays the part
// of the server's listening socket and config.cfg. Everything lives in one
// thread; nothing blocks, sleeps or touches the file system.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "peer.h"
#include "protocol.h"
#include "rules.h"
#include "transport.h"

namespace tolvane::sim {

// Sees the frames the server sends on the links of one host, as they are sent
// (also on a link the bot has already closed): every frame, or only the
// message types it names (checked before the call, as most frames of a game
// are of types a tap does not count).
class ServerFrameTap {
public:
    ServerFrameTap() { types.set(); }
    explicit ServerFrameTap(std::initializer_list<std::uint8_t> only) {
        for (std::uint8_t t : only) types.set(t);
    }
    virtual ~ServerFrameTap() = default;
    // `to` is the server's end of the link the frame goes on.
    virtual void serverSent(const server::Peer& to, const Message& m) = 0;
    bool wants(std::uint8_t type) const { return types.test(type); }

private:
    std::bitset<256> types;
};

// What the links of one host share: a count of everything that happens on
// them (bytes written, connections opened and closed), which a driver
// compares between two readings to tell whether anything moved, and who
// watches the server's frames.
struct Activity {
    std::uint64_t events = 0;
    ServerFrameTap* tap = nullptr;
};

// One connection. Each direction is a byte stream: whole frames go in, in
// order, and come out as they went in. Either side may close; what the other
// side then sees is what a program sees of a TCP peer that went away: bytes
// already written can still be read, sends fail (the server) or vanish (the
// bot), and the server's receive reports the connection closed.
class Link {
public:
    explicit Link(std::shared_ptr<Activity> activity = std::make_shared<Activity>()) : activity_(std::move(activity)) {}

    // Writes as the bot would (toward the server) or as the server would
    // (toward the bot). Any bytes at all: frames, partial frames or garbage.
    // False, and nothing written, once either side has closed.
    bool writeToServer(std::span<const std::uint8_t> bytes);
    bool writeToBot(std::span<const std::uint8_t> bytes);
    // Moves every byte waiting for that side into `out`.
    void readAsServer(FrameReader& out);
    void readAsBot(FrameReader& out);
    std::size_t pendingToServer() const { return toServer_.size(); }
    std::size_t pendingToBot() const { return toBot_.size(); }

    void closeByServer();
    void closeByBot();
    bool closedByServer() const { return serverClosed_; }
    bool closedByBot() const { return botClosed_; }
    bool open() const { return !serverClosed_ && !botClosed_; }
    // The network between the two ends fails: both see the connection end,
    // what the bot had not read yet is lost, and neither said goodbye.
    void cut();
    ServerFrameTap* tap() const { return activity_->tap; }

private:
    void moved() { ++activity_->events; }

    std::shared_ptr<Activity> activity_;
    std::vector<std::uint8_t> toServer_;
    std::vector<std::uint8_t> toBot_;
    bool serverClosed_ = false;
    bool botClosed_ = false;
};

// The server's end of a link. Destroying it (the server dropping the slot)
// closes the link from the server's side.
class LinkPeer final : public server::Peer {
public:
    explicit LinkPeer(std::shared_ptr<Link> link) : link_(std::move(link)) {}
    ~LinkPeer() override { link_->closeByServer(); }
    LinkPeer(const LinkPeer&) = delete;
    LinkPeer& operator=(const LinkPeer&) = delete;

    bool receive(FrameReader& reader) override;
    bool send(const Message& m) override;

private:
    std::shared_ptr<Link> link_;
};

// config.cfg's contents, or the configuration itself.
using ConfigSource = std::variant<std::string, GameConfig>;

// The server's outside world in memory. listen() succeeds on any port; from
// then on a connect() naming this host's address and that port opens a link
// that waits, like a connection in a listen backlog, until accept() takes it.
class MemoryHost final : public server::ServerHost {
public:
    explicit MemoryHost(ConfigSource config = std::string(), std::string address = "127.0.0.1");

    // Text is read as config.cfg would be (an empty text changes nothing);
    // a GameConfig replaces the defaults whole.
    ConfigReport readConfig(GameConfig& config) override;
    bool listen(std::uint16_t port) override;
    std::unique_ptr<server::Peer> accept() override;

    // The bot's side of connecting: a new link, or nothing when the entry is
    // not this host's numeric address and listening port (refused, as a TCP
    // connect would be).
    std::shared_ptr<Link> connect(const bot::HostEntry& entry);

    const std::string& address() const { return address_; }
    bool listening() const { return listening_; }
    std::uint16_t port() const { return port_; }
    std::size_t waiting() const { return backlog_.size(); }
    // The listening socket goes away with the server that owned it: the
    // connections still waiting in its backlog are closed by the server's
    // side without ever having been accepted.
    void dropWaiting();
    // Shared with every link this host opened; outlives the host if they do.
    const Activity& activity() const { return *activity_; }
    // From now on the tap (which must outlive the links, or be replaced
    // before it goes) sees every frame the server sends; nullptr for nobody.
    void setTap(ServerFrameTap* tap) { activity_->tap = tap; }

private:
    ConfigSource config_;
    std::string address_;
    bool listening_ = false;
    std::uint16_t port_ = 0;
    std::deque<std::shared_ptr<Link>> backlog_;
    std::shared_ptr<Activity> activity_ = std::make_shared<Activity>();
};

// The bot's end: connects through a MemoryHost, which must outlive it. A new
// connect() first closes the link it replaces, as the bot's socket would.
// When `reportsEnd` is set, closed() tells the bot that its link has ended,
// as the socket transport does; otherwise the link looks open for ever, as
// the simulator's tables have always seen it.
class LinkTransport final : public bot::Transport {
public:
    explicit LinkTransport(MemoryHost& host, bool reportsEnd = false) : host_(host), reportsEnd_(reportsEnd) {}
    ~LinkTransport() override { close(); }
    LinkTransport(const LinkTransport&) = delete;
    LinkTransport& operator=(const LinkTransport&) = delete;

    bool connect(const bot::HostEntry& host) override;
    void send(const Message& message) override;
    bool receive(Message& out) override;
    bool closed() const override { return reportsEnd_ && link_ && !link_->open(); }
    // Connected on an open link with nothing to read: a pass of the bot's
    // loop would find no frame here and no end of the link.
    bool quiet() const { return link_ && link_->open() && link_->pendingToBot() == 0 && reader_.buffered() == 0; }

    // The bot's side goes away (the program exits or drops its socket).
    void close();
    // The current link, or nullptr before the first connect and after close().
    Link* link() const { return link_.get(); }

private:
    MemoryHost& host_;
    bool reportsEnd_;
    std::shared_ptr<Link> link_;
    FrameReader reader_;
};

}  // namespace tolvane::sim
