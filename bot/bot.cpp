// The bot's frame: the state stack, start-up, connecting from hosts.cfg,
// reconnecting after a lost connection, sending, pauses, chat and the exit
// handler.
#include "bot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "affect_trace_writer.h"
#include "frames.h"
#include "hall_messages.h"
#include "text.h"

namespace tolvane::bot {

Bot::Bot(Transport& transport, Clock& clock, BotSetup setup)
    : transport_(transport), clock_(clock), setup_(std::move(setup)), log_(&nullLog_), delayRandom_(setup_.delaySeed) {
    changeState(stateInit);
    if (setup_.trace) {
        trace_ = std::make_unique<AffectTraceWriter>(model, clock_, *setup_.trace, setup_.traceGame);
        engine.setTrace(trace_.get());
        addObserver(*trace_);
    }
}

Bot::~Bot() = default;

void Bot::tick() {
    if (hallRefusal_) return;
    if (State* s = currentState()) s->update();
    if (State* s = currentState()) s->receive();
    if (State* s = currentState()) s->afterReceive();
    // Frames that arrived before the end have been handled above.
    const State* s = currentState();
    if (s && s != &stateInit && s != &stateConnect && s != &stateReconnect && transport_.closed()) connectionLost();
}

void Bot::pushState(State& state) {
    stack_.push_back(&state);
    top_ = &state;
    state.enter();
}

void Bot::popState() {
    if (stack_.empty()) return;
    stack_.back()->exit();
    stack_.pop_back();
    top_ = stack_.empty() ? nullptr : stack_.back();
}

void Bot::changeState(State& state) {
    popState();
    pushState(state);
}

void Bot::send(const Message& frame) { transport_.send(frame); }

void Bot::sendRequest(const Message& frame) {
    send(frame);
    model.awaitingReply = true;
    model.requestSent = true;
}

void Bot::startUp() {
    // The owner has already arranged for exitHandler to run when the process ends.
    // The bot's own log file is made once it is connected (see openOwnLog).
    if (setup_.log) log_ = setup_.log;
    changeState(stateConnect);
    if (setup_.files) {
        engine.setConfig(setup_.files->emotion);
        delays_ = setup_.files->delays;
        chat_ = setup_.files->chat;
    } else {
        EmotionConfig config = engine.config();
        loadEmotionConfig(config, setup_.folder / "emoConfig.xml");
        engine.setConfig(config);
        delays_.loadDelays(setup_.folder / "delays.xml");
        chat_.loadChat(setup_.folder / "chat.xml");
    }
    engine.setEmotionHook([this](const Emotion& e) { chatCallback(e); });
    model.forgetBeliefs();
    engine.addGoal("Build", 0.75f);
    engine.addGoal("Win", 0.75f);
}

bool Bot::tryHosts() {
    const std::vector<HostEntry> hosts =
        setup_.files ? setup_.files->hosts : readHostsFile(setup_.folder / "hosts.cfg");
    for (const HostEntry& host : hosts) {
        const bool connected = transport_.connect(host);
        notify([&](BotObserver& o) { o.connectAttempted(host, connected); });
        if (connected) return true;
    }
    return false;
}

void Bot::connect() {
    if (!tryHosts()) return;
    openOwnLog();
    hallGreetingDue_ = !setup_.table.empty();
    changeState(stateLobby);
}

void Bot::connectionLost() {
    notify([](BotObserver& o) { o.connectionLost(); });
    saveCharacter();
    // Whatever server answers next sends the whole game (or a lobby) anew;
    // nothing of the lost table may linger in the copy.
    const bool pending = model.characterPending;
    model = GameModel{};
    model.characterPending = pending;
    basis = DecisionBasis{};
    refused_ = RefusedRequests{};
    greeted_ = false;
    returning_ = true;
    rejoining_ = false;
    resumedInBatch_ = false;
    // Without a seat to come back to, the next game is a new one.
    if (!rejoinToken_) engine.beginGame();
    while (!stack_.empty()) popState();
    pushState(stateReconnect);
}

bool Bot::reconnect() {
    if (!tryHosts()) return false;
    changeState(stateLobby);
    tableAsked_ = false;
    // A bot asking for its held seat does not ask for a table as well: the
    // seat is at the table it sat at.
    hallGreetingDue_ = !setup_.table.empty() && !rejoinToken_;
    if (rejoinToken_) {
        send(FrameBuilder(MsgRejoin).bytes(*rejoinToken_));
        rejoinToken_.reset();
        rejoining_ = true;
        notify([](BotObserver& o) { o.rejoinAsked(); });
    }
    return true;
}

bool Bot::answerHallGreeting(const Message& m) {
    hallGreetingDue_ = false;
    if (m.type() == MsgHall) {
        send(tableRequest(MsgJoinTable, setup_.table));
        tableAsked_ = true;
        notify([&](BotObserver& o) { o.tableAsked(setup_.table); });
        return true;
    }
    if (!toldNotAHall_) {
        toldNotAHall_ = true;
        notify([&](BotObserver& o) { o.notAHall(setup_.table); });
    }
    return false;
}

void Bot::giveUp() {
    gaveUp_ = true;
    closeLog();
}

void Bot::introduce() {
    if (engine.character().loaded()) send(FrameBuilder(MsgName).name(engine.character().name));
    send(FrameBuilder(MsgReady).byte(1));
}

void Bot::openOwnLog() {
    if (setup_.log || fileLog_) return;
    if ((fileLog_ = openFirstFreeLog(setup_.folder))) {
        budgetedLog_ = std::make_unique<BudgetedLog>(*fileLog_, clock_);
        log_ = budgetedLog_.get();
    }
}

void Bot::exitHandler() {
    notify([](BotObserver& o) { o.quitting(); });
    send(FrameBuilder(MsgQuit));
    saveCharacter();
    closeLog();
}

void Bot::closeLog() {
    if (budgetedLog_) budgetedLog_->summarise();
    if (fileLog_) fileLog_->close();
    log_ = &nullLog_;
}

void Bot::saveCharacter() {
    const Character& c = engine.character();
    if (!setup_.saveCharacter || sharedCharacter_ || !c.loaded() || c.path.empty()) return;
    const std::string file = printableText(c.path);
    if (!c.wholeFile) {
        saveNotice_ = file + ": holds more than its character, which a rewrite would lose; it is not rewritten";
        return;
    }
    errno = 0;
    if (engine.saveCharacter()) {
        saveNotice_.clear();
        return;
    }
    saveNotice_ = "cannot save the character to " + file + ": " + std::strerror(errno);
}

void Bot::pause(DelayKind kind) {
    const int n = static_cast<int>(randInt(delayRandom_, 1000));
    const std::uint32_t ms = delays_.pauseMs(kind, n);
    if (ms > 0) clock_.sleepMs(ms);
}

void Bot::chatCallback(const Emotion& emotion) {
    if (setup_.baseline != Baseline::None) return;
    if (auto line = chat_.choose(emotion.type, emotion.intensity)) send(FrameBuilder(MsgChat).byte(*line));
}

float Bot::likingOfPlayer(int p) {
    if (!GameModel::inTable(p) || setup_.baseline != Baseline::None) return 0.0f;
    return engine.likingOf(model.players[p].nameView());
}

GameView Bot::view() const {
    return GameView{model.rules, std::span<const PlayerRecord>(model.players.data(), model.count()), model.ownIndex,
                    basis.chosenBuilding};
}

GameModel& State::game() { return bot_.model; }

EmotionEngine& State::engine() { return bot_.engine; }

void _StateInit::update() { bot_.startUp(); }

void _StateConnect::enter() { bot_.connect(); }

void _StateReconnect::enter() {
    lostAt = lastRound = bot_.clock().nowMs();
    waitMs = kReconnectFirstWaitMs;
}

void _StateReconnect::update() {
    if (bot_.gaveUp()) return;
    const std::uint32_t now = bot_.clock().nowMs();
    const std::uint32_t limitMs = bot_.setup().reconnectMinutes * 60'000u;
    if (limitMs > 0 && elapsedMs(lostAt, now) >= limitMs) return bot_.giveUp();
    if (elapsedMs(lastRound, now) < waitMs) return;
    lastRound = now;
    if (bot_.reconnect()) return;
    waitMs = std::min(waitMs * 2, kReconnectLongestWaitMs);
}

void _StateLobby::receive() {
    bot_.pump([this](const Message& m) { bot_.handleLobbyMessage(m); });
}

void _StateResult::enter() { bot_.send(FrameBuilder(MsgReady).byte(1)); }

void _StateResult::receive() {
    bot_.pump([this](const Message& m) { bot_.handleCommonMessage(m); });
}

// ---- For drivers on a manual clock ----

namespace {

// What is left of a waiting period that began at `start`.
std::uint32_t periodLeft(std::uint32_t start, std::uint32_t now) {
    const std::uint32_t waited = elapsedMs(start, now);
    return waited >= kWaitPeriodMs ? 0 : kWaitPeriodMs - waited;
}

}  // namespace

// Each case mirrors the update() of its state: 0 where that update would act,
// a period's end where it only counts time, nothing where it waits for frames.
std::optional<std::uint32_t> Bot::msUntilDue() const {
    const State* s = currentState();
    const GameModel& g = model;
    if (s == &stateInit) return 0;
    if (s == &statePlay) {
        if (g.ownTurn() && !g.awaitingReply && !g.ownTurnEnded) return 0;
        return std::nullopt;
    }
    if (s == &stateAuctionOffer || s == &stateConspireOffer) {
        if (!g.awaitingReply) return 0;
        return std::nullopt;
    }
    if (s == &stateAuctionWait) {
        const _StateAuctionWait& w = stateAuctionWait;
        if (g.auctionClosedThisTurn) return std::nullopt;
        if (w.bidArrived || w.waitRounds <= 0) return 0;
        return periodLeft(w.periodStart, clock_.nowMs());
    }
    if (s == &stateBail) {
        const _StateBail& b = stateBail;
        if (g.bailTried[b.target % kMaxPlayers] || b.offerArrived || b.waitRounds <= 0) return 0;
        return periodLeft(b.periodStart, clock_.nowMs());
    }
    if (s == &stateBailOffer) {
        if (stateBailOffer.offerArrived) return 0;
        return std::nullopt;
    }
    if (s == &stateReconnect) {
        if (gaveUp_) return std::nullopt;
        const _StateReconnect& r = stateReconnect;
        const std::uint32_t now = clock_.nowMs();
        const std::uint32_t sinceRound = elapsedMs(r.lastRound, now);
        std::uint32_t due = sinceRound >= r.waitMs ? 0 : r.waitMs - sinceRound;
        if (const std::uint32_t limitMs = setup_.reconnectMinutes * 60'000u; limitMs > 0) {
            const std::uint32_t sinceLoss = elapsedMs(r.lostAt, now);
            due = std::min(due, sinceLoss >= limitMs ? 0 : limitMs - sinceLoss);
        }
        return due;
    }
    // Connecting at start-up is tried once; the lobby and the result screen wait for frames.
    return std::nullopt;
}

}  // namespace tolvane::bot
