// The hall's door, its tables' lives and the view it gives of itself.
#include "hall.h"

#include <algorithm>
#include <ctime>

#include "frames.h"
#include "hall_messages.h"

namespace tolvane::hall {

namespace {

// Games kept for the view's "recent games".
constexpr std::size_t kRecentGames = 20;
// The least time between two readings of the records: each reads every
// finished game, and at a thousand tables games end many times a second.
constexpr std::uint32_t kRecordsEveryMs = 1000;

// A copy of a whole frame's bytes, so a table can read it ahead of whatever the connection sent
// after it.
std::vector<std::uint8_t> bytesOf(const Message& m) { return std::vector<std::uint8_t>(m.data(), m.data() + m.size()); }

// The four requests the hall answers itself. Any other frame from an arrival is taken as game
// traffic and sends the connection to a table.
bool hallRequest(std::uint8_t type) {
    return type == MsgListTables || type == MsgJoinTable || type == MsgWatchTable || type == MsgOpenTable;
}

// Counts sent in a single byte stop at 255 instead of wrapping.
std::uint8_t capped(std::size_t n) { return static_cast<std::uint8_t>(std::min<std::size_t>(n, 255)); }

// Milliseconds are truncated to whole seconds and formatted in UTC with the POSIX gmtime_r.
std::string utcText(std::int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

GameView gameView(const server::FinishedGame& g) {
    GameView v;
    v.table = g.table;
    v.winner = g.winner;
    for (const server::FinishedPlayer& p : g.players) v.players.push_back(p.name);
    v.turns = static_cast<int>(g.progress.turns);
    // The duration runs from the game's start to its end, both in milliseconds. 90500 ms gives
    // 90.5 seconds.
    v.seconds = static_cast<double>(g.endedAtMs - g.progress.startedAtMs) / 1000.0;
    v.endedAt = utcText(g.endedAtMs);
    return v;
}

// Tells the hall when a table's game was recorded, so its records are read again.
class RecordWatcher final : public server::ServerObserver {
public:
    // A finished game and a return to the lobby both call the same callback.
    explicit RecordWatcher(std::function<void()> done) : done_(std::move(done)) {}
    void gameOver(int) override { done_(); }
    void lobbyOpened() override { done_(); }

private:
    std::function<void()> done_;
};

}  // namespace

// The clock is read once here as the start of uptime. The records are read at once so that the
// view and the player stats have data before any game ends.
Hall::Hall(HallSetup setup, Clock& clock) : setup_(std::move(setup)), clock_(clock), startedMs_(clock.nowMs()) {
    if (setup_.botFiles)
        setup_.botFiles->hosts = {bot::HostEntry{"127.0.0.1", HallTable::kBotDoorPort, true, "the hall"}};
    readRecords();
}

Hall::~Hall() {
    // Arrivals are dropped before any table. Tables are then closed from the newest back, and
    // tableClosing sees each one while it still exists.
    arrivals_.clear();
    while (!tables_.empty()) {
        if (tableClosing) tableClosing(*tables_.back().table);
        tables_.pop_back();
    }
}

std::vector<HallTable*> Hall::tables() {
    std::vector<HallTable*> out;
    for (Open& o : tables_) out.push_back(o.table.get());
    return out;
}

HallTable* Hall::findTable(const std::string& name) {
    for (Open& o : tables_)
        if (o.table->name() == name) return o.table.get();
    return nullptr;
}

void Hall::connect(std::unique_ptr<server::Peer> peer) {
    ++connections_;
    Arrival a;
    a.peer = std::move(peer);
    a.since = clock_.nowMs();
    // Every new connection first learns the hall's protocol version and how many tables are open,
    // capped at 255.
    a.peer->send(FrameBuilder(MsgHall).byte(kHallProtocolVersion).byte(capped(tables_.size())));
    arrivals_.push_back(std::move(a));
}

void Hall::refuse(Arrival& a, HallRefusal why) {
    a.peer->send(FrameBuilder(MsgHallRefused).byte(static_cast<std::uint8_t>(why)));
}

void Hall::sendTableList(Arrival& a) {
    if (tables_.empty()) {
        a.peer->send(TableInfo{}.encode());
        return;
    }
    // Only the first 255 tables fit the one-byte count, so later tables are neither listed nor
    // given stats.
    const std::uint8_t listed = capped(tables_.size());
    for (std::size_t k = 0; k < listed; ++k) {
        const HallTable& t = *tables_[k].table;
        const server::Server& s = t.server();
        TableInfo info;
        info.tables = listed;
        info.place = static_cast<std::uint8_t>(k);
        // A running game is reported as Playing, the result screen as Result, and anything else as
        // Lobby.
        info.state = s.inGame() ? TableState::Playing : s.onResultScreen() ? TableState::Result : TableState::Lobby;
        info.players = static_cast<std::uint8_t>(s.count);
        info.seats = static_cast<std::uint8_t>(s.maxPlayers());
        info.bots = capped(static_cast<std::size_t>(t.bots()));
        info.watchers = capped(static_cast<std::size_t>(s.watchers()));
        info.name = t.name();
        info.rules = rulesInShort(t.from());
        a.peer->send(info.encode());
    }
    // The stats frames follow all TableInfo frames. Each one names its table by its place in the
    // list just sent.
    for (std::size_t k = 0; k < listed; ++k) {
        const server::Server& s = tables_[k].table->server();
        for (int i = 0; i < s.count; ++i)
            a.peer->send(statsOf(std::string(s.slots[static_cast<std::size_t>(i)].record.nameView()),
                                 static_cast<std::uint8_t>(k))
                             .encode());
    }
}

PlayerStats Hall::statsOf(const std::string& name, std::uint8_t table) const {
    PlayerStats stats;
    stats.table = table;
    stats.name = name;
    if (const auto found = records_.find(name); found != records_.end()) {
        stats.games = static_cast<std::uint16_t>(std::min(found->second.games, 65535));
        stats.wins = static_cast<std::uint16_t>(std::min(found->second.wins, 65535));
        // Mean turns go out in tenths, rounded half up and capped to 16 bits. 12.34 turns gives
        // 123.4 + 0.5, truncated to 123. A name with no record keeps the default stats.
        stats.meanTurnsTenths = static_cast<std::uint16_t>(std::min(found->second.meanTurns * 10.0 + 0.5, 65535.0));
    }
    return stats;
}

void Hall::sendOwedRecords() {
    // recordsOwed stays set while the records are stale, so the stats go out after a later
    // readRecords has counted the finished game.
    if (recordsStale_) return;  // the records do not count the game yet
    for (Open& o : tables_) {
        if (!o.recordsOwed) continue;
        o.recordsOwed = false;
        server::Server& s = o.table->server();
        // The flag was still cleared above, so nothing is sent for a game that is no longer on
        // screen.
        if (!s.onResultScreen()) continue;  // the next game has begun
        for (int i = 0; i < s.count; ++i)
            s.broadcast(
                statsOf(std::string(s.slots[static_cast<std::size_t>(i)].record.nameView()), kOwnTable).encode());
    }
}

Hall::Outcome Hall::request(Arrival& a, const Message& m) {
    // An arrival that has made any hall request is timed by choosingSeconds instead of chooseMs,
    // and is never seated by default.
    a.asked = true;
    switch (m.type()) {
        case MsgListTables:
            sendTableList(a);
            return Outcome::Stays;
        case MsgJoinTable: {
            HallTable* t = findTable(requestedName(m));
            if (!t) {
                refuse(a, HallRefusal::NoSuchTable);
                return Outcome::Stays;
            }
            // A table with no free seat can still take the connection into its queue.
            if (!t->freeSeat() && !t->queueRoom()) {
                refuse(a, HallRefusal::TableFull);
                return Outcome::Stays;
            }
            // Bytes already read but not yet parsed go along with the connection, so the table
            // sees them in the same order they arrived.
            t->hand(std::move(a.peer), std::vector<std::uint8_t>(a.reader.unread().begin(), a.reader.unread().end()));
            return Outcome::Seated;
        }
        case MsgWatchTable: {
            HallTable* t = findTable(requestedName(m));
            if (!t) {
                refuse(a, HallRefusal::NoSuchTable);
                return Outcome::Stays;
            }
            if (!t->server().inGame()) {
                refuse(a, HallRefusal::NotPlaying);
                return Outcome::Stays;
            }
            if (!t->queueRoom()) {
                refuse(a, HallRefusal::TableFull);
                return Outcome::Stays;
            }
            // The table queues it, as a game is running, and reads its wish
            // to watch before anything it sent after.
            std::vector<std::uint8_t> early = bytesOf(makeMessage(MsgWatch));
            early.insert(early.end(), a.reader.unread().begin(), a.reader.unread().end());
            t->hand(std::move(a.peer), std::move(early));
            return Outcome::Seated;
        }
        case MsgOpenTable: {
            // No name: the first template, for a hall whose templates the
            // requester cannot know (no table lists one).
            const std::string name = requestedName(m);
            const TableTemplate* from =
                name.empty() ? &setup_.config.templates.front() : setup_.config.findTemplate(name);
            if (!from) {
                refuse(a, HallRefusal::NoSuchTemplate);
                return Outcome::Stays;
            }
            if (tableCount() >= setup_.config.maxTables) {
                refuse(a, HallRefusal::TooManyTables);
                return Outcome::Stays;
            }
            HallTable* t = openTable(*from);
            t->hand(std::move(a.peer), std::vector<std::uint8_t>(a.reader.unread().begin(), a.reader.unread().end()));
            // The first payload byte asks for bots. At least one seat is kept for the requester,
            // so 5 bots at a 4-seat template gives 3.
            t->wantBots(std::min<int>(m.at(0), from->seats - 1));
            return Outcome::Seated;
        }
        default:
            return Outcome::Stays;
    }
}

Hall::Outcome Hall::seatAnywhere(Arrival& a, std::vector<std::uint8_t> early) {
    HallTable* chosen = nullptr;
    for (Open& o : tables_)
        if (o.table->freeSeat()) {
            chosen = o.table.get();
            break;
        }
    // No free seat anywhere: a new table is opened from the first template, within maxTables.
    if (!chosen && tableCount() < setup_.config.maxTables) chosen = openTable(setup_.config.templates.front());
    if (!chosen) {
        // Every table runs and no other may open: it waits in a queue, told
        // its place as at a single server.
        for (Open& o : tables_)
            if (o.table->queueRoom()) {
                chosen = o.table.get();
                break;
            }
    }
    // Every table is full with a full queue and no new table may open, so the connection is let
    // go.
    if (!chosen) return Outcome::Leaves;
    chosen->hand(std::move(a.peer), std::move(early));
    return Outcome::Seated;
}

Hall::Outcome Hall::serveArrival(Arrival& a) {
    // Whatever is already buffered is handled below even when the peer has closed. open only
    // decides the outcome after that.
    const bool open = a.peer->receive(a.reader);
    Message m;
    while (a.reader.next(m)) {
        ++hallFrames_;
        // Frames too short for their type are skipped, but they still count as hall traffic.
        if (payloadTooShort(m, Direction::ToServer)) continue;
        if (hallRequest(m.type())) {
            const Outcome o = request(a, m);
            // Once a request seats the connection or sends it away, later frames are left for the
            // table: they are still unread in a.reader.
            if (o != Outcome::Stays) return o;
            continue;
        }
        // Leaving before sitting anywhere (a window that looked at the list
        // and went): no table is opened for its goodbye.
        if (m.type() == MsgQuit) return Outcome::Leaves;
        // The game's own language: a player who knows nothing of halls.
        std::vector<std::uint8_t> early = bytesOf(m);
        early.insert(early.end(), a.reader.unread().begin(), a.reader.unread().end());
        // The frame that revealed game traffic is replayed first, followed by the rest of the
        // buffer.
        return seatAnywhere(a, std::move(early));
    }
    if (!open) return Outcome::Leaves;
    const std::uint32_t waited = elapsedMs(a.since, clock_.nowMs());
    // A silent connection is seated by default after chooseMs. One that has asked something but
    // not chosen is dropped after choosingSeconds.
    if (!a.asked && waited >= setup_.config.chooseMs)
        return seatAnywhere(a, std::vector<std::uint8_t>(a.reader.unread().begin(), a.reader.unread().end()));
    if (a.asked && waited >= setup_.config.choosingSeconds * 1000u) return Outcome::Leaves;
    return Outcome::Stays;
}

HallTable* Hall::openTable(const TableTemplate& from) {
    // The lowest number no open table bears.
    int n = 1;
    while (findTable("Table " + std::to_string(n))) ++n;
    Open o;
    o.table = std::make_unique<HallTable>("Table " + std::to_string(n), from, clock_, traffic_, setup_.botFiles,
                                          setup_.config.characters, setup_.seed + tablesOpened_ * 1000u);
    ++tablesOpened_;
    if (setup_.store) {
        o.recorder =
            std::make_unique<server::GameRecorder>(o.table->server(), *setup_.store, setup_.wallClock,
                                                   [this](const std::string& what) { note("state file: " + what); });
        o.recorder->setTable(o.table->name());
        // The recorder watches the table's server for the table's whole life. It is stored in the
        // same Open entry, so it is destroyed together with the table.
        o.table->addObserver(o.recorder.get());
    }
    HallTable* t = o.table.get();
    if (tableOpened) tableOpened(*t);
    // tableOpened sees the table before it starts. The table is added to tables_ only after start
    // returns.
    t->start();
    tables_.push_back(std::move(o));
    note("table: opened " + t->name() + " from " + from.name);
    return t;
}

void Hall::closeEmptyTables() {
    // k advances only past a table that is kept. After an erase, the next table has moved into
    // place k.
    for (std::size_t k = 0; k < tables_.size();) {
        HallTable& t = *tables_[k].table;
        if (t.people() > 0) {
            ++k;
            continue;
        }
        note("table: closed " + t.name());
        if (tables_[k].recorder) {
            tables_[k].recorder->tableClosing();
            recordsStale_ = true;  // a game under way is recorded now
        }
        if (tableClosing) tableClosing(t);
        tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

void Hall::fillWithBots() {
    if (setup_.config.botsAfterSeconds == 0 || !setup_.botFiles) return;
    const std::uint32_t now = clock_.nowMs();
    for (Open& o : tables_) {
        HallTable& t = *o.table;
        const std::optional<std::uint32_t> since = t.lobbyWaitingSince();
        // Only a table with an open lobby counts here, and only after it has waited
        // botsAfterSeconds.
        if (!since || elapsedMs(*since, now) < setup_.config.botsAfterSeconds * 1000u) continue;
        if (!t.freeSeat() || t.seatingBots()) continue;
        // Bots fill the table up to the template's minimum. For example, a minimum of 3 with 1
        // player seated asks for 2 bots.
        t.wantBots(t.from().minPlayers - t.server().count);
        note("table: filling " + t.name() + " with bots");
    }
}

bool Hall::step() {
    // These snapshots let the return value report any arrival served, table opened or closed, or
    // hall frame read during this step.
    const std::size_t arriving = arrivals_.size();
    const std::size_t open = tables_.size();
    const std::uint64_t hallFrames = hallFrames_;
    for (auto it = arrivals_.begin(); it != arrivals_.end();) {
        const Outcome o = serveArrival(*it);
        it = o == Outcome::Stays ? std::next(it) : arrivals_.erase(it);
    }
    const std::uint64_t finishedBefore = traffic_.gamesFinished;
    bool moved = false;
    for (Open& o : tables_) {
        moved = o.table->step() || moved;
        const bool onResult = o.table->server().onResultScreen();
        // The first step on a result screen owes that table's players fresh stats, but only when a
        // store keeps records.
        if (onResult && !o.onResult && setup_.store) o.recordsOwed = true;
        o.onResult = onResult;
    }
    // A game finished in any table makes the records stale. readRecordsIfDue then limits rereads
    // to one per kRecordsEveryMs.
    if (traffic_.gamesFinished != finishedBefore) recordsStale_ = true;
    readRecordsIfDue();
    sendOwedRecords();
    fillWithBots();
    closeEmptyTables();
    return moved || arrivals_.size() != arriving || tables_.size() != open || hallFrames_ != hallFrames;
}

void Hall::readRecordsIfDue() {
    // Even when stale, the records are read no sooner than kRecordsEveryMs after the last read.
    // msUntilDue reports when that will be.
    if (!recordsStale_ || elapsedMs(recordsReadAt_, clock_.nowMs()) < kRecordsEveryMs) return;
    readRecords();
}

void Hall::readRecords() {
    // The records count as fresh and the time is kept even when there is no store or reading
    // fails, so a failing store is tried again only after the next game ends.
    recordsStale_ = false;
    recordsReadAt_ = clock_.nowMs();
    if (!setup_.store) return;
    try {
        records_.clear();
        for (server::NameRecord& r : setup_.store->nameRecords())
            records_[r.name] = PlayerRow{r.name, r.games, r.wins, r.meanTurns};
        recent_.clear();
        for (const server::FinishedGame& g : setup_.store->recentGames(static_cast<int>(kRecentGames)))
            recent_.push_back(gameView(g));
    } catch (const server::StoreError& e) {
        note(std::string("state file: ") + e.what());
    }
}

std::optional<std::uint32_t> Hall::msUntilDue() {
    std::optional<std::uint32_t> due;
    // due ends up as the smallest wait offered. nullopt means nothing is pending.
    const auto sooner = [&](std::uint32_t ms) {
        if (!due || ms < *due) due = ms;
    };
    const std::uint32_t now = clock_.nowMs();
    if (recordsStale_) {
        const std::uint32_t since = elapsedMs(recordsReadAt_, now);
        // A deadline already passed gives 0, so the caller steps again at once.
        sooner(since >= kRecordsEveryMs ? 0 : kRecordsEveryMs - since);
    }
    for (const Arrival& a : arrivals_) {
        // The same two limits serveArrival applies, chosen by whether the arrival has asked
        // anything.
        const std::uint32_t limit = a.asked ? setup_.config.choosingSeconds * 1000u : setup_.config.chooseMs;
        const std::uint32_t waited = elapsedMs(a.since, now);
        sooner(waited >= limit ? 0 : limit - waited);
    }
    for (Open& o : tables_) {
        if (const std::optional<std::uint32_t> d = o.table->msUntilDue()) sooner(*d);
        if (const std::optional<std::uint32_t> since = o.table->lobbyWaitingSince();
            since && setup_.config.botsAfterSeconds > 0 && setup_.botFiles) {
            const std::uint32_t limit = setup_.config.botsAfterSeconds * 1000u;
            const std::uint32_t waited = elapsedMs(*since, now);
            // This matches the condition fillWithBots applies, so the wake-up comes just as bots
            // may be added.
            sooner(waited >= limit ? 0 : limit - waited);
        }
    }
    return due;
}

HallView Hall::view() const {
    HallView v;
    for (const Open& o : tables_) {
        const HallTable& t = *o.table;
        const server::Server& s = t.server();
        TableView tv;
        tv.name = t.name();
        tv.templateName = t.from().name;
        tv.rules = rulesInShort(t.from());
        tv.state = s.inGame() ? "playing" : s.onResultScreen() ? "result" : "lobby";
        tv.seats = s.maxPlayers();
        tv.watchers = s.watchers();
        tv.turn = s.inGame() ? s.current : -1;
        for (int i = 0; i < s.count; ++i) {
            const server::PlayerSlot& slot = s.slots[static_cast<std::size_t>(i)];
            SeatView seat;
            seat.name = std::string(slot.record.nameView());
            // A seat is a bot only when its connection is a TablePeer that says so. Any other kind
            // of connection counts as a person.
            const auto* peer = dynamic_cast<const TablePeer*>(slot.connection.get());
            seat.bot = peer != nullptr && peer->bot();
            seat.away = slot.held;
            seat.cash = slot.record.cash;
            for (std::uint8_t b : slot.record.bld) seat.buildings += b;
            seat.palace = slot.record.bld[Palace] > 0;
            tv.players.push_back(std::move(seat));
        }
        v.tables.push_back(std::move(tv));
    }
    v.recentGames = recent_;
    for (const auto& [name, row] : records_) v.players.push_back(row);
    // Most wins first, then most games. The stable sort keeps records_'s own order for full ties.
    std::stable_sort(v.players.begin(), v.players.end(), [](const PlayerRow& a, const PlayerRow& b) {
        return a.wins != b.wins ? a.wins > b.wins : a.games > b.games;
    });
    v.counters.gamesFinished = traffic_.gamesFinished;
    // Incoming frames add the hall's own frames from arrivals to the tables' traffic.
    v.counters.framesIn = traffic_.framesIn + hallFrames_;
    v.counters.framesOut = traffic_.framesOut;
    v.counters.refusedFrames = traffic_.refused;
    v.counters.connections = connections_;
    v.counters.uptimeSeconds = elapsedMs(startedMs_, clock_.nowMs()) / 1000.0;
    return v;
}

}  // namespace tolvane::hall
