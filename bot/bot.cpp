// The bot's frame: the state stack, start-up, connecting from hosts.cfg,
// sending, pauses, chat and the exit handler.
#include "bot.h"

#include <cerrno>
#include <cstring>

#include "affect_trace_writer.h"
#include "frames.h"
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
    if (State* s = currentState()) s->update();
    if (State* s = currentState()) s->receive();
    if (State* s = currentState()) s->afterReceive();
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

void Bot::connect() {
    const std::vector<HostEntry> hosts =
        setup_.files ? setup_.files->hosts : readHostsFile(setup_.folder / "hosts.cfg");
    for (const HostEntry& host : hosts) {
        const bool connected = transport_.connect(host);
        notify([&](BotObserver& o) { o.connectAttempted(host, connected); });
        if (connected) {
            openOwnLog();
            changeState(stateLobby);
            return;
        }
    }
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
    if (budgetedLog_) budgetedLog_->summarise();
    if (fileLog_) fileLog_->close();
    log_ = &nullLog_;
}

void Bot::saveCharacter() {
    const Character& c = engine.character();
    if (!setup_.saveCharacter || !c.loaded() || c.path.empty()) return;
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
    if (auto line = chat_.choose(emotion.type, emotion.intensity)) send(FrameBuilder(MsgChat).byte(*line));
}

float Bot::likingOfPlayer(int p) {
    if (!GameModel::inTable(p)) return 0.0f;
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

void _StateLobby::receive() {
    bot_.pump([this](const Message& m) { bot_.handleCommonMessage(m); });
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
    // Connecting is tried once; the lobby and the result screen wait for frames.
    return std::nullopt;
}

}  // namespace tolvane::bot
