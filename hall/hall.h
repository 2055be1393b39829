// The hall: many tables in one process behind one door. Every new connection
// is greeted with MsgHall and may list the tables, join or watch one, or
// open one from a template; one that asks for nothing within the choosing
// time, or speaks the game at once, is seated at the first table whose lobby
// has a free seat (or a new one). Tables open when needed and close when no
// one but the hall's own bots is left; a lobby that waits too long for
// players may be filled with bots. Finished games go into the store, and the
// players' records come back from it in the table list.
//
// Like the server it drives, the hall reaches the network only through Peer
// and time only through Clock: the program feeds it sockets, tests feed it
// in-memory links and a manual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_recorder.h"
#include "game_store.h"
#include "hall_config.h"
#include "hall_messages.h"
#include "hall_table.h"
#include "hall_view.h"

namespace tolvane::hall {

struct HallSetup {
    HallConfig config;
    // Where finished games are kept; nullptr: nowhere (the table list then
    // shows no records). Not owned; it must outlive the hall.
    server::GameStore* store = nullptr;
    // The bots' files (emoConfig.xml, delays.xml, chat.xml); without them
    // the hall seats no bots.
    std::shared_ptr<bot::BotFiles> botFiles;
    // Seeds each table's generator (table n draws from seed + n * 1000).
    std::uint32_t seed = 1;
    // Wall-clock milliseconds since 1970, for the records.
    std::function<std::int64_t()> wallClock = [] { return std::int64_t{0}; };
};

class Hall {
public:
    // `clock` must outlive the hall.
    Hall(HallSetup setup, Clock& clock);
    ~Hall();
    Hall(const Hall&) = delete;
    Hall& operator=(const Hall&) = delete;

    // A new connection from outside; it is greeted at once.
    void connect(std::unique_ptr<server::Peer> peer);
    // One pass: connections still choosing, then every table, then tables
    // opened, filled or closed. True when it moved anything; the next pass
    // then carries on at once.
    bool step();
    // Milliseconds until a pass has timed work to do, or nothing when only
    // arriving bytes or connections can move the hall on.
    std::optional<std::uint32_t> msUntilDue();

    HallView view() const;
    int tableCount() const { return static_cast<int>(tables_.size()); }
    int choosing() const { return static_cast<int>(arrivals_.size()); }
    // Every table open, in the order of the list.
    std::vector<HallTable*> tables();
    HallTable* findTable(const std::string& name);

    // Called when a table opens (before its first pass) and before it closes,
    // so that tests can watch each table's server.
    std::function<void(HallTable&)> tableOpened;
    std::function<void(HallTable&)> tableClosing;
    // Where the hall tells what it did ("opened Table 3 from quick").
    std::function<void(const std::string&)> log;

private:
    struct Arrival {
        std::unique_ptr<server::Peer> peer;
        FrameReader reader;
        std::uint32_t since = 0;
        bool asked = false;  // it sent a hall request: it knows the hall
    };
    struct Open {
        std::unique_ptr<HallTable> table;
        std::unique_ptr<server::GameRecorder> recorder;
        bool onResult = false;     // its game was over at the last pass
        bool recordsOwed = false;  // its players' records, once read again
    };
    enum class Outcome { Stays, Leaves, Seated };

    // Reads what a choosing connection sent and answers it.
    Outcome serveArrival(Arrival& a);
    Outcome request(Arrival& a, const Message& m);
    void sendTableList(Arrival& a);
    void refuse(Arrival& a, HallRefusal why);
    // Seats a connection that chose nothing; `early` holds what it sent.
    Outcome seatAnywhere(Arrival& a, std::vector<std::uint8_t> early);
    HallTable* openTable(const TableTemplate& from);
    void closeEmptyTables();
    void fillWithBots();
    void note(const std::string& what) {
        if (log) log(what);
    }
    // Reads the players' records and the recent games from the store again.
    void readRecords();
    // After games ended: the records are read again at once, or a second
    // after they were last read, so that a busy hall reads them once a
    // second and not once a game.
    void readRecordsIfDue();
    // A player's record as MsgPlayerStats carries it; a name never recorded
    // has none.
    PlayerStats statsOf(const std::string& name, std::uint8_t table) const;
    // Tells everyone at each table whose game ended the records of its
    // players, games and wins counted with that game.
    void sendOwedRecords();

    HallSetup setup_;
    Clock& clock_;
    std::uint32_t startedMs_;
    Traffic traffic_;
    std::uint64_t connections_ = 0;
    std::uint64_t hallFrames_ = 0;
    std::uint32_t tablesOpened_ = 0;
    std::list<Arrival> arrivals_;
    std::vector<Open> tables_;
    std::vector<GameView> recent_;
    bool recordsStale_ = false;
    std::uint32_t recordsReadAt_ = 0;
    std::map<std::string, PlayerRow> records_;  // from the store, by name
};

}  // namespace tolvane::hall
