// What the server tells whoever watches it: refusals, which leave no trace on
// the wire, the game messages it carried out and the start of every turn, so
// every change to the game can be traced to its cause. Tests record them; the
// operators' log can write them out; the simulator counts actions by them.
#pragma once

#include <cstdint>

#include "protocol.h"
#include "refusal.h"

namespace tolvane::server {

class ServerObserver {
public:
    virtual ~ServerObserver() = default;
    // A message of type `msgType` from slot `player` (its index at the time)
    // was not carried out, for the reason `why` (never Refusal::None).
    virtual void requestRefused(int /*player*/, std::uint8_t /*msgType*/, Refusal /*why*/) {}
    // A message from slot `player` during a game was carried out (a trade
    // that the bank refused is a refusal above, though it cost the action).
    // `m` is the message as received; the game has already changed.
    virtual void messageCarriedOut(int /*player*/, const Message& /*m*/) {}
    // The turn of slot `player` began: its draws are made and its actions
    // counted, and no message of the turn has been handled yet.
    virtual void turnStarted(int /*player*/) {}
};

}  // namespace tolvane::server
