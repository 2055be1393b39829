// The server's four states: start-up, lobby, game and result screen. The
// server keeps one instance of each and a stack of pointers to them; a change
// of state is a pop followed by a push.
#pragma once

#include <cstdint>
#include <memory>

#include "peer.h"
#include "protocol.h"
#include "records.h"

namespace tolvane::server {

class Server;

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
    void handle(Server& server, int i, const Message& m);
};

// A game in progress: the turn engine, the actions and the negotiations.
class _StatePlay final : public State {
public:
    void enter(Server& server) override;
    void update(Server& server) override;
    void receive(Server& server) override;

    void startTurn(Server& server);
    void sendActions(Server& server, int i);
    void drawResource(Server& server, int i);
    // Returns 1 stolen, 0 failed, -1 caught; `r` becomes the resource aimed at.
    int resolveSteal(Server& server, int thief, int victim, int& r);
    // Returns 1 the jailed player is free, 0 the payee was caught, -1 invalid.
    int resolveBail(Server& server, int payee, int jailed, const Amounts& a);

    // Called before slot `removed` is dropped and slot `last` moves into it.
    void slotRemoved(Server& server, int removed, int last);

    bool turnOver = false;
    std::int8_t stealsLeft = 0;

private:
    void dispatch(Server& server, int i, Message& m);
    void handleRequest(Server& server, Message& m);
    // The current player left the game (connection failed or removed).
    void playerLeft(Server& server, int i);

    // Requests of the current player.
    void build(Server& server, const Message& m);
    void trade(Server& server, const Message& m);
    void buyResources(Server& server, const Message& m);
    void steal(Server& server, Message& m);
    void peek(Server& server);
    void openAuction(Server& server, const Message& m);
    void closeAuction(Server& server, Message& m);
    void offerBail(Server& server, Message& m);
    void answerBailAsCurrent(Server& server, Message& m);
    // Carries out (or relays the refusal of) a bail deal between the two.
    void answerBail(Server& server, int payee, int jailed, Message& m);
    void openConspiracy(Server& server, const Message& m);
    void decideConspiracy(Server& server, const Message& m);
    // Messages of the other players, or of anyone.
    void bid(Server& server, int i, const Message& m);
    void answerBailAsJailed(Server& server, int i, Message& m);
    void declineConspiracy(Server& server, int i, const Message& m);
    void counterOffer(Server& server, int i, Message& m);
    void pledge(Server& server, int i, const Message& m);

    bool lostPlayer_ = false;  // playersLeft went down since the last update
};

// The result screen: announces the winner and waits for every player.
class _StateResult final : public State {
public:
    void enter(Server& server) override;
    void update(Server& server) override;
    void receive(Server& server) override;
};

}  // namespace tolvane::server
