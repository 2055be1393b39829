// The bot's phases. Each state is one object owned by the Bot; the state stack
// holds pointers to them and every transition is changeState (pop, push).
#pragma once

#include <array>
#include <cstdint>

#include "records.h"

namespace tolvane::bot {

class Bot;
struct GameModel;
class EmotionEngine;

class State {
public:
    explicit State(Bot& bot) : bot_(bot) {}
    virtual ~State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    virtual void enter() {}
    virtual void update() {}
    virtual void receive() {}
    virtual void exit() {}
    virtual void afterReceive() {}

protected:
    // The bot's game copy and character, which the states handle with it.
    GameModel& game();
    EmotionEngine& engine();

    Bot& bot_;
};

// First pass: the start-up sequence.
class _StateInit final : public State {
public:
    using State::State;
    void update() override;
};

// Connects to the first server of hosts.cfg that answers.
class _StateConnect final : public State {
public:
    using State::State;
    void enter() override;
};

// The connection ended: tries the servers again after kReconnectFirstWaitMs,
// then after a wait twice as long each time, at most kReconnectLongestWaitMs,
// until one answers or the bot has been without a connection for the
// setup's limit.
class _StateReconnect final : public State {
public:
    using State::State;
    void enter() override;
    void update() override;

    std::uint32_t lostAt = 0;     // when the connection ended, on the bot's clock (ms)
    std::uint32_t lastRound = 0;  // when the last round of tries began (the loss, before the first)
    std::uint32_t waitMs = 0;     // the wait from the last round to the next
};

// Listens to the lobby (and chooses the character once the players are known).
class _StateLobby final : public State {
public:
    using State::State;
    void receive() override;
};

// A game is running: the bot follows it and, on its turn, decides.
class _StatePlay : public State {
public:
    using State::State;
    void update() override;
    void receive() override;
};

class _StateAuction : public _StatePlay {
protected:
    using _StatePlay::_StatePlay;
};

// The bot's own auction: waits for bids, then closes it.
class _StateAuctionWait final : public _StateAuction {
public:
    using _StateAuction::_StateAuction;
    void enter() override;
    void update() override;

    bool bidArrived = false;        // a bid arrived since the last update
    std::int32_t waitRounds = 0;    // waiting periods of kWaitPeriodMs still to wait
    std::uint32_t periodStart = 0;  // when the current waiting period began, on the bot's clock (ms)
};

// Another player's auction: bid or pass once.
class _StateAuctionOffer final : public _StateAuction {
public:
    using _StateAuction::_StateAuction;
    void update() override;

    Amounts bid{};

private:
    // Pauses, then bids what the lot is worth to the bot, or passes.
    void bidOrPass();
};

// The bot offered bail to a jailed player and waits for the answer.
class _StateBail : public _StatePlay {
public:
    using _StatePlay::_StatePlay;
    void update() override;

    bool offerArrived = false;      // a counter-offer arrived and is not answered yet
    std::int32_t waitRounds = 0;    // waiting periods of kWaitPeriodMs still to wait
    std::uint8_t target = 0;        // the jailed player the bot offered bail to
    Amounts counterOffer{};         // the last MsgCounterOffer, also one heard while jailed (never answered)
    std::uint32_t periodStart = 0;  // when the current waiting period began, on the bot's clock (ms)
    bool answered = false;          // the bot has sent its answer (acceptance or refusal) in this deal
};

// The bot is jailed and another player offers bail.
class _StateBailOffer final : public _StateBail {
public:
    using _StateBail::_StateBail;
    void update() override;

    // offerArrived (inherited) is the flag of this instance.
    std::uint8_t requester = 0;  // the player offering bail
    Amounts asked{};             // the price asked (MsgBailOffer)
    Amounts counter{};           // the bot's counter-offer, once composed
    bool counterSent = false;    // the bot's last move in this deal was a counter-offer
};

class _StateConspire : public _StatePlay {
protected:
    using _StatePlay::_StatePlay;
};

// The bot is invited to a conspiracy: pledge, or decline.
class _StateConspireOffer final : public _StateConspire {
public:
    using _StateConspire::_StateConspire;
    void enter() override;
    void update() override;

    // The pledges as the bot last answered them: it answers again only when
    // another player changes a pledge.
    std::array<Amounts, kMaxPlayers> pledgeSnapshot{};
    Amounts pledge{};  // the bot's own pledge; cleared on entering
};

// After a game: ready for the next one.
class _StateResult final : public State {
public:
    using State::State;
    void enter() override;
    void receive() override;
};

}  // namespace tolvane::bot
