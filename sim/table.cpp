// The step loop of a table, joining and leaving, and how a game's end is read
// off the server.
#include "table.h"

#include <algorithm>
#include <memory>

#include "checkpoint.h"

namespace tolvane::sim {

Table::Table(TableSetup setup)
    : setup_(std::move(setup)), clock_(setup_.clockStart), host_(setup_.config, setup_.address) {
    if (setup_.trace)
        trace_ =
            std::make_unique<bot::AffectTraceStream>(*setup_.trace, bot::AffectTraceStream::Format::Compact, false);
    startServer(0);
}

void Table::startServer(std::uint32_t generation) {
    server_.emplace(host_, clock_, Mt19937(setup_.seed));
    // Tokens from a generator of their own, so the game's draws stay as they
    // were; a restarted server draws other tokens than the ones before it.
    server_->setTokenSource(std::make_unique<server::SeededTokenSource>(setup_.seed + generation * 0x9E3779B9u));
    server_->start();
}

int Table::addBot(bot::DecisionLog* log, std::optional<bot::Character> character, bot::Baseline baseline) {
    const int n = botCount();
    bot::BotSetup setup;
    setup.folder = setup_.folder;
    setup.delaySeed = setup_.seed + 1 + static_cast<std::uint32_t>(n);
    setup.log = log ? log : &nullLog_;
    setup.saveCharacter = setup_.saveCharacters;
    setup.files = setup_.files;
    setup.character = std::move(character);
    setup.trace = trace_.get();
    setup.traceGame = setup_.traceGame;
    setup.baseline = baseline;
    setup.choiceSeed = setup_.seed + 0x9E3779B9u * static_cast<std::uint32_t>(n + 1);
    seats_.push_back(std::make_unique<Seat>(host_, clock_, std::move(setup), setup_.botsNoticeDrops));
    return n;
}

bool Table::join(std::uint64_t stepLimit, bot::DecisionLog* log) {
    const int n = addBot(log);
    // The name leaves in the step the character is chosen; the server reads
    // it in the step after.
    bool sentName = false;
    for (std::uint64_t i = 0; i < stepLimit; ++i) {
        const bool live = step();
        if (sentName) return true;
        sentName = bot(n).characterChosen();
        if (!live) return false;
    }
    return false;
}

void Table::leave(int n, Leaving how) {
    Seat& seat = *seats_[static_cast<std::size_t>(n)];
    if (!seat.present) return;
    if (how == Leaving::Quit) seat.bot.exitHandler();
    seat.transport.close();
    seat.present = false;
}

bool Table::cut(int n) {
    Seat& seat = *seats_[static_cast<std::size_t>(n)];
    Link* link = seat.transport.link();
    if (!seat.present || !link || !link->open()) return false;
    link->cut();
    return true;
}

bool Table::restartServer() {
    if (!server_->inGame()) return false;
    const server::Checkpoint checkpoint = server::capture(*server_);
    server::ServerObserver* observer = server_->observer();
    // The old server goes with its connections; the new one listens anew.
    server_.reset();
    host_.dropWaiting();
    startServer(++restarts_);
    server_->setObserver(observer);
    server_->tick();  // start-up: the configuration and the listening socket
    return server_->restore(checkpoint);
}

bool Table::step() {
    // What a step compares to tell whether anything moved. A bot's state
    // changes only in its own tick, the server's only in the server's part.
    const std::uint64_t eventsBefore = host_.activity().events;
    const server::State* serverBefore = server_->top();
    const int slotsBefore = server_->count;
    const bool wasOver = server_->onResultScreen();
    server_->tick();
    if (!wasOver && server_->onResultScreen()) recordEnd();
    server_->removeDeadPlayers();
    bool moved = false;
    for (auto& seat : seats_) {
        if (!seat->present) continue;
        // A bot with no frame to read and nothing due now would pass through
        // its loop without a change: it is not stepped.
        if (seat->transport.quiet()) {
            const std::optional<std::uint32_t> due = seat->bot.msUntilDue();
            if (!due || *due > 0) continue;
        }
        const bot::State* before = seat->bot.currentState();
        seat->bot.tick();
        moved = moved || seat->bot.currentState() != before;
    }
    ++steps_;
    moved = moved || host_.activity().events != eventsBefore || server_->top() != serverBefore ||
            server_->count != slotsBefore;
    const bool live = moved || skipToNextDue();
    if (afterStep) afterStep(*this);
    return live;
}

GameEnd Table::playGame(std::uint64_t stepLimit) {
    const std::uint64_t first = steps_;
    const std::uint32_t startMs = clock_.nowMs();
    const int endingsBefore = endings_;
    GameEnd end;
    while (steps_ - first < stepLimit) {
        const bool live = step();
        if (endings_ != endingsBefore) {
            end = lastEnd_;
            break;
        }
        if (!live) break;
    }
    end.steps = steps_ - first;
    end.elapsedMs = elapsedMs(startMs, clock_.nowMs());
    return end;
}

bool Table::skipToNextDue() {
    std::optional<std::uint32_t> due = server_->msUntilDue();
    for (const auto& seat : seats_) {
        if (!seat->present) continue;
        const std::optional<std::uint32_t> botDue = seat->bot.msUntilDue();
        if (botDue && (!due || *botDue < *due)) due = botDue;
    }
    if (!due) return false;
    clock_.advance(*due);
    return true;
}

void Table::recordEnd() {
    ++endings_;
    lastEnd_ = GameEnd{};
    lastEnd_.ending = Ending::PlayersLeft;
    const int w = server_->current;
    if (w < 0 || w >= server_->count) return;
    const PlayerRecord& record = server_->slots[static_cast<std::size_t>(w)].record;
    lastEnd_.ending = record.bld[Palace] > 0 ? Ending::Palace : Ending::PlayersLeft;
    lastEnd_.winner = w;
    lastEnd_.winnerName = std::string(record.nameView());
}

}  // namespace tolvane::sim
