// In-memory links, the host that hands them to the server, and the bot's end.
#include "memory_link.h"

#include <sstream>

namespace tolvane::sim {

namespace {

// Appends at the end of the buffer, so bytes come out in the order they were written; it always
// reports success, and a refusal to write comes only from the callers' open() check.
bool write(std::vector<std::uint8_t>& to, std::span<const std::uint8_t> bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
    return true;
}

// A view over the message's own bytes, so it is only valid while `m` is alive.
std::span<const std::uint8_t> wireBytes(const Message& m) { return {m.data(), m.size()}; }

}  // namespace

bool Link::writeToServer(std::span<const std::uint8_t> bytes) {
    // The open() check comes before moved(), so a write on a closed link is refused and leaves the
    // activity count unchanged.
    if (!open()) return false;
    moved();
    return write(toServer_, bytes);
}

bool Link::writeToBot(std::span<const std::uint8_t> bytes) {
    if (!open()) return false;
    moved();
    return write(toBot_, bytes);
}

void Link::readAsServer(FrameReader& out) { out.take(toServer_); }

void Link::readAsBot(FrameReader& out) { out.take(toBot_); }

void Link::closeByServer() {
    // A second close returns before moved(), so each side adds at most one event however often it
    // is closed.
    if (serverClosed_) return;
    serverClosed_ = true;
    moved();
}

void Link::closeByBot() {
    if (botClosed_) return;
    botClosed_ = true;
    // What the bot had not read yet is gone with its socket.
    toBot_.clear();
    moved();
}

// Each side that was still open adds one event, so cutting a fully open link adds two.
void Link::cut() {
    closeByBot();
    closeByServer();
}

bool LinkPeer::receive(FrameReader& reader) {
    // Bytes are taken only when some are waiting; the result reflects the bot's close alone, so
    // the last bytes the bot wrote and the end of the link can arrive in the same call.
    if (link_->pendingToServer() > 0) link_->readAsServer(reader);
    return !link_->closedByBot();
}

bool LinkPeer::send(const Message& m) {
    ServerFrameTap* tap = link_->tap();
    // The tap is called before the write, so it still sees a frame that writeToBot then refuses
    // because the link is closed.
    if (tap && tap->wants(m.type())) tap->serverSent(*this, m);
    return link_->writeToBot(wireBytes(m));
}

MemoryHost::MemoryHost(ConfigSource config, std::string address)
    : config_(std::move(config)), address_(std::move(address)) {}

ConfigReport MemoryHost::readConfig(GameConfig& config) {
    if (const auto* given = std::get_if<GameConfig>(&config_)) {
        config = *given;
        return ConfigReport{true, {}};
    }
    const std::string& text = std::get<std::string>(config_);
    std::istringstream in(text);
    return loadConfig(config, in);
}

bool MemoryHost::listen(std::uint16_t port) {
    listening_ = true;
    port_ = port;
    return true;
}

// Links are handed out in the order connect() queued them.
std::unique_ptr<server::Peer> MemoryHost::accept() {
    if (backlog_.empty()) return nullptr;
    std::shared_ptr<Link> link = std::move(backlog_.front());
    backlog_.pop_front();
    return std::make_unique<LinkPeer>(std::move(link));
}

std::shared_ptr<Link> MemoryHost::connect(const bot::HostEntry& entry) {
    if (!listening_ || !entry.numeric || entry.address != address_ || entry.port != port_) return nullptr;
    auto link = std::make_shared<Link>(activity_);
    // Opening a link counts as one event, just as each write and close on it does.
    ++activity_->events;
    backlog_.push_back(link);
    return link;
}

void MemoryHost::dropWaiting() {
    // The bot still holds its shared pointer to each dropped link, so it sees closedByServer() on
    // a link that was never accepted.
    for (const std::shared_ptr<Link>& link : backlog_) link->closeByServer();
    backlog_.clear();
}

bool LinkTransport::connect(const bot::HostEntry& host) {
    // Closing first clears the reader and closes any old link from the bot's side; a refused
    // connect leaves no link at all.
    close();
    link_ = host_.connect(host);
    return link_ != nullptr;
}

void LinkTransport::send(const Message& message) {
    // With no link, or on a closed one, the frame is dropped and the bot is not told.
    if (link_) link_->writeToServer(wireBytes(message));
}

bool LinkTransport::receive(Message& out) {
    // Frames already in the reader are served first, even after the link has closed; more bytes
    // are pulled from the link only when some wait.
    if (reader_.next(out)) return true;
    if (!link_ || link_->pendingToBot() == 0) return false;
    link_->readAsBot(reader_);
    return reader_.next(out);
}

void LinkTransport::close() {
    // The reader is cleared even with no link, so partial frames never carry over to the next
    // connect.
    reader_.clear();
    if (!link_) return;
    link_->closeByBot();
    link_.reset();
}

}  // namespace tolvane::sim
