// The negotiations that can be open at a time: one auction, one conspiracy
// and one bail offer, with the bookkeeping that keeps their player indices
// right when a slot is removed and the last slot moves into its place.
#pragma once

#include "records.h"

namespace tolvane::server {

// An offer or bid slot that holds none.
inline constexpr Amounts kNoOffer = {-1, -1, -1, -1};

// Which deals a slot removal ended, so the players can be told.
struct EndedDeals {
    bool auction = false;
    bool conspiracy = false;
    int bailPartner = -1;  // the remaining party of an ended bail deal, after the move
};

struct Deals {
    AuctionRecord auction;
    ConspiracyRecord conspiracy;
    // The player who proposed the conspiracy and alone may carry it out or
    // call it off; -1 when none is open. Unlike the record's initiator it
    // survives a decline.
    int conspirator = -1;

    bool bailPending = false;
    int bailer = -1;              // the player who offered bail and receives the payment
    int bailJailed = -1;          // the jailed player it was offered to
    bool counterOffered = false;  // bailJailed's latest counter-offer to bailer, if any
    Amounts counterOffer{};

    void reset();
    void clearConspiracy();
    void clearBail();
    // Slot `removed` is gone and slot `last` moves into its place.
    EndedDeals slotRemoved(int removed, int last);

    bool operator==(const Deals&) const = default;
};

}  // namespace tolvane::server
