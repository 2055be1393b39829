// File > "Find a table...": the conversation with a hall before the window
// sits at one of its tables, without a toolkit. The hall greets with MsgHall;
// the model asks for the list, collects MsgTableInfo and MsgPlayerStats into
// rows with their texts, knows when the list is whole, makes the requests of
// the buttons and words a refusal. A server that speaks the game first is no
// hall. Once a request is granted the table speaks: those messages are kept
// for the window, which plays on this connection.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "hall_messages.h"
#include "protocol.h"

namespace tolvane::client {

struct TableRow {
    std::string name;
    std::string players;       // "2 of 4, 1 bot"
    std::string state;         // "lobby", "playing", "results"
    std::string rules;         // as the hall words them: "quick: 2-4 players"
    std::string watchers;      // "0"
    std::string records;       // "Ann 3 games, 1 win; Bot 1 new"
    std::string templateName;  // the rules' part before ':'
    bool playing = false;
    bool operator==(const TableRow&) const = default;
};

class FindTableModel {
public:
    enum class Stage {
        Greeting,  // connected, waiting for MsgHall
        Listing,   // the list was asked for and is not whole yet
        Listed,
        Asked,     // a join, watch or new table was asked for
        Seated,    // the hall handed the connection to a table
        NotAHall,  // the server spoke the game at once
    };
    static constexpr int kMaxBots = kMaxPlayers - 1;

    // Takes one received message and returns what to send in answer (the
    // list request to the greeting and after a refusal).
    std::vector<Message> receive(const Message& m);

    Stage stage() const { return stage_; }
    // Rows in the hall's order; those of a list not yet whole are complete
    // as far as they go.
    const std::vector<TableRow>& rows() const { return rows_; }
    // One line under the list: what happens now, or why a request failed.
    std::string statusText() const;
    // The messages of the table the connection sits at now, in their order,
    // taken once.
    std::vector<Message> takeTableMessages();

    // The requests of the buttons; nothing when the button is disabled.
    bool mayJoin(std::optional<std::size_t> row) const;
    bool mayWatch(std::optional<std::size_t> row) const;
    bool mayOpen() const { return stage_ == Stage::Listed; }
    std::optional<Message> join(std::optional<std::size_t> row);
    std::optional<Message> watch(std::optional<std::size_t> row);
    // A new table from the rules of `row`, or of the first table listed, or
    // (none listed) the hall's first template; `bots` from 0 to kMaxBots.
    std::optional<Message> openTable(int bots, std::optional<std::size_t> row);
    std::optional<Message> refresh();
    static std::string openButtonText(int bots);

private:
    void restartList();
    std::optional<Message> ask(Message request, std::string what);

    Stage stage_ = Stage::Greeting;
    std::vector<TableRow> rows_;
    std::vector<bool> rowSeen_;
    int tables_ = -1;  // tables in the list being read; -1 before its first row
    int statsLeft_ = 0;
    std::string asked_;  // "joining Table 2", for the status line
    std::string refused_;
    std::vector<Message> tableMessages_;
};

// A player's record at a hall: "3 games, 1 win, mean 27.5 turns", or "new"
// before a first game there.
std::string recordFigures(const PlayerStats& s);

}  // namespace tolvane::client
