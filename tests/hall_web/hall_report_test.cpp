// The hall's JSON and metrics text from fixed views, and the order of the
// standings they carry.
#include "hall_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tolvane::hall {
namespace {

// Builds a seat from only the fields the standings order reads; bot and away keep their defaults,
// so each case can list its seats on one line.
SeatView seat(std::string name, int cash, int buildings, bool palace = false) {
    return {.name = std::move(name), .cash = cash, .buildings = buildings, .palace = palace};
}

// Two tables (one playing with a bot and a seat held for a player away,
// one in the lobby), one finished game, two records.
HallView sampleView() {
    HallView v;
    v.tables = {{.name = "Oak",
                 .templateName = "classic",
                 .rules = "4 seats, 30 turns",
                 .state = "playing",
                 .seats = 4,
                 .watchers = 2,
                 .turn = 1,
                 .players = {seat("Ann", 120, 3),
                             {.name = "Bo", .bot = true, .cash = 40, .buildings = 5},
                             {.name = "Cy", .away = true, .cash = 300, .buildings = 3}}},
                {.name = "Elm",
                 .templateName = "quick",
                 .rules = "3 seats",
                 .state = "lobby",
                 .seats = 3,
                 .players = {seat("Di", 0, 0)}}};
    // Fields by position, in the order the JSON test reads them back: table, winner, players,
    // turns, seconds, end time.
    v.recentGames = {{"Ash", "Ann", {"Ann", "Bo"}, 41, 312.5, "2026-12-16 02:03:04"}};
    // Each record is name, games, wins and mean turns; Ann's record is the one read back whole.
    v.players = {{"Ann", 3, 2, 38.5}, {"Bo", 3, 1, 40}};
    // Counters by position: games finished, frames in, frames out, refused frames, connections,
    // uptime seconds.
    v.counters = {30, 9000, 18000, 12, 57, 7200};
    return v;
}

// Standings lists seat indices best first: a Palace outranks any building count, then more
// buildings win, then more cash, and a full tie falls back to the lower seat index.
TEST(Standings, PalaceThenBuildingsThenCashThenSeat) {
    struct Case {
        const char* what;
        std::vector<SeatView> seats;
        std::vector<int> expected;
    };
    // In the cash case b has 30 and c has 20 over a's 10, all at two buildings, giving 1, 2, 0. An
    // empty table must give an empty list rather than fail.
    const Case cases[] = {
        {"no players", {}, {}},
        {"more buildings beat more cash", {seat("a", 900, 2), seat("b", 10, 3)}, {1, 0}},
        {"a Palace beats more buildings", {seat("a", 0, 9), seat("b", 0, 4, true)}, {1, 0}},
        {"equal buildings: more cash first", {seat("a", 10, 2), seat("b", 30, 2), seat("c", 20, 2)}, {1, 2, 0}},
        {"all equal: seat order kept", {seat("a", 5, 1), seat("b", 5, 1), seat("c", 5, 1)}, {0, 1, 2}},
        {"negative cash last", {seat("a", -5, 1), seat("b", 0, 1)}, {1, 0}},
    };
    // A fresh TableView per case, so only the players differ; the case text names the failing row.
    for (const Case& c : cases) {
        TableView t;
        t.players = c.seats;
        EXPECT_EQ(standings(t), c.expected) << c.what;
    }
}

TEST(HallJson, CarriesEveryFieldOfTheView) {
    // Parsing the text back makes the checks about values, not about spacing or key order in the
    // output.
    nlohmann::json j = nlohmann::json::parse(hallJson(sampleView()));
    // Asserted first, because indexing a missing element below would compare against an inserted
    // null instead of failing plainly.
    ASSERT_EQ(j["tables"].size(), 2u);
    const auto& oak = j["tables"][0];
    EXPECT_EQ(oak["name"], "Oak");
    // The view's templateName appears under the key template.
    EXPECT_EQ(oak["template"], "classic");
    EXPECT_EQ(oak["rules"], "4 seats, 30 turns");
    EXPECT_EQ(oak["state"], "playing");
    EXPECT_EQ(oak["seats"], 4);
    EXPECT_EQ(oak["watchers"], 2);
    EXPECT_EQ(oak["turn"], 1);
    ASSERT_EQ(oak["players"].size(), 3u);
    // The whole player object is compared, so an extra or a missing key fails too; bot, away and
    // palace are written even when false.
    EXPECT_EQ(oak["players"][1],
              (nlohmann::json{
                  {"name", "Bo"}, {"bot", true}, {"away", false}, {"cash", 40}, {"buildings", 5}, {"palace", false}}));
    EXPECT_EQ(oak["players"][2]["away"], true);
    // Bo leads on buildings; Cy's cash puts Cy before Ann.
    EXPECT_EQ(oak["standings"], (nlohmann::json{1, 2, 0}));
    // Elm sets no turn, and the JSON must carry -1 for it.
    EXPECT_EQ(j["tables"][1]["turn"], -1);

    ASSERT_EQ(j["recentGames"].size(), 1u);
    // The end time stays the string it was given, and seconds keeps its fraction.
    EXPECT_EQ(j["recentGames"][0], (nlohmann::json{{"table", "Ash"},
                                                   {"winner", "Ann"},
                                                   {"players", {"Ann", "Bo"}},
                                                   {"turns", 41},
                                                   {"seconds", 312.5},
                                                   {"endedAt", "2026-12-16 02:03:04"}}));
    ASSERT_EQ(j["players"].size(), 2u);
    EXPECT_EQ(j["players"][0], (nlohmann::json{{"name", "Ann"}, {"games", 3}, {"wins", 2}, {"meanTurns", 38.5}}));
    // Every counter appears under these exact keys, with uptime compared as a floating value.
    EXPECT_EQ(j["counters"], (nlohmann::json{{"gamesFinished", 30},
                                             {"framesIn", 9000},
                                             {"framesOut", 18000},
                                             {"refusedFrames", 12},
                                             {"connections", 57},
                                             {"uptimeSeconds", 7200.0}}));
}

TEST(HallJson, EmptyHallGivesEmptyLists) {
    // Even a default view must give each list as an empty array, not null or absent, and the
    // counters as zeros.
    nlohmann::json j = nlohmann::json::parse(hallJson(HallView{}));
    EXPECT_TRUE(j["tables"].is_array() && j["tables"].empty());
    EXPECT_TRUE(j["recentGames"].is_array() && j["recentGames"].empty());
    EXPECT_TRUE(j["players"].is_array() && j["players"].empty());
    EXPECT_EQ(j["counters"]["gamesFinished"], 0);
}

// Each name goes into all three places a name can appear: table name, seat name and player record.
TEST(HallJson, HostileAndBrokenNamesStayText) {
    struct Case {
        std::string name;
        std::string expected;  // as read back
    };
    const Case cases[] = {
        {"</script><img src=x onerror=alert(1)>", "</script><img src=x onerror=alert(1)>"},
        {"quote \" backslash \\ newline \n tab \t", "quote \" backslash \\ newline \n tab \t"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
        {"Åsa Ølstrøm", "Åsa Ølstrøm"},
        // A name cut inside a multi-byte letter, and a lone byte: replaced.
        {"cut \xC3", "cut \xEF\xBF\xBD"},
        {"\xFF"
         "x",
         "\xEF\xBF\xBD"
         "x"},
    };
    for (const Case& c : cases) {
        HallView v;
        TableView t;
        t.name = c.name;
        t.players = {seat(c.name, 1, 1)};
        v.tables = {t};
        v.players = {{c.name, 1, 0, 1}};
        std::string text = hallJson(v);
        nlohmann::json j;
        // Parsing must succeed for every case, since quotes, control characters or broken UTF-8
        // written raw would break the JSON; the raw text is printed on failure.
        ASSERT_NO_THROW(j = nlohmann::json::parse(text)) << text;
        EXPECT_EQ(j["tables"][0]["name"], c.expected);
        EXPECT_EQ(j["tables"][0]["players"][0]["name"], c.expected);
        EXPECT_EQ(j["players"][0]["name"], c.expected);
    }
}

TEST(HallJson, LargeCountersStayExact) {
    HallView v;
    // The largest std::uint64_t value; reading it back with get<std::uint64_t> checks that the
    // integer was written in full, not through a float.
    v.counters.framesIn = 18446744073709551615ull;
    v.counters.framesOut = 9007199254740993ull;  // 2^53 + 1: a double would lose the 1
    nlohmann::json j = nlohmann::json::parse(hallJson(v));
    EXPECT_EQ(j["counters"]["framesIn"].get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ(j["counters"]["framesOut"].get<std::uint64_t>(), 9007199254740993ull);
}

TEST(HallMetrics, WholeTextOfASampleHall) {
    // Tables: one lobby, one playing. Players: Bo is a bot, Ann, Cy and Di
    // are people; Cy is away. 30 games in 7,200 s: 15 per hour; 9,000 frames
    // in: 1.25 per second; 18,000 out: 2.5 per second.
    const char* expected =
        "# HELP tolvane_hall_tables Tables open, by state.\n"
        "# TYPE tolvane_hall_tables gauge\n"
        "tolvane_hall_tables{state=\"lobby\"} 1\n"
        "tolvane_hall_tables{state=\"playing\"} 1\n"
        "tolvane_hall_tables{state=\"result\"} 0\n"
        "# HELP tolvane_hall_players Players seated at the tables, by kind.\n"
        "# TYPE tolvane_hall_players gauge\n"
        "tolvane_hall_players{kind=\"bot\"} 1\n"
        "tolvane_hall_players{kind=\"human\"} 3\n"
        "# HELP tolvane_hall_players_away Seats held for players whose connection dropped.\n"
        "# TYPE tolvane_hall_players_away gauge\n"
        "tolvane_hall_players_away 1\n"
        "# HELP tolvane_hall_watchers Watchers at the tables.\n"
        "# TYPE tolvane_hall_watchers gauge\n"
        "tolvane_hall_watchers 2\n"
        "# HELP tolvane_hall_games_finished_total Games finished since the hall started.\n"
        "# TYPE tolvane_hall_games_finished_total counter\n"
        "tolvane_hall_games_finished_total 30\n"
        "# HELP tolvane_hall_games_per_hour Games finished per hour, mean since the hall started.\n"
        "# TYPE tolvane_hall_games_per_hour gauge\n"
        "tolvane_hall_games_per_hour 15\n"
        "# HELP tolvane_hall_frames_total Frames received and sent since the hall started.\n"
        "# TYPE tolvane_hall_frames_total counter\n"
        "tolvane_hall_frames_total{direction=\"in\"} 9000\n"
        "tolvane_hall_frames_total{direction=\"out\"} 18000\n"
        "# HELP tolvane_hall_frames_per_second Frames per second, mean since the hall started.\n"
        "# TYPE tolvane_hall_frames_per_second gauge\n"
        "tolvane_hall_frames_per_second{direction=\"in\"} 1.25\n"
        "tolvane_hall_frames_per_second{direction=\"out\"} 2.5\n"
        "# HELP tolvane_hall_refused_frames_total Frames the tables refused since the hall started.\n"
        "# TYPE tolvane_hall_refused_frames_total counter\n"
        "tolvane_hall_refused_frames_total 12\n"
        "# HELP tolvane_hall_connections_total Connections accepted since the hall started.\n"
        "# TYPE tolvane_hall_connections_total counter\n"
        "tolvane_hall_connections_total 57\n"
        "# HELP tolvane_hall_uptime_seconds Seconds since the hall started.\n"
        "# TYPE tolvane_hall_uptime_seconds gauge\n"
        "tolvane_hall_uptime_seconds 7200\n";
    // The whole text is compared, which fixes the order of families, the HELP and TYPE lines, all
    // three usual states even at zero, and number formats such as 15 rather than 15.0.
    EXPECT_EQ(hallMetrics(sampleView()), expected);
}

TEST(HallMetrics, EdgesOfTheFigures) {
    struct Case {
        const char* what;
        HallView view;
        std::vector<std::string> lines;  // each must appear as a whole line
    };
    HallView justStarted;  // no uptime yet: rates are 0, never inf or nan
    justStarted.counters.gamesFinished = 3;
    justStarted.counters.framesIn = 10;
    HallView odd;  // a state outside the usual three, with characters to escape
    // Two tables with default fields apart from state: the odd state gets its own series, while
    // the usual states still appear, playing with 0.
    odd.tables.resize(2);
    odd.tables[0].state = "closing \"soon\"\\\n";
    odd.tables[1].state = "lobby";
    HallView busy;  // counts past what a double holds exactly
    busy.counters.framesOut = 9007199254740993ull;
    busy.counters.refusedFrames = 18446744073709551615ull;
    // Half a second of uptime means dividing by a small nonzero number, and uptime itself must
    // print as 0.5.
    busy.counters.uptimeSeconds = 0.5;
    // In the expected label, the quote, backslash and newline of the state appear as
    // backslash-quote, two backslashes and backslash-n.
    const Case cases[] = {
        {"zero uptime",
         justStarted,
         {"tolvane_hall_games_per_hour 0", "tolvane_hall_frames_per_second{direction=\"in\"} 0",
          "tolvane_hall_games_finished_total 3"}},
        {"odd state",
         odd,
         {"tolvane_hall_tables{state=\"closing \\\"soon\\\"\\\\\\n\"} 1", "tolvane_hall_tables{state=\"lobby\"} 1",
          "tolvane_hall_tables{state=\"playing\"} 0"}},
        {"huge counters",
         busy,
         {"tolvane_hall_frames_total{direction=\"out\"} 9007199254740993",
          "tolvane_hall_refused_frames_total 18446744073709551615", "tolvane_hall_uptime_seconds 0.5"}},
    };
    for (const Case& c : cases) {
        // A leading newline lets the first line match like the rest; each expected line must sit
        // between newlines, so a prefix of a longer line does not count.
        std::string text = "\n" + hallMetrics(c.view);
        for (const std::string& line : c.lines) {
            EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << c.what << ": " << line << "\n" << text;
        }
        // The search covers the whole text, so no metric name or label may contain these letters
        // either.
        EXPECT_EQ(text.find("inf"), std::string::npos) << c.what;
        EXPECT_EQ(text.find("nan"), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace tolvane::hall
