// The demo's reading of a table's first game (scripts/first-game) on real
// short games: a server and three bots with no pauses play on until the
// table has finished three games, as a demo whose table outlives the first
// game would. The winner it names must be the one every bot saw win first,
// and the moods it prints those of each trace's last record of the game it
// names for plotting, which must be that same first game.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "bot_table.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Runs `command`; its standard output and exit status.
std::pair<std::string, int> run(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {"", -1};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int status = ::pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(FirstGame, NamesTheWinnerMoodsAndGameOfTheFirstOfSeveralGames) {
    const fs::path script = dataDir().parent_path() / "scripts" / "first-game";
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is missing (scripts/install-deps demo)";
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    TempDir dir("tolvane_first_game");
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    prepareShortGameFolder(dir, port, 3);
    const fs::path log = dir.path() / "server.log";

    ASSERT_EQ(run(script.string() + " " + log.string() + " 2>&1").second, 2) << "no log yet: a file it cannot read";
    ChildProcess server(binDir() / "server", dir.path(), "server", {"--log", log.string()});
    // A bot tries its server once: the server must be listening first.
    while (countOf(readFile(log), " listening on port ") < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    std::vector<std::unique_ptr<ChildProcess>> bots;
    for (int b = 0; b < 3; ++b) {
        const std::string n = std::to_string(b);
        bots.push_back(std::make_unique<ChildProcess>(binDir() / "bot", dir.path(), "bot" + n,
                                                      std::vector<std::string>{"--trace", "affect" + n + ".jsonl"}));
        // One at a time: a bot chooses its character by the names it sees.
        while (countOf(readFile(log), " is now ") < b + 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
    }
    while (countOf(readFile(log), " game over: won by ") < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_GE(countOf(readFile(log), " game over: won by "), 3) << readFile(log);
    EXPECT_TRUE(server.stop(SIGTERM, 5s).has_value());
    for (auto& b : bots) EXPECT_TRUE(b->stop(SIGTERM, 5s).has_value());

    std::string command = script.string() + " " + log.string();
    for (int b = 0; b < 3; ++b) command += " " + (dir.path() / ("affect" + std::to_string(b) + ".jsonl")).string();
    const auto [out, status] = run(command);
    ASSERT_EQ(status, 0) << out;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("^game (\\d+)\n")));
    const int game = std::stoi(m[1]);
    EXPECT_EQ(game, 1);
    ASSERT_TRUE(std::regex_search(out, m, std::regex("\nwinner ([^\n]+)\n")));
    const std::string winner = m[1];

    // Every bot saw one game start, then that winner, before anything else ended.
    for (int b = 0; b < 3; ++b) {
        const std::string own = readFile(bots[static_cast<std::size_t>(b)]->outputPath());
        const std::size_t over = own.find(" game over: won by ");
        ASSERT_NE(over, std::string::npos) << own;
        EXPECT_EQ(countOf(own.substr(0, over), " game start: "), 1) << own;
        EXPECT_EQ(own.substr(over + 19, winner.size() + 2), winner + " (") << own;
    }

    // Each character's mood is its trace's last record of that game; the
    // traces go on into the next game, so the last record of all is another.
    std::map<std::string, std::string> printed;
    const std::regex moodLine("(^|\n)mood ([^\t\n]+)\t([^\n]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), moodLine); it != std::sregex_iterator(); ++it)
        printed[(*it)[2]] = (*it)[3];
    ASSERT_EQ(printed.size(), 3u) << out;
    for (int b = 0; b < 3; ++b) {
        std::ifstream trace(dir.path() / ("affect" + std::to_string(b) + ".jsonl"));
        nlohmann::json lastOfGame;
        int laterGames = 0;
        for (std::string line; std::getline(trace, line);) {
            const nlohmann::json r = nlohmann::json::parse(line);
            if (r["game"] == game) lastOfGame = r;
            if (r["game"] > game) ++laterGames;
        }
        ASSERT_TRUE(lastOfGame.is_object());
        EXPECT_GT(laterGames, 0) << "the trace holds the next game too";
        const std::string name = lastOfGame["character"];
        ASSERT_TRUE(printed.count(name)) << name;
        const nlohmann::json& mood = lastOfGame["mood"];
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.2f / %.2f / %.2f (", mood["p"].get<double>(),
                      mood["a"].get<double>(), mood["d"].get<double>());
        EXPECT_EQ(printed[name].rfind(expected, 0), 0u) << printed[name] << " vs " << expected;
        const std::string octant = mood["octant"];
        EXPECT_TRUE(printed[name].ends_with(" " + octant + ")")) << printed[name];
    }
}

}  // namespace
}  // namespace tolvane::testing
