// Many bots in one process on one event loop, to load a server or a hall:
// each bot has its own connection, and one epoll over their sockets with the
// bots' own timed work (msUntilDue) decides which bots a pass ticks. A bot
// refused by a hall or that gave up reconnecting leaves the loop. The farm
// times its bots' requests against the server's answers (LatencyRecord).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bot.h"
#include "socket_transport.h"

namespace tolvane::bot {

// What the bots of a farm have done so far, summed over all of them.
struct FarmCounts {
    int connected = 0;  // bots with a connection now
    int seated = 0;     // bots seated at a table (a lobby or a game) now
    int gamesOver = 0;  // games over, as each bot saw them
    int lostConnections = 0;
    int refused = 0;        // bots a hall would not seat at the table asked for
    int gaveUp = 0;         // bots that found no server again in time
    bool notAHall = false;  // a bot asked for a table of a server that is no hall
    int sawAGameEnd = 0;    // bots that have seen at least one game end
};

// How long the server took to answer the farm's bots: for each bot, from a
// frame it sends that the server always answers when it carries it out
// (the end of its turn, an action, a hall request) to the next frame the
// bot takes, in microseconds. A request sent while an earlier one waits
// starts no second sample. The answer counts as arrived when the farm's
// loop woke for it, so time the farm spends on other bots in that pass is
// not added, but time it spent before it could wait again is: on a loaded
// machine the figures are an upper bound on the server's own.
class LatencyRecord {
public:
    // Whether a frame of this type, sent by a player, starts a sample.
    static bool answered(std::uint8_t type);

    void add(std::uint32_t us, std::uint8_t type) {
        samples_.push_back(us);
        types_.push_back(type);
    }
    void clear() {
        samples_.clear();
        types_.clear();
    }
    std::size_t size() const { return samples_.size(); }
    // The q-quantile (0 to 1) of the samples, nearest rank; 0 when there are none.
    std::uint32_t quantile(double q) const;
    // "key value" lines: the samples, mean, p50, p90, p99, p99.9 and max in
    // microseconds, then one line per power-of-two bucket that holds any
    // ("le_us BOUND COUNT": samples of at most BOUND, above the bucket
    // before), then per request type "type NAME SAMPLES P50 P99" (the type
    // whose sending started the sample). False when the file cannot be
    // written.
    bool write(const std::filesystem::path& file) const;

private:
    std::vector<std::uint32_t> samples_;
    std::vector<std::uint8_t> types_;  // of each sample's request
};

class BotFarm {
public:
    // `count` bots, each from `setup` with its delay seed plus its place in
    // the farm. The bots share `clock`, which must outlive the farm; they
    // make no decision logs and take no pauses (one bot's pause would stop
    // all), and when there are more bots than characters the rest play
    // copies they never save. Without setup.files the bots take hosts.cfg of
    // the folder and the built-in defaults for the rest.
    BotFarm(Clock& clock, int count, BotSetup setup);
    ~BotFarm();
    BotFarm(const BotFarm&) = delete;
    BotFarm& operator=(const BotFarm&) = delete;

    // Runs every bot's start-up: one attempt on the servers each. Bots that
    // found none leave the loop. Returns how many are connected, or -1 with
    // `error` set when the event loop could not be made.
    int start(std::string& error) { return startSome(size(), error); }
    // The same for the next `n` bots not started yet, so that a load can
    // arrive in steps: tables that start together keep in step, their
    // timed work due at the same moments. Returns how many of these are
    // connected, or -1 with `error` set.
    int startSome(int n, std::string& error);
    // Bots not started yet.
    int waiting() const { return size() - started_; }
    // Waits up to `maxWaitMs` for a socket with something to read or a
    // bot's timed work, then ticks the bots concerned.
    void runOnce(int maxWaitMs);
    // Tells the server of every bot still playing that it quits.
    void stop();

    // Bots still in the loop.
    int running() const { return running_; }
    int size() const { return static_cast<int>(members_.size()); }
    const FarmCounts& counts() const { return counts_; }
    // One line on why the last bot to leave the loop left; empty while none has.
    const std::string& lastEnd() const { return lastEnd_; }
    // Adds one who hears every bot (not owned; it must outlive the farm).
    void addObserver(BotObserver& observer);
    // The requests timed so far; clearLatency() starts anew (after a warm-up).
    const LatencyRecord& latency() const { return latency_; }
    void clearLatency() { latency_.clear(); }

private:
    struct Member;
    void tickMember(std::size_t i);
    // After a tick: the socket watched, the bot's next timed work, its end.
    void refresh(std::size_t i);
    void end(std::size_t i, std::string why);
    std::uint64_t now();

    Clock& clock_;
    NullLog noLog_;
    FarmCounts counts_;
    std::vector<std::unique_ptr<Member>> members_;
    int epoll_ = -1;
    int running_ = 0;
    int started_ = 0;  // bots started so far, the first in the farm first
    std::string lastEnd_;
    // The clock's milliseconds, carried past the wrap of 32 bits.
    std::uint32_t lastMs_ = 0;
    std::uint64_t farmMs_ = 0;
    // Bots by their next timed work: (due, place in the farm).
    std::set<std::pair<std::uint64_t, std::size_t>> dues_;
    std::vector<std::size_t> toTick_;
    std::vector<std::uint8_t> tickedThisPass_;
    LatencyRecord latency_;
    // When the loop last woke: the moment the frames it reads counted as arrived.
    std::chrono::steady_clock::time_point wokeAt_;
};

}  // namespace tolvane::bot
