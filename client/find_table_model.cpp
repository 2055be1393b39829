// The conversation with a hall that the "Find a table" dialog shows.
#include "find_table_model.h"

#include <algorithm>
#include <utility>

#include "text_format.h"

namespace tolvane::client {

namespace {

// Only these four types are the hall's; any other type is the game's own language and makes
// receive leave the hall stages.
bool fromHall(std::uint8_t type) {
    return type == MsgHall || type == MsgTableInfo || type == MsgPlayerStats || type == MsgHallRefused;
}

// plural(1, "bot", "bots") gives "1 bot"; 0 and 2 give "0 bots" and "2 bots".
std::string plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

std::string stateText(TableState s) {
    switch (s) {
        case TableState::Lobby:
            return "lobby";
        case TableState::Playing:
            return "playing";
        case TableState::Result:
            return "results";
    }
    return "lobby";
}

// Example: 2 players, 4 seats and 1 bot give "2 of 4, 1 bot". The records cell stays empty here;
// MsgPlayerStats fills it later.
TableRow rowOf(const TableInfo& info) {
    TableRow row;
    row.name = info.name;
    row.players = std::to_string(info.players) + " of " + std::to_string(info.seats);
    if (info.bots > 0) row.players += ", " + plural(info.bots, "bot", "bots");
    row.state = stateText(info.state);
    row.playing = info.state == TableState::Playing;
    row.rules = info.rules;
    // Rules "quick: 2-4 players" give "quick". Without a ':' the find returns npos and the whole
    // string is taken.
    row.templateName = info.rules.substr(0, info.rules.find(':'));
    row.watchers = std::to_string(info.watchers);
    return row;
}

std::string recordText(const PlayerStats& s) { return s.name + " " + recordFigures(s); }

}  // namespace

// meanTurnsTenths 275 is shown as "mean 27.5 turns".
std::string recordFigures(const PlayerStats& s) {
    if (s.games == 0) return "new";
    return plural(s.games, "game", "games") + ", " + plural(s.wins, "win", "wins") +
           format(", mean %.1f turns", s.meanTurnsTenths / 10.0);
}

std::vector<Message> FindTableModel::receive(const Message& m) {
    const bool hallMessage = fromHall(m.type());
    // Seated and NotAHall are final: when seated, every message is queued for the window; when not
    // a hall, messages are dropped.
    if (stage_ == Stage::Seated || stage_ == Stage::NotAHall) {
        if (stage_ == Stage::Seated) tableMessages_.push_back(m);
        return {};
    }
    if (!hallMessage) {
        // The game's own language: at the greeting a single table's server,
        // later a table of the hall that took this connection.
        stage_ = stage_ == Stage::Greeting ? Stage::NotAHall : Stage::Seated;
        if (stage_ == Stage::Seated) tableMessages_.push_back(m);
        return {};
    }
    switch (m.type()) {
        case MsgHall:
            // A MsgHall after the greeting is ignored.
            if (stage_ != Stage::Greeting) return {};
            restartList();
            return {makeMessage(MsgListTables)};
        case MsgTableInfo: {
            const std::optional<TableInfo> info = TableInfo::decode(m);
            if (stage_ != Stage::Listing || !info) return {};
            // The first row of a list fixes the table count, and every later row must carry the
            // same count.
            if (tables_ < 0) {
                tables_ = info->tables;
                rows_.assign(static_cast<std::size_t>(tables_), TableRow{});
                rowSeen_.assign(rows_.size(), false);
            }
            if (tables_ == 0) {
                // The one row of an empty hall names no table.
                stage_ = Stage::Listed;
                return {};
            }
            // A row that carries a different count or a place out of range is dropped, so rows
            // from two different lists are never mixed.
            if (info->tables != tables_ || info->place >= rows_.size()) return {};
            rows_[info->place] = rowOf(*info);
            // Each row adds its player count to the stats still expected, and only the first time
            // it arrives.
            if (!rowSeen_[info->place]) statsLeft_ += info->players;
            rowSeen_[info->place] = true;
            break;
        }
        case MsgPlayerStats: {
            const std::optional<PlayerStats> stats = PlayerStats::decode(m);
            // Stats are taken only for a table whose row has already arrived.
            if (stage_ != Stage::Listing || !stats || stats->table >= rows_.size() || !rowSeen_[stats->table])
                return {};
            std::string& records = rows_[stats->table].records;
            records += (records.empty() ? "" : "; ") + recordText(*stats);
            --statsLeft_;
            break;
        }
        case MsgHallRefused:
            // A refusal counts only while a request is outstanding; its first byte selects the
            // wording.
            if (stage_ != Stage::Asked || m.length() < 1) return {};
            refused_ = "The hall refused " + asked_ + ": " + std::string(hallRefusalText(m.at(0))) + ".";
            // restartList leaves refused_ as it is, so the refusal stays on the status line while
            // the list is read again and after it is whole.
            restartList();
            return {makeMessage(MsgListTables)};
        default:
            return {};
    }
    // The list is whole once every row has arrived and no stats are still expected. Example:
    // tables with 2 and 1 players need both rows and 3 MsgPlayerStats.
    const bool allRows = tables_ >= 0 && std::all_of(rowSeen_.begin(), rowSeen_.end(), [](bool b) { return b; });
    if (allRows && statsLeft_ <= 0) stage_ = Stage::Listed;
    return {};
}

void FindTableModel::restartList() {
    stage_ = Stage::Listing;
    rows_.clear();
    rowSeen_.clear();
    tables_ = -1;
    statsLeft_ = 0;
}

std::string FindTableModel::statusText() const {
    switch (stage_) {
        case Stage::Greeting:
            return "Waiting for the hall to answer...";
        case Stage::Listing:
            return refused_.empty() ? "Reading the list of tables..." : refused_;
        case Stage::Listed:
            if (!refused_.empty()) return refused_;
            return rows_.empty() ? "No table is open: open a new one."
                                 : plural(static_cast<int>(rows_.size()), "table", "tables") + " open.";
        case Stage::Asked:
            return "Asked the hall for " + asked_ + "...";
        case Stage::Seated:
            return "The hall seated you.";
        case Stage::NotAHall:
            return "This server is a single table, not a hall: use File > Connect to server... to play there.";
    }
    return {};
}

// The queue is handed over once and left empty.
std::vector<Message> FindTableModel::takeTableMessages() { return std::exchange(tableMessages_, {}); }

bool FindTableModel::mayJoin(std::optional<std::size_t> row) const {
    return stage_ == Stage::Listed && row && *row < rows_.size();
}

// Watching is offered only for a table that is playing.
bool FindTableModel::mayWatch(std::optional<std::size_t> row) const { return mayJoin(row) && rows_[*row].playing; }

// Clears any earlier refusal; the status line names the request until the hall answers.
std::optional<Message> FindTableModel::ask(Message request, std::string what) {
    asked_ = std::move(what);
    refused_.clear();
    stage_ = Stage::Asked;
    return request;
}

std::optional<Message> FindTableModel::join(std::optional<std::size_t> row) {
    if (!mayJoin(row)) return std::nullopt;
    return ask(tableRequest(MsgJoinTable, rows_[*row].name), "a seat at " + rows_[*row].name);
}

std::optional<Message> FindTableModel::watch(std::optional<std::size_t> row) {
    if (!mayWatch(row)) return std::nullopt;
    return ask(tableRequest(MsgWatchTable, rows_[*row].name), "watching " + rows_[*row].name);
}

std::optional<Message> FindTableModel::openTable(int bots, std::optional<std::size_t> row) {
    if (!mayOpen()) return std::nullopt;
    // Example: -1 becomes 0, and a count above kMaxBots becomes kMaxBots.
    bots = std::clamp(bots, 0, kMaxBots);
    // The hall opens its first template for an empty name.
    std::string from;
    // The chosen row's rules come first, then the first row's. With no rows, the name stays empty.
    if (row && *row < rows_.size())
        from = rows_[*row].templateName;
    else if (!rows_.empty())
        from = rows_.front().templateName;
    return ask(openTableRequest(bots, from), "a new table with " + plural(bots, "bot", "bots"));
}

std::optional<Message> FindTableModel::refresh() {
    if (stage_ != Stage::Listed) return std::nullopt;
    // Unlike a re-list after a refusal, a refresh drops the refusal text.
    refused_.clear();
    restartList();
    return makeMessage(MsgListTables);
}

std::string FindTableModel::openButtonText(int bots) {
    // Clamped like openTable, so the label states the count that openTable would send.
    return "New table with " + plural(std::clamp(bots, 0, kMaxBots), "bot", "bots");
}

}  // namespace tolvane::client
