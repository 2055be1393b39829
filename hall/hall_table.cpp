// A table of the hall: its host, its peers and its bots.
#include "hall_table.h"

#include <algorithm>

namespace tolvane::hall {

// The bots/ subfolder is required. Each of the three files is loaded only when it exists, and the
// first one that fails to load sets `problem` and yields nothing. For a folder holding bots/ and
// only chat.xml, the emotion and delay parts keep their default-constructed state. The filesystem
// calls take an error_code, so an error while checking counts as the file being absent.
std::shared_ptr<bot::BotFiles> loadBotFiles(const std::filesystem::path& folder, std::string& problem) {
    auto files = std::make_shared<bot::BotFiles>();
    std::error_code error;
    if (!std::filesystem::is_directory(folder / "bots", error)) {
        problem = (folder / "bots").string() + ": no such folder of characters";
        return nullptr;
    }
    const auto present = [&](const char* name) { return std::filesystem::exists(folder / name, error); };
    const auto broken = [&](const char* name) {
        problem = (folder / name).string() + ": cannot be read";
        return nullptr;
    };
    if (present("emoConfig.xml") && !bot::loadEmotionConfig(files->emotion, folder / "emoConfig.xml"))
        return broken("emoConfig.xml");
    if (present("delays.xml") && !files->delays.loadDelays(folder / "delays.xml")) return broken("delays.xml");
    if (present("chat.xml") && !files->chat.loadChat(folder / "chat.xml")) return broken("chat.xml");
    return files;
}

// The census counts rise here and fall in the destructor, so humanPeers_ and botPeers_ follow each
// peer's lifetime wherever it is held: queued in the host, or held by the server.
TablePeer::TablePeer(std::unique_ptr<server::Peer> inner, std::vector<std::uint8_t> early, HallTable& table, bool bot)
    : inner_(std::move(inner)), early_(std::move(early)), table_(table), bot_(bot) {
    ++(bot_ ? table_.botPeers_ : table_.humanPeers_);
}

TablePeer::~TablePeer() { --(bot_ ? table_.botPeers_ : table_.humanPeers_); }

// The bytes the hall read before handing over go into the reader ahead of anything from the inner
// peer, so the server parses them in the order they were sent. `before` is measured after they are
// added, so they alone do not count as an event.
bool TablePeer::receive(FrameReader& reader) {
    if (!early_.empty()) reader.take(early_);
    const std::size_t before = reader.buffered();
    const bool open = inner_->receive(reader);
    if (!open || reader.buffered() != before) ++table_.peerEvents_;
    return open;
}

// A frame is counted before it is sent, so a send that fails still counts as traffic and as an
// event.
bool TablePeer::send(const Message& m) {
    ++table_.traffic_.framesOut;
    ++table_.peerEvents_;
    return inner_->send(m);
}

// The in-memory host listens on kBotDoorPort, which is where the bots' link transports connect.
TableHost::TableHost(HallTable& table, GameConfig config)
    : table_(table), config_(std::move(config)), botDoor_(std::string()) {
    botDoor_.listen(HallTable::kBotDoorPort);
}

// No file is read: the server always gets the template's configuration, with no problems reported.
ConfigReport TableHost::readConfig(GameConfig& config) {
    config = config_;
    return ConfigReport{true, {}};
}

// Connections handed over by the hall are given out first, oldest first; a bot's link is taken
// only when none are waiting. Bot peers are wrapped here with no early bytes, while hall
// connections were wrapped in hand().
std::unique_ptr<server::Peer> TableHost::accept() {
    if (!arriving_.empty()) {
        std::unique_ptr<server::Peer> peer = std::move(arriving_.front());
        arriving_.pop_front();
        return peer;
    }
    if (std::unique_ptr<server::Peer> bot = botDoor_.accept())
        return std::make_unique<TablePeer>(std::move(bot), std::vector<std::uint8_t>{}, table_, true);
    return nullptr;
}

// The server is built in the body, after the traffic counter has joined the fan-out, so the
// counter sees everything the server reports from its first pass. Table n's seed comes from the
// hall.
HallTable::HallTable(std::string name, const TableTemplate& from, Clock& clock, Traffic& traffic,
                     std::shared_ptr<const bot::BotFiles> botFiles, std::filesystem::path characters,
                     std::uint32_t seed)
    : name_(std::move(name)),
      template_(from),
      clock_(clock),
      traffic_(traffic),
      botFiles_(std::move(botFiles)),
      characters_(std::move(characters)),
      seed_(seed),
      host_(*this, from.config),
      counter_(traffic) {
    fanOut_.add(&counter_);
    server_.emplace(host_, clock_, Mt19937(seed));
    server_->setObserver(&fanOut_);
}

HallTable::~HallTable() {
    // The bots go first, each closing its link, then the server with its peers.
    seats_.clear();
    server_.reset();
}

void HallTable::start() {
    server_->start();
    server_->tick();  // start-up: the template's configuration
}

// Every connection the hall hands over is counted as a human from this moment, even while it waits
// in the host for the server to accept it.
void HallTable::hand(std::unique_ptr<server::Peer> peer, std::vector<std::uint8_t> early) {
    host_.hand(std::make_unique<TablePeer>(std::move(peer), std::move(early), *this, false));
}

// Only the first `count` slots are examined. With 2 live human peers and 1 held slot, the result
// is 3.
int HallTable::people() const {
    int held = 0;
    for (int i = 0; i < server_->count; ++i)
        if (server_->slots[static_cast<std::size_t>(i)].held) ++held;
    return humanPeers_ + held;
}

// Connections still arriving and bots still wanted count as seats already taken. With 4 seats, 2
// seated, 1 arriving and no bots wanted, 3 < 4 gives true; with one bot wanted as well, 4 < 4
// gives false.
bool HallTable::freeSeat() const {
    return server_->inLobby() &&
           server_->count + static_cast<int>(host_.arriving()) + botsWanted_ < server_->maxPlayers();
}

// Handed-over connections not yet accepted are counted as already queued.
bool HallTable::queueRoom() const { return server_->queue.size() + host_.arriving() < server_->limits.queueSize; }

// At most one bot is seated per pass. The next bot waits until the previous one has chosen its
// character and a server slot carries that name, so each bot sees the names already taken. Once
// the lobby ends or fills up, the remaining wanted bots are dropped. Delay seeds are seed + 1 +
// seat index: with seed 1001 and two seats already made, the new bot gets 1004.
void HallTable::addBotIfDue() {
    if (botsWanted_ <= 0 || !botFiles_) return;
    if (!seats_.empty() && !lastBotNamed_) {
        // The server reads a name in the pass after the bot chose it.
        const bot::Bot& last = seats_.back()->bot;
        if (!last.characterChosen()) return;
        const std::string& name = last.emotionEngine().character().name;
        for (int i = 0; i < server_->count; ++i)
            if (server_->slots[static_cast<std::size_t>(i)].record.nameView() == name) lastBotNamed_ = true;
        if (!lastBotNamed_) return;
    }
    if (!server_->inLobby() || server_->count >= server_->maxPlayers()) {
        botsWanted_ = 0;
        return;
    }
    bot::BotSetup setup;
    setup.folder = characters_;
    setup.delaySeed = seed_ + 1 + static_cast<std::uint32_t>(seats_.size());
    setup.log = &nullLog_;
    setup.saveCharacter = false;
    setup.files = botFiles_;
    seats_.push_back(std::make_unique<Seat>(host_.botDoor(), clock_, std::move(setup)));
    --botsWanted_;
    lastBotNamed_ = false;
}

// A lobby with one human seated and a minimum of 2 is waiting. The start time is kept from the
// first pass that saw the wait, and it is cleared as soon as the condition fails.
void HallTable::noteWaiting() {
    const bool waiting = server_->inLobby() && humanPeers_ > 0 && server_->count < template_.minPlayers;
    if (!waiting)
        waitingSince_.reset();
    else if (!waitingSince_)
        waitingSince_ = clock_.nowMs();
}

// Everything compared at the end is sampled before any work is done, so a change made by the bot,
// the server or a peer during this pass reports as movement. A bot counts as moved when its state
// pointer changes.
bool HallTable::step() {
    const std::uint64_t events = peerEvents_ + host_.botDoor().activity().events;
    const server::State* top = server_->top();
    const int count = server_->count;
    const std::size_t queued = server_->queue.size();
    const std::size_t bots = seats_.size();
    addBotIfDue();
    server_->tick();
    server_->removeDeadPlayers();
    bool moved = false;
    for (auto& seat : seats_) {
        const bot::State* before = seat->bot.currentState();
        seat->bot.tick();
        moved = moved || seat->bot.currentState() != before;
    }
    noteWaiting();
    return moved || peerEvents_ + host_.botDoor().activity().events != events || server_->top() != top ||
           server_->count != count || server_->queue.size() != queued || seats_.size() != bots;
}

// The soonest of the server's two timers and every bot's timer is returned; nothing is returned
// when none of them is set.
std::optional<std::uint32_t> HallTable::msUntilDue() {
    std::optional<std::uint32_t> due = sooner(server_->msUntilDue(), server_->msUntilFramesAllowed());
    for (const auto& seat : seats_) {
        const std::optional<std::uint32_t> botDue = seat->bot.msUntilDue();
        if (botDue && (!due || *botDue < *due)) due = botDue;
    }
    return due;
}

}  // namespace tolvane::hall
