// The bot farm's loop: epoll over the bots' sockets and their timed work.
#include "bot_farm.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>

#include "hall_messages.h"
#include "messages.h"
#include "text.h"

namespace tolvane::bot {

namespace {

// Sums what one bot does into the farm's counts.
class MemberObserver final : public BotObserver {
public:
    // Every member's observer adds into the same FarmCounts; the three flags tie this bot's share
    // of the counts to this bot, so left() takes back exactly what it added.
    explicit MemberObserver(FarmCounts& counts) : counts_(counts) {}
    // A failed try changes nothing. Each success adds one to the farm's connected count and marks
    // this bot, so left() can take the one back.
    void connectAttempted(const HostEntry&, bool connected) override {
        if (!connected) return;
        ++counts_.connected;
        connected_ = true;
    }
    // A bot adds to the seated count only once until left() clears the flag, so being seated again
    // after a reconnect counts again.
    void seated(int) override {
        if (!seated_) ++counts_.seated;
        seated_ = true;
    }
    // gamesOver counts every game end. sawAGameEnd counts bots, each at most once for its whole
    // life, since left() never clears that flag.
    void gameOver(int) override {
        ++counts_.gamesOver;
        if (!sawAGameEnd_) ++counts_.sawAGameEnd;
        sawAGameEnd_ = true;
    }
    // Each loss is counted, and the bot drops out of the connected and seated counts until it
    // connects again.
    void connectionLost() override {
        ++counts_.lostConnections;
        left();
    }
    void hallRefused(std::string_view, std::uint8_t) override { ++counts_.refused; }
    // One flag for the whole farm: set by whichever bot first meets a server that is no hall,
    // never cleared here.
    void notAHall(std::string_view) override { counts_.notAHall = true; }
    // The bot has no connection (or leaves the loop): it counts no more as connected or seated.
    void left() {
        if (connected_) --counts_.connected;
        if (seated_) --counts_.seated;
        connected_ = seated_ = false;
    }

private:
    FarmCounts& counts_;
    bool connected_ = false;
    bool seated_ = false;
    bool sawAGameEnd_ = false;
};

using SteadyTime = std::chrono::steady_clock::time_point;

// A bot's connection with its requests timed: the sample runs from the
// first request sent since the last answer to the next frame taken.
class TimedTransport final : public Transport {
public:
    // wokeAt is the farm's own field, stamped after each wait. A sample therefore ends when the
    // loop woke, not when this bot got round to reading the frame.
    TimedTransport(SocketTransport& inner, LatencyRecord& record, const SteadyTime& wokeAt)
        : inner_(inner), record_(record), wokeAt_(wokeAt) {}
    bool connect(const HostEntry& host) override {
        // An answer cannot arrive on a new connection, so a request still being timed is
        // forgotten.
        asked_.reset();
        return inner_.connect(host);
    }
    void send(const Message& m) override {
        // Only the first answered request since the last sample starts the clock. Later requests
        // before an answer neither restart it nor change type_.
        if (!asked_ && LatencyRecord::answered(m.type())) {
            asked_ = std::chrono::steady_clock::now();
            type_ = m.type();
        }
        inner_.send(m);
    }
    bool receive(Message& out) override {
        if (!inner_.receive(out)) return false;
        // A frame the loop woke for before the request left is no answer to it.
        if (asked_ && wokeAt_ > *asked_) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wokeAt_ - *asked_).count();
            // The microseconds are clamped to the uint32 range, so a very long wait saturates
            // instead of wrapping.
            record_.add(
                static_cast<std::uint32_t>(std::min<std::int64_t>(us, std::numeric_limits<std::uint32_t>::max())),
                type_);
            asked_.reset();
        }
        return true;
    }
    bool closed() const override { return inner_.closed(); }

private:
    SocketTransport& inner_;
    LatencyRecord& record_;
    const SteadyTime& wokeAt_;
    std::optional<SteadyTime> asked_;
    std::uint8_t type_ = 0;
};

// A nearest-rank quantile. With 10 samples and q=0.9: 9 - 1e-9 rounds up to 9, giving index 8, the
// ninth smallest. With 3 samples and q=0.5: 1.5 rounds up to 2, giving index 1. q=0 gives index 0,
// and empty input gives 0.
std::uint32_t quantileOf(const std::vector<std::uint32_t>& sorted, double q) {
    if (sorted.empty()) return 0;
    // The smallest rank whose share reaches q (a hair under it for rounding).
    const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size()) - 1e-9);
    const std::size_t at = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    return sorted[std::min(at, sorted.size() - 1)];
}

}  // namespace

// The request types that get an answer from the server. Only these start a latency sample in
// TimedTransport::send.
bool LatencyRecord::answered(std::uint8_t type) {
    switch (type) {
        case MsgEndTurn:  // the next turn starts, or the game ends
        case MsgBuild:    // the records, then the building, to everybody
        case MsgTrade:
        case MsgBuyResources:
        case MsgSteal:
        case MsgAuctionOpen:
        case MsgListTables:  // a hall's answers
        case MsgJoinTable:
        case MsgWatchTable:
        case MsgOpenTable:
            return true;
        default:
            return false;
    }
}

std::uint32_t LatencyRecord::quantile(double q) const {
    // Sorts a copy, so samples_ keeps its arrival order and stays paired index by index with
    // types_.
    std::vector<std::uint32_t> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    return quantileOf(sorted, q);
}

// The file is truncated first. The result is false if any write or the flush left the stream
// failed.
bool LatencyRecord::write(const std::filesystem::path& file) const {
    std::vector<std::uint32_t> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    std::ofstream out(file, std::ios::trunc);
    double sum = 0;
    for (const std::uint32_t us : sorted) sum += us;
    out << "# request-to-answer latency of a bot farm, microseconds\n";
    out << "samples " << sorted.size() << "\n";
    out << "mean_us " << static_cast<std::uint64_t>(sorted.empty() ? 0 : sum / static_cast<double>(sorted.size()))
        << "\n";
    out << "p50_us " << quantileOf(sorted, 0.5) << "\n";
    out << "p90_us " << quantileOf(sorted, 0.9) << "\n";
    out << "p99_us " << quantileOf(sorted, 0.99) << "\n";
    out << "p999_us " << quantileOf(sorted, 0.999) << "\n";
    out << "max_us " << (sorted.empty() ? 0 : sorted.back()) << "\n";
    // The bounds double from 1, and each line counts the samples above the previous bound and up
    // to this one; empty bins are skipped. Samples 3, 3, 5 give "le_us 4 2" and "le_us 8 1".
    std::size_t k = 0;
    for (std::uint64_t bound = 1; k < sorted.size(); bound *= 2) {
        std::size_t n = 0;
        for (; k < sorted.size() && sorted[k] <= bound; ++k) ++n;
        if (n > 0) out << "le_us " << bound << " " << n << "\n";
    }
    std::array<std::vector<std::uint32_t>, 256> byType;
    // types_[i] is the request type of samples_[i], and the byte indexes one of the 256 bins.
    for (std::size_t i = 0; i < samples_.size(); ++i) byType[types_[i]].push_back(samples_[i]);
    for (std::size_t t = 0; t < byType.size(); ++t) {
        std::vector<std::uint32_t>& of = byType[t];
        if (of.empty()) continue;
        std::sort(of.begin(), of.end());
        out << "type " << messageName(static_cast<std::uint8_t>(t), Direction::ToServer) << " " << of.size() << " "
            << quantileOf(of, 0.5) << " " << quantileOf(of, 0.99) << "\n";
    }
    out.flush();
    return static_cast<bool>(out);
}

// socket must stay declared before timed, because timed takes a reference to it in the
// constructor. Members are held by unique_ptr, so these addresses stay fixed as members_ grows.
struct BotFarm::Member {
    Member(LatencyRecord& record, const SteadyTime& wokeAt) : timed(socket, record, wokeAt) {}
    SocketTransport socket;
    TimedTransport timed;
    std::unique_ptr<Bot> bot;
    std::unique_ptr<MemberObserver> observer;
    int fd = -1;                       // the socket epoll watches for it, -1: none
    // Tells a reconnect apart even when the new socket gets the same descriptor number.
    std::uint64_t connection = 0;      // socket.connections() when fd was added
    // Mirrors this member's entry in dues_, so the entry can be found and erased.
    std::optional<std::uint64_t> due;  // its next timed work, in farm milliseconds
    bool ended = false;
};

// All bots share one BotFiles. The hosts come from the folder unless the setup gives files, and
// delays is always a default Delays. Logs go nowhere, characters may be shared, and no trace is
// written.
BotFarm::BotFarm(Clock& clock, int count, BotSetup setup) : clock_(clock) {
    auto files = std::make_shared<BotFiles>(setup.files ? *setup.files : BotFiles{});
    if (!setup.files) files->hosts = readHostsFile(setup.folder / "hosts.cfg");
    files->delays = Delays{};
    setup.files = files;
    setup.log = &noLog_;
    setup.shareCharacters = true;
    setup.trace = nullptr;
    for (int i = 0; i < count; ++i) {
        auto m = std::make_unique<Member>(latency_, wokeAt_);
        BotSetup own = setup;
        // Bot i gets seed delaySeed + i, so the bots' pauses differ (the sum wraps in uint32).
        own.delaySeed = setup.delaySeed + static_cast<std::uint32_t>(i);
        m->bot = std::make_unique<Bot>(m->timed, clock_, std::move(own));
        m->observer = std::make_unique<MemberObserver>(counts_);
        m->bot->addObserver(*m->observer);
        members_.push_back(std::move(m));
    }
    tickedThisPass_.assign(members_.size(), 0);
    // The baseline from which now() adds up the clock's elapsed time.
    lastMs_ = clock_.nowMs();
}

BotFarm::~BotFarm() {
    members_.clear();  // the sockets close before the epoll that watches them
    if (epoll_ >= 0) ::close(epoll_);
}

void BotFarm::addObserver(BotObserver& observer) {
    for (auto& m : members_) m->bot->addObserver(observer);
}

// Adds the clock's differences into a 64-bit farm time that only rises from construction, which is
// the time dues_ is keyed by.
std::uint64_t BotFarm::now() {
    const std::uint32_t ms = clock_.nowMs();
    farmMs_ += elapsedMs(lastMs_, ms);
    lastMs_ = ms;
    return farmMs_;
}

// Starts the next n members in order; a negative n counts as 0, and the total is capped at size().
// Returns how many connected, or -1 with error set when the event loop cannot be made.
int BotFarm::startSome(int n, std::string& error) {
    if (epoll_ < 0) epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) {
        error = std::string("cannot make the event loop: ") + std::strerror(errno);
        return -1;
    }
    const int from = started_;
    started_ = std::min(size(), started_ + std::max(n, 0));
    running_ += started_ - from;
    wokeAt_ = std::chrono::steady_clock::now();
    int connected = 0;
    for (auto i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(started_); ++i) {
        Member& m = *members_[i];
        // A bot still in stateConnect after this first tick reached no server, and is ended at
        // once.
        m.bot->tick();  // start-up: the files, then one attempt on every server listed
        if (m.bot->isCurrentState(m.bot->stateConnect)) {
            end(i, "no server answered: " + m.socket.lastFailure());
            continue;
        }
        ++connected;
        refresh(i);
    }
    return connected;
}

void BotFarm::runOnce(int maxWaitMs) {
    std::uint64_t at = now();
    // The wait is shortened to the earliest due. For example, at 1000 with a due at 1040 and
    // maxWaitMs 100, it waits 40; with a due at 990 it waits 0. With no epoll yet, nothing waits.
    int waitMs = std::max(maxWaitMs, 0);
    if (!dues_.empty()) {
        const std::uint64_t first = dues_.begin()->first;
        waitMs = first <= at ? 0 : static_cast<int>(std::min<std::uint64_t>(first - at, waitMs));
    }
    // At most 256 events a pass; epoll is level-triggered here, so sockets still ready are
    // reported again on the next wait.
    std::array<epoll_event, 256> events{};
    const int ready = epoll_ < 0 ? 0 : ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), waitMs);
    wokeAt_ = std::chrono::steady_clock::now();
    toTick_.clear();
    // A member woken both by its socket and by its due is ticked once; ended members are skipped.
    const auto take = [&](std::size_t i) {
        if (tickedThisPass_[i] || members_[i]->ended) return;
        tickedThisPass_[i] = 1;
        toTick_.push_back(i);
    };
    for (int e = 0; e < ready; ++e) take(static_cast<std::size_t>(events[static_cast<std::size_t>(e)].data.u64));
    at = now();
    while (!dues_.empty() && dues_.begin()->first <= at) {
        const std::size_t i = dues_.begin()->second;
        dues_.erase(dues_.begin());
        members_[i]->due.reset();
        take(i);
    }
    // All members are gathered before any is ticked. A due that refresh sets during these ticks,
    // even one of 0 ms, therefore waits for the next pass.
    for (const std::size_t i : toTick_) tickMember(i);
    for (const std::size_t i : toTick_) tickedThisPass_[i] = 0;
}

void BotFarm::tickMember(std::size_t i) {
    members_[i]->bot->tick();
    refresh(i);
}

// Runs after every tick. It ends a bot the hall refused or that gave up, watches a newly made
// socket, and replaces the bot's due with a fresh one.
void BotFarm::refresh(std::size_t i) {
    Member& m = *members_[i];
    if (m.ended) return;
    if (const std::optional<std::uint8_t> refusal = m.bot->hallRefusal())
        return end(i, "table \"" + printableText(m.bot->setup().table) +
                          "\" refused: " + std::string(hallRefusalText(*refusal)));
    if (m.bot->gaveUp()) return end(i, "no server answered again after the connection was lost");
    // A closed socket has left the epoll with its last descriptor; only a
    // new connection is added.
    const int fd = m.socket.fd();
    if (m.socket.connections() != m.connection || fd != m.fd) {
        m.fd = -1;
        m.connection = m.socket.connections();
        if (fd >= 0) {
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP;
            event.data.u64 = i;
            if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0) m.fd = fd;
        }
    }
    // The old due is dropped first, so each member has at most one entry in dues_.
    if (m.due) dues_.erase({*m.due, i});
    m.due.reset();
    if (const std::optional<std::uint32_t> due = m.bot->msUntilDue()) {
        // Now 5000 with msUntilDue 250 gives a due of 5250.
        m.due = now() + *due;
        dues_.insert({*m.due, i});
    }
}

// Does nothing for a member already ended. Otherwise lastEnd_ keeps only the newest reason, and
// the member leaves epoll, dues_ and the counts.
void BotFarm::end(std::size_t i, std::string why) {
    Member& m = *members_[i];
    if (m.ended) return;
    m.ended = true;
    --running_;
    lastEnd_ = std::move(why);
    if (m.fd >= 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, m.fd, nullptr);
    m.fd = -1;
    if (m.due) dues_.erase({*m.due, i});
    m.due.reset();
    m.observer->left();
}

// Ended members are skipped; the others say goodbye and save, but are not marked ended.
void BotFarm::stop() {
    for (auto& m : members_)
        if (!m->ended) m->bot->exitHandler();
}

}  // namespace tolvane::bot
