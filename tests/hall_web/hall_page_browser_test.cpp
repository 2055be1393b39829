// The hall's page in a real browser: headless Chromium (started and stopped
// here, in a temporary folder) loads the page once from a WebServer on
// loopback and runs its script on a virtual clock; the DOM it dumps at the
// end shows what a visitor would see. The hall's view changes while the page
// runs, so the dump shows whether the page followed it without a reload.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "test_support.h"
#include "web_server.h"

namespace tolvane::hall {
namespace {

using tolvane::testing::ChildProcess;
using tolvane::testing::TempDir;
using tolvane::testing::waitUntil;

// A hall that plays back a list of views: the n-th read of the view gets the
// n-th (the last one from then on), so the page meets the change at a known
// poll whatever the speed of the machine.
class ScriptedHall {
public:
    explicit ScriptedHall(std::vector<HallView> views) : views_(std::move(views)) {}
    HallView next() {
        std::lock_guard lock(mutex_);
        std::size_t i = reads_ < views_.size() ? reads_ : views_.size() - 1;
        ++reads_;
        return views_[i];
    }
    std::size_t reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    std::mutex mutex_;
    std::vector<HallView> views_;
    std::size_t reads_ = 0;
};

// Table Oak mid-game. Ann leads on buildings; the third seat's name is
// markup, which the page must show as text.
HallView early() {
    HallView v;
    v.tables = {{.name = "Oak",
                 .templateName = "classic",
                 .rules = "4 seats",
                 .state = "playing",
                 .seats = 4,
                 .turn = 0,
                 .players = {{.name = "Ann", .cash = 120, .buildings = 3},
                             {.name = "Bo", .bot = true, .cash = 80, .buildings = 2},
                             {.name = "<b>Cy</b>", .cash = 10, .buildings = 1}}}};
    v.players = {{"Ann", 2, 1, 40.5}};
    return v;
}

// Later in the same game: Bo has built the Palace and Ann spent on a fourth
// building; a game elsewhere has ended.
HallView later() {
    HallView v = early();
    TableView& t = v.tables[0];
    t.turn = 1;
    t.players[0].cash = 35;
    t.players[0].buildings = 4;
    t.players[1].buildings = 5;
    t.players[1].palace = true;
    v.recentGames = {{"Elm", "Di", {"Di", "Ed"}, 33, 95, "2026-12-16 02:03:04"}};
    v.counters.gamesFinished = 1;
    return v;
}

// Loads the page once, lets its script run `virtualMs` of virtual time, and
// returns the DOM at the end.
std::string pageAfter(std::uint16_t port, int virtualMs, const TempDir& dir) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // The shell only splits the streams: the DOM to a file, the browser's
    // own chatter to chromium.out.
    ChildProcess chromium("/bin/sh", dir.path(), "chromium",
                          {"-c", "exec \"$0\" \"$@\" >dom.html", TOLVANE_CHROMIUM, "--headless", "--no-sandbox",
                           "--disable-gpu", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                           "--user-data-dir=" + (dir.path() / "profile").string(),
                           "--virtual-time-budget=" + std::to_string(virtualMs), "--dump-dom", url});
    if (!waitUntil([&] { return !chromium.running(); }, std::chrono::seconds(90))) {
        ADD_FAILURE() << "chromium did not finish; its output: " << dir.read("chromium.out");
        return {};
    }
    return dir.read("dom.html");
}

// The text between the first `from` and the next `to` after it.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    auto a = text.find(from);
    if (a == std::string::npos) return {};
    auto b = text.find(to, a + from.size());
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// The names in a standings table, in the order shown.
std::vector<std::string> standingNames(const std::string& dom) {
    std::vector<std::string> names;
    std::string table = between(dom, "<table class=\"standings\">", "</table>");
    for (const std::string& name :
         {std::string("Ann"), std::string("Bo (bot)"), std::string("&lt;b&gt;Cy&lt;/b&gt;")}) {
        if (table.find("<td>" + name + "</td>") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return table.find("<td>" + a + "</td>") < table.find("<td>" + b + "</td>");
    });
    return names;
}

TEST(HallPageInBrowser, ShowsARunningTableWithItsStandings) {
    TempDir dir("tolvane-web");
    ScriptedHall hall({early()});
    WebServer server("127.0.0.1", 0, [&] { return hall.next(); });
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    std::string dom = pageAfter(server.port(), 1000, dir);
    ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("data-table=\"Oak\""), std::string::npos) << dom;
    EXPECT_NE(dom.find("<span class=\"state state-playing\">playing</span>"), std::string::npos) << dom;
    EXPECT_EQ(standingNames(dom), (std::vector<std::string>{"Ann", "Bo (bot)", "&lt;b&gt;Cy&lt;/b&gt;"})) << dom;
    // Ann's turn is marked on her row.
    EXPECT_NE(dom.find("<tr class=\"turn\"><td class=\"n\">1</td><td>Ann</td>"), std::string::npos) << dom;
    // A name made of markup stays text: no <b> element appeared.
    EXPECT_EQ(dom.find("<b>Cy"), std::string::npos) << dom;
    EXPECT_NE(dom.find("No games yet."), std::string::npos) << dom;
}

TEST(HallPageInBrowser, StandingsFollowTheGameWithoutAReload) {
    TempDir dir("tolvane-web");
    // The first poll sees the early game, every later poll the later one.
    ScriptedHall hall({early(), later()});
    WebServer server("127.0.0.1", 0, [&] { return hall.next(); });
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    // The page polls every 2 s: 9 s of page time is five polls.
    std::string dom = pageAfter(server.port(), 9000, dir);
    ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;
    EXPECT_GE(hall.reads(), 2u);
    // One document drew several times: a reload would have started the
    // count again at one.
    std::string updates = between(dom, "data-updates=\"", "\">");
    ASSERT_FALSE(updates.empty()) << dom;
    EXPECT_GE(std::stoi(updates.substr(std::string("data-updates=\"").size())), 2) << dom;

    EXPECT_EQ(standingNames(dom), (std::vector<std::string>{"Bo (bot)", "Ann", "&lt;b&gt;Cy&lt;/b&gt;"})) << dom;
    EXPECT_NE(dom.find("<tr class=\"turn\"><td class=\"n\">1</td><td>Bo (bot)</td><td class=\"n\">80</td>"
                       "<td class=\"n\">5</td><td>yes</td></tr>"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("<td>Ann</td><td class=\"n\">35</td><td class=\"n\">4</td>"), std::string::npos) << dom;
    // The game that ended meanwhile is listed.
    EXPECT_NE(dom.find("<td>Elm</td><td>Di</td><td>Di, Ed</td><td class=\"n\">33</td><td class=\"n\">1:35</td>"),
              std::string::npos)
        << dom;
}

}  // namespace
}  // namespace tolvane::hall
