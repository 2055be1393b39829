// The affect trace of simulated games: every build and steal the server
// carried out shows up as an appraisal in the trace of each bot that heard of
// it, with the event's agent and targets and the emotions the appraisal is
// bound to give; a study writes one trace file per game.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "affect_trace_format.h"
#include "study.h"
#include "table.h"
#include "test_support.h"

namespace tolvane::sim {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

// The records of a compact trace, through its JSON Lines export.
std::vector<json> records(const std::string& compact) {
    std::istringstream trace(compact);
    std::ostringstream exported;
    std::string error;
    EXPECT_TRUE(bot::exportTraceJson(trace, exported, error)) << error;
    std::vector<json> out;
    std::istringstream in(exported.str());
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

// One appraisal as the trace should hold it.
struct Appraisal {
    std::string kind;
    std::string agent;
    std::vector<std::string> targets;
    bool operator==(const Appraisal&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Appraisal& a) {
    os << a.kind << " by " << a.agent << " on";
    for (const auto& t : a.targets) os << ' ' << t;
    return os;
}

// The server's side of the story: builds reach every player, a steal only
// the thief and the victim.
class ActionRecorder final : public server::ServerObserver {
public:
    explicit ActionRecorder(const server::Server& server) : server_(server) {}

    void messageCarriedOut(int player, const Message& m) override {
        const std::string actor = nameOf(player);
        // The winning Palace ends the game at once: no one hears of it as a build.
        if (m.type() == MsgBuild && m.at(0) != Palace) {
            for (int p = 0; p < server_.count; ++p)
                heard[nameOf(p)].push_back(
                    {"Building", actor, p == player ? std::vector{actor} : std::vector{actor, nameOf(p)}});
        } else if (m.type() == MsgSteal) {
            const std::string victim = nameOf(m.at(1));
            heard[actor].push_back({"Stealing", actor, {actor, victim}});
            heard[victim].push_back({"Theft", actor, {actor, victim}});
        }
    }

    std::map<std::string, std::vector<Appraisal>> heard;

private:
    std::string nameOf(int p) const {
        return std::string(server_.slots[static_cast<std::size_t>(p)].record.nameView());
    }
    const server::Server& server_;
};

class AffectTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(testing::dataDir(), dir.path(), fs::copy_options::recursive);
        const std::string delays = dir.read("delays.xml");
        dir.write("delays.xml", std::regex_replace(delays, std::regex(R"((delay|variance)="[0-9]+")"), "$1=\"0\""));
    }
    TempDir dir{"tolvane_trace"};
};

TEST_F(AffectTraceTest, ASeededGameHoldsEveryBuildAndStealWithItsEmotions) {
    std::ostringstream trace;
    TableSetup setup;
    setup.folder = dir.path();
    setup.config = dir.read("config.cfg") + "\nMinPlayers 3\n";
    setup.seed = 5;
    setup.trace = &trace;
    setup.traceGame = 7;
    Table table(setup);
    for (int b = 0; b < 3; ++b) ASSERT_TRUE(table.join());
    ActionRecorder recorder(table.server());
    table.server().setObserver(&recorder);
    ASSERT_NE(table.playGame(20000).ending, Ending::Stalled);
    table.server().setObserver(nullptr);

    // What each appraisal must leave among the emotions: praise of the agent,
    // as pride or shame for one's own act, as admiration or reproach aimed at
    // another player for theirs.
    struct Case {
        std::string kind;
        bool ownAct;
        std::set<std::string> types;
    };
    const std::vector<Case> cases = {
        {"Building", true, {"Pride", "Shame"}},
        {"Building", false, {"Admiration", "Reproach"}},
        {"Stealing", true, {"Pride", "Shame"}},
        {"Theft", false, {"Admiration", "Reproach"}},
    };
    std::map<std::string, std::vector<Appraisal>> traced;
    std::map<std::string, std::pair<int, std::uint64_t>> lastTurnAndMs;
    std::vector<int> seen(cases.size(), 0);
    for (const json& r : records(trace.str())) {
        EXPECT_EQ(r.at("game"), 7);
        const std::string self = r.at("character");
        // Turns and game time never go back within a character's game.
        auto& [turn, ms] = lastTurnAndMs[self];
        EXPECT_GE(r.at("turn").get<int>(), turn);
        EXPECT_GE(r.at("ms").get<std::uint64_t>(), ms);
        turn = r.at("turn");
        ms = r.at("ms");
        EXPECT_EQ(r.at("liking").size(), 2u) << r.dump();
        if (r.at("step") != "appraisal") continue;
        const json& event = r.at("event");
        // Some events have no agent (an auction that found no buyer).
        const json& agents = event.at("agents");
        Appraisal a{event.at("kind"), agents.empty() ? "" : agents.at(0).at("name").get<std::string>(), {}};
        for (const json& t : event.at("targets")) a.targets.push_back(t.at("name"));
        traced[self].push_back(a);
        for (std::size_t c = 0; c < cases.size(); ++c) {
            if (cases[c].kind != a.kind || cases[c].ownAct != (a.agent == self)) continue;
            ++seen[c];
            const std::vector<std::string> aimedAt =
                cases[c].ownAct ? std::vector<std::string>{} : std::vector<std::string>{a.agent};
            bool found = false;
            for (const json& e : r.at("emotions"))
                found = found || (e.at("reason") == a.kind && cases[c].types.count(e.at("type")) > 0 &&
                                  e.at("targets").get<std::vector<std::string>>() == aimedAt);
            EXPECT_TRUE(found) << self << ": " << a << " left no " << *cases[c].types.begin() << " in " << r.dump();
        }
    }
    for (std::size_t c = 0; c < cases.size(); ++c) EXPECT_GT(seen[c], 0) << "no " << cases[c].kind << " in the game";

    ASSERT_EQ(recorder.heard.size(), 3u);
    for (const auto& [name, expected] : recorder.heard) {
        std::vector<Appraisal> got;
        for (const Appraisal& a : traced[name])
            if (a.kind == "Building" || a.kind == "Stealing" || a.kind == "Theft") got.push_back(a);
        EXPECT_EQ(got, expected) << name;
    }
}

TEST_F(AffectTraceTest, AStudyWritesOneTraceFilePerGameNumberedAsItsRow) {
    StudyOptions options;
    options.data = dir.path();
    options.bots = 2;
    Study study = loadStudy(options);
    TempDir traces{"tolvane_traces"};
    study.traces = traces.path();
    std::vector<std::uint64_t> rows;
    runStudy(study, 4, Shard{1, 2}, 2, [&](const GameRow& row) { rows.push_back(row.game); });
    ASSERT_EQ(rows, (std::vector<std::uint64_t>{1, 3}));
    std::set<fs::path> files;
    for (const auto& e : fs::directory_iterator(traces.path())) files.insert(e.path().filename());
    EXPECT_EQ(files, (std::set<fs::path>{"game-1.trace", "game-3.trace"}));
    for (std::uint64_t game : rows) {
        const std::vector<json> lines = records(traces.read(traceFile({}, game)));
        ASSERT_FALSE(lines.empty());
        std::set<std::string> characters;
        for (const json& r : lines) {
            EXPECT_EQ(r.at("game"), game);
            characters.insert(r.at("character"));
        }
        EXPECT_EQ(characters.size(), 2u);
    }
}

}  // namespace
}  // namespace tolvane::sim
