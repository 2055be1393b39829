// JSON and metrics text of the hall's view.
#include "hall_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>

namespace tolvane::hall {

// Sorts seat indices rather than seats, and uses a stable sort so that ties keep seat order. For
// example, seat 0 with 3 buildings and 10 cash, seat 1 with the Palace, and seat 2 with 3
// buildings and 20 cash give [1, 2, 0]. An empty table gives an empty list.
std::vector<int> standings(const TableView& table) {
    std::vector<int> order(table.players.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const SeatView& x = table.players[a];
        const SeatView& y = table.players[b];
        // A Palace outranks everything else, whatever the buildings or cash.
        if (x.palace != y.palace) return x.palace;
        if (x.buildings != y.buildings) return x.buildings > y.buildings;
        return x.cash > y.cash;
    });
    return order;
}

namespace {

nlohmann::json tableJson(const TableView& t) {
    nlohmann::json players = nlohmann::json::array();
    for (const SeatView& s : t.players) {
        players.push_back({{"name", s.name},
                           {"bot", s.bot},
                           {"away", s.away},
                           {"cash", s.cash},
                           {"buildings", s.buildings},
                           {"palace", s.palace}});
    }
    // Standings travel as seat indices next to players, so a reader looks each one up in players;
    // turn stays -1 outside a game.
    return {{"name", t.name},   {"template", t.templateName}, {"rules", t.rules},
            {"state", t.state}, {"seats", t.seats},           {"watchers", t.watchers},
            {"turn", t.turn},   {"players", players},         {"standings", standings(t)}};
}

// Sample values: counts exactly, however large; other numbers with enough
// digits to read.
std::string value(std::uint64_t v) { return std::to_string(v); }
std::string value(int v) { return std::to_string(v); }
// Ten significant digits in %g form: 1.0 prints as 1, one third as 0.3333333333, and very large or
// small values in exponent form; 32 bytes hold the longest such text.
std::string value(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// A label value with the escapes the text format asks for.
std::string labelValue(const std::string& v) {
    std::string out;
    // Only backslash, double quote and newline are escaped; every other byte, UTF-8 included,
    // passes through, so a"b becomes a\"b.
    for (char c : v) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Collects exposition text in order. family records the name that the following sample calls
// repeat, so each family must be opened before its samples, and every sample lands under the last
// family opened.
class Exposition {
public:
    void family(const char* name, const char* type, const char* help) {
        name_ = name;
        text_ += std::string("# HELP ") + name + " " + help + "\n";
        text_ += std::string("# TYPE ") + name + " " + type + "\n";
    }
    void sample(const std::string& v) { text_ += name_ + " " + v + "\n"; }
    void sample(const char* label, const std::string& labelText, const std::string& v) {
        text_ += name_ + "{" + label + "=\"" + labelValue(labelText) + "\"} " + v + "\n";
    }
    const std::string& text() const { return text_; }

private:
    std::string name_;
    std::string text_;
};

// An uptime of zero or less gives 0 rather than dividing by it.
double perSecond(std::uint64_t count, double seconds) { return seconds > 0 ? static_cast<double>(count) / seconds : 0; }

}  // namespace

// Each list is built as an array even when it is empty, so an empty hall yields [] for it rather
// than null.
std::string hallJson(const HallView& view) {
    nlohmann::json tables = nlohmann::json::array();
    for (const TableView& t : view.tables) tables.push_back(tableJson(t));

    nlohmann::json games = nlohmann::json::array();
    for (const GameView& g : view.recentGames) {
        games.push_back({{"table", g.table},
                         {"winner", g.winner},
                         {"players", g.players},
                         {"turns", g.turns},
                         {"seconds", g.seconds},
                         {"endedAt", g.endedAt}});
    }
    nlohmann::json players = nlohmann::json::array();
    for (const PlayerRow& p : view.players) {
        players.push_back({{"name", p.name}, {"games", p.games}, {"wins", p.wins}, {"meanTurns", p.meanTurns}});
    }
    const HallCounters& c = view.counters;
    nlohmann::json counters = {{"gamesFinished", c.gamesFinished}, {"framesIn", c.framesIn},
                               {"framesOut", c.framesOut},         {"refusedFrames", c.refusedFrames},
                               {"connections", c.connections},     {"uptimeSeconds", c.uptimeSeconds}};
    nlohmann::json all = {{"tables", tables}, {"recentGames", games}, {"players", players}, {"counters", counters}};
    // Compact output (indent -1); invalid UTF-8 in any string is replaced rather than making dump
    // throw.
    return all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Counts seats and watchers from the view's tables, takes the rest from the counters, and writes
// the families in a fixed order.
std::string hallMetrics(const HallView& view) {
    // The three states a table passes through are always reported, so a
    // graph of an empty state reads 0 rather than nothing.
    std::map<std::string, int> byState{{"lobby", 0}, {"playing", 0}, {"result", 0}};
    int humans = 0, bots = 0, away = 0, watchers = 0;
    for (const TableView& t : view.tables) {
        // A state outside the three seeded ones gets its own key through operator[] and is
        // reported too.
        ++byState[t.state];
        watchers += t.watchers;
        for (const SeatView& s : t.players) {
            (s.bot ? bots : humans) += 1;
            if (s.away) ++away;
        }
    }
    const HallCounters& c = view.counters;
    Exposition out;
    out.family("tolvane_hall_tables", "gauge", "Tables open, by state.");
    // The map iterates its keys in sorted order, so the seeded states print as lobby, playing,
    // result, with any other state in its sorted place.
    for (const auto& [state, n] : byState) out.sample("state", state, value(n));
    out.family("tolvane_hall_players", "gauge", "Players seated at the tables, by kind.");
    out.sample("kind", "bot", value(bots));
    out.sample("kind", "human", value(humans));
    out.family("tolvane_hall_players_away", "gauge", "Seats held for players whose connection dropped.");
    out.sample(value(away));
    out.family("tolvane_hall_watchers", "gauge", "Watchers at the tables.");
    out.sample(value(watchers));
    out.family("tolvane_hall_games_finished_total", "counter", "Games finished since the hall started.");
    out.sample(value(c.gamesFinished));
    out.family("tolvane_hall_games_per_hour", "gauge", "Games finished per hour, mean since the hall started.");
    // The per-second mean is scaled to hours: 12 games over 7200 s is 12/7200 per second, and
    // times 3600 that gives 6.
    out.sample(value(3600 * perSecond(c.gamesFinished, c.uptimeSeconds)));
    out.family("tolvane_hall_frames_total", "counter", "Frames received and sent since the hall started.");
    out.sample("direction", "in", value(c.framesIn));
    out.sample("direction", "out", value(c.framesOut));
    out.family("tolvane_hall_frames_per_second", "gauge", "Frames per second, mean since the hall started.");
    out.sample("direction", "in", value(perSecond(c.framesIn, c.uptimeSeconds)));
    out.sample("direction", "out", value(perSecond(c.framesOut, c.uptimeSeconds)));
    out.family("tolvane_hall_refused_frames_total", "counter", "Frames the tables refused since the hall started.");
    out.sample(value(c.refusedFrames));
    out.family("tolvane_hall_connections_total", "counter", "Connections accepted since the hall started.");
    out.sample(value(c.connections));
    out.family("tolvane_hall_uptime_seconds", "gauge", "Seconds since the hall started.");
    // Uptime is a double, so it prints through %.10g, and 86400.5 s shows as 86400.5.
    out.sample(value(c.uptimeSeconds));
    return out.text();
}

}  // namespace tolvane::hall
