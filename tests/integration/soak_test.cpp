// A soak of the real programs over loopback: bots are killed (SIGKILL and
// SIGTERM) and restarted at random while a table of short games goes on.
// Afterwards every character file is well-formed XML, no character sat at the
// table twice at once, the server still seats a newcomer, and its open file
// descriptors are back where they were before anyone joined.
//
// The churn lasts TOLVANE_SOAK_SECONDS (default 30) and is seeded by
// TOLVANE_SOAK_SEED (default 1), so a failing run can be repeated.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>

#include "bot_table.h"
#include "character_checks.h"
#include "server_process.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

int openDescriptors(pid_t pid) {
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec))
        ++n;
    return ec ? -1 : n;
}

// Two seated players with the same character name, if any.
std::optional<std::string> sharedCharacter(const Watcher& w) {
    std::set<std::string> seen;
    for (int i = 0; i < w.count && i < kMaxPlayers; ++i) {
        const std::string name(w.players[static_cast<std::size_t>(i)].nameView());
        if (name.empty() || name.starts_with("Player ") || name == "Watcher") continue;
        if (!seen.insert(name).second) return name;
    }
    return std::nullopt;
}

TEST(Soak, BotsKilledAndRestartedAtRandomNeverStallOrDamageTheTable) {
    const int churnSeconds = envInt("TOLVANE_SOAK_SECONDS", 30);
    std::mt19937 random(static_cast<std::uint32_t>(envInt("TOLVANE_SOAK_SEED", 1)));
    TempDir dir("tolvane_soak");
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    prepareShortGameFolder(dir, port, 3);
    // A killed bot comes back as a new player (its token dies with it), so
    // its held seat only waits out its time: a short hold keeps the table
    // moving while every kill still goes through one.
    dir.write("config.cfg", dir.read("config.cfg") + "RejoinSeconds 5\n");

    ChildProcess server(binDir() / "server", dir.path(), "server");
    TestClient probe;  // waits until the server listens
    ASSERT_TRUE(probe.connect(port, 10s));
    probe.close();
    // The server's descriptors with nobody seated (the probe is gone once a
    // pass has read its end of file).
    int baseline = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            const int now = openDescriptors(server.pid());
            if (now == baseline) return true;
            baseline = now;
            return false;
        },
        5s));

    Watcher watcher(port);
    ASSERT_TRUE(watcher.connected);
    watcher.readyInLobby = true;
    watcher.client.send(makeMessage(MsgName, {'W', 'a', 't', 'c', 'h', 'e', 'r', 0}));
    watcher.client.send(makeMessage(MsgReady, {1}));

    std::vector<std::unique_ptr<ChildProcess>> bots;
    int started = 0;
    auto startBot = [&] {
        return std::make_unique<ChildProcess>(binDir() / "bot", dir.path(), "bot" + std::to_string(started++));
    };
    std::optional<std::string> twice;
    // The table is judged only once a burst of frames is over: the server
    // sends a table's records one frame each, and a join announces the new
    // count before the newcomer's record, so halfway through a burst an index
    // may still hold the record of a player who left since.
    auto watchFor = [&](std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            const bool quiet = !watcher.step(20ms);
            if (quiet && !twice) twice = sharedCharacter(watcher);
        }
    };
    for (int b = 0; b < 4; ++b) {
        bots.push_back(startBot());
        watchFor(300ms);
    }

    std::map<int, int> kills;  // signal -> how many
    const auto churnEnd = std::chrono::steady_clock::now() + std::chrono::seconds(churnSeconds);
    while (std::chrono::steady_clock::now() < churnEnd) {
        watchFor(std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 2500)(random)));
        auto& victim = bots[std::uniform_int_distribution<std::size_t>(0, bots.size() - 1)(random)];
        const int signal = std::uniform_int_distribution<int>(0, 1)(random) == 0 ? SIGKILL : SIGTERM;
        ASSERT_TRUE(victim->stop(signal, 5s).has_value()) << "a bot did not end on signal " << signal;
        ++kills[signal];
        victim = startBot();
    }
    EXPECT_FALSE(twice) << *twice << " sat at the table twice at once";

    // The table goes on after the churn: another game is played to its end.
    const std::size_t endsBefore = watcher.ends.size();
    EXPECT_TRUE(
        watcher.runUntil([&] { return watcher.ends.size() > endsBefore; }, std::chrono::steady_clock::now() + 90s))
        << "no game ended after the churn; games started " << watcher.gamesStarted;
    EXPECT_GT(kills[SIGKILL], 0);
    EXPECT_GT(kills[SIGTERM], 0);

    for (auto& b : bots) EXPECT_TRUE(b->stop(SIGTERM, 5s).has_value());

    // Every character file is still a well-formed character (strict XML,
    // every value within the engine's bounds).
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() / "bots")) {
        if (entry.path().extension() != ".xml") continue;
        ++files;
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.LoadFile(entry.path().c_str()), tinyxml2::XML_SUCCESS) << entry.path();
        const tinyxml2::XMLElement* root = doc.RootElement();
        ASSERT_NE(root, nullptr) << entry.path();
        EXPECT_STREQ(root->Name(), "character") << entry.path();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::optional<std::string> problem = characterFileProblem(text);
        EXPECT_FALSE(problem) << entry.path() << ": " << *problem;
    }
    EXPECT_GT(files, 0);

    // A newcomer is still seated, and once everybody has gone the server holds
    // no more descriptors than before anyone came.
    watcher.client.close();
    TestClient newcomer;
    EXPECT_GE(joinServer(newcomer, port), 0);
    newcomer.close();
    EXPECT_TRUE(waitUntil([&] { return openDescriptors(server.pid()) == baseline; }, 15s))
        << "descriptors: " << openDescriptors(server.pid()) << ", before: " << baseline;
    std::cout << "soak: " << started << " bots started, " << kills[SIGKILL] << " killed, " << kills[SIGTERM]
              << " terminated, " << watcher.gamesStarted << " games started, " << watcher.ends.size() << " ended\n";
}

}  // namespace
}  // namespace tolvane::testing
