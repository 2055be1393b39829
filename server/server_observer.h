// What the server tells whoever watches it about events that leave no trace
// on the wire. Tests record them; the operators' log can write them out.
#pragma once

#include <cstdint>

#include "refusal.h"

namespace tolvane::server {

class ServerObserver {
public:
    virtual ~ServerObserver() = default;
    // A message of type `msgType` from slot `player` (its index at the time)
    // was not carried out, for the reason `why` (never Refusal::None).
    virtual void requestRefused(int /*player*/, std::uint8_t /*msgType*/, Refusal /*why*/) {}
};

}  // namespace tolvane::server
