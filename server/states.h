// The server's four states: start-up, lobby, game and result screen. The
// server keeps one instance of each and a stack of pointers to them; a change
// of state is a pop followed by a push.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "peer.h"
#include "protocol.h"
#include "records.h"
#include "refusal.h"

namespace tolvane::server {

class Server;
struct Checkpoint;

// How a steal ended; the value is the outcome byte of MsgSteal.
enum class StealResult : int { Caught = -1, Failed = 0, Stolen = 1 };
// How a bail payment ended; the value is the outcome byte of MsgBailAnswer.
enum class BailResult : int { Invalid = -1, PayeeCaught = 0, Freed = 1 };

class State {
public:
    virtual ~State() = default;
    virtual void enter(Server&) {}
    virtual void update(Server&) {}
    // Reads and handles every message waiting on every slot.
    virtual void receive(Server&) {}
    virtual void exit(Server&) {}
    virtual void afterReceive(Server&) {}
};

// Start-up: rules, configuration and the listening socket, then the lobby.
class _StateInit final : public State {
public:
    void update(Server& server) override;
};

// The lobby: takes new players, names and ready flags, starts a game.
class _StateConnect final : public State {
public:
    void enter(Server& server) override;
    void update(Server& server) override;
    void receive(Server& server) override;

    void addPlayer(Server& server, std::unique_ptr<Peer> connection);

private:
    Refusal handle(Server& server, int i, const Message& m);
    // A seat to give a newcomer at a full table: the one held longest by a
    // connection that has not shown up as a player within the lobby limit,
    // or -1.
    int idleSeat(Server& server) const;

    // Newcomers promised a seat that an idle connection is giving up; they
    // are seated, first come first served, once the seat is free.
    std::vector<std::unique_ptr<Peer>> promised_;
    Refusal rename(Server& server, int i, const Message& m);
};

// A game in progress: the turn engine, the actions and the negotiations.
class _StatePlay final : public State {
public:
    void enter(Server& server) override;
    void update(Server& server) override;
    void receive(Server& server) override;

    void exit(Server& server) override;

    void startTurn(Server& server);
    // Slot i's connection dropped and its seat is held: the deals it is part
    // of end as if it refused them, and its turn, if it was its turn.
    void seatDropped(Server& server, int i);
    // The open deals that concern slot i, for a player coming back.
    void sendOpenDeals(Server& server, int i);
    void sendActions(Server& server, int i);
    void drawResource(Server& server, int i);
    // `r` is the resource aimed at (anything outside 0..3 is a blind steal)
    // and becomes the one the steal went for.
    StealResult resolveSteal(Server& server, int thief, int victim, int& r);
    BailResult resolveBail(Server& server, int payee, int jailed, const Amounts& a);

    // Called before slot `removed` is dropped and slot `last` moves into it.
    void slotRemoved(Server& server, int removed, int last);

    // The turn's own fields, into a checkpoint and back from one.
    void captureTurn(const Server& server, Checkpoint& into) const;
    void restoreTurn(Server& server, const Checkpoint& from);

    bool turnOver = false;       // the next update passes the turn on
    std::int8_t stealsLeft = 0;  // steals the current player may still make this turn

private:
    // Every handler below answers Refusal::None when it carried the message
    // out, else why not; dispatch passes the reason to the observer.
    void dispatch(Server& server, int i, const Message& m);
    Refusal handleFromOthers(Server& server, int i, const Message& m);
    Refusal handleFromCurrent(Server& server, const Message& m);
    Refusal handleRequest(Server& server, const Message& m);
    // The current player left the game (connection failed or removed).
    void playerLeft(Server& server, int i);
    // Slot i, invited to the open conspiracy, declines it (unless it did).
    void declinePledgeOf(Server& server, int i);
    // Some seat is not held: there is someone to pass the turn to.
    bool anyoneConnected(const Server& server) const;
    // The game ends for want of players when fewer than two are left.
    void endForWantOfPlayers(Server& server);
    // The one place where the turn passes to the next player. Whatever ends
    // the turn (MsgEndTurn, the last action, a failed probe, the player
    // leaving) sets turnOver, and the next update comes here.
    void passTurn(Server& server);
    std::uint8_t turnFlags(const Server& server) const;

    // Requests of the current player.
    Refusal build(Server& server, const Message& m);
    // A trade that is refused still costs the action.
    Refusal trade(Server& server, const Message& m);
    Refusal buyResources(Server& server, const Message& m);
    Refusal steal(Server& server, const Message& m);
    Refusal peek(Server& server);
    Refusal openAuction(Server& server, const Message& m);
    Refusal closeAuction(Server& server, const Message& m);
    // An auction still open when its auctioneer's turn passes ends without a
    // sale, as if the auctioneer had closed it; nobody else could. It costs
    // no action: the turn it belonged to is over.
    void endAuctionWithTurn(Server& server);
    Refusal offerBail(Server& server, const Message& m);
    Refusal answerBailAsCurrent(Server& server, const Message& m);
    // Carries out (or relays the refusal of) a bail deal between the two.
    void answerBail(Server& server, int payee, int jailed, const Message& m);
    Refusal openConspiracy(Server& server, const Message& m);
    Refusal decideConspiracy(Server& server, const Message& m);
    // Messages of the other players, or of anyone.
    void relayChat(Server& server, int i, const Message& m);
    Refusal bid(Server& server, int i, const Message& m);
    Refusal answerBailAsJailed(Server& server, int i, const Message& m);
    Refusal declineConspiracy(Server& server, int i, const Message& m);
    Refusal counterOffer(Server& server, int i, const Message& m);
    Refusal pledge(Server& server, int i, const Message& m);

    // Ends whatever has outlived its clock (server.limits): an auction, a
    // bail offer, a conspiracy, the turn itself.
    void runClocks(Server& server);
    // Tells both parties that the bail offer ended unanswered and clears it.
    void endBailUnanswered(Server& server);

    bool lostPlayer_ = false;  // playersLeft went down since the last update
    // When the current turn, the open auction, the pending bail offer and
    // the open conspiracy began (Clock ms).
    std::uint32_t turnStartedAt_ = 0;
    std::uint32_t auctionOpenedAt_ = 0;
    std::uint32_t bailOfferedAt_ = 0;
    std::uint32_t conspiracyOpenedAt_ = 0;

public:
    // Milliseconds until the next clock of the game runs out, if one runs.
    std::optional<std::uint32_t> msUntilClock(Server& server) const;
};

// The result screen: announces the winner and waits for every player.
class _StateResult final : public State {
public:
    void enter(Server& server) override;
    void update(Server& server) override;
    void receive(Server& server) override;
};

}  // namespace tolvane::server
