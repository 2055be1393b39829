// Bookkeeping of the open deals when slots move.
#include "deals.h"

namespace tolvane::server {

// reset closes all three deals at once, while clearConspiracy and clearBail close one each and set
// its player indices to -1. slotRemoved keeps the indices valid when a seat is removed and the
// last seat moves into the gap. A deal with the removed player as a party ends and is reported in
// EndedDeals. In every other deal, an index equal to last is renamed to removed.
void Deals::reset() {
    auction.clear();
    clearConspiracy();
    clearBail();
}

void Deals::clearConspiracy() {
    conspiracy.clear();
    conspirator = -1;
}

void Deals::clearBail() {
    bailPending = false;
    bailer = -1;
    bailJailed = -1;
    counterOffered = false;
    counterOffer = {};
}

EndedDeals Deals::slotRemoved(int removed, int last) {
    EndedDeals ended;
    // With removed 1 and last 3, index 3 becomes 1 and indices 0 and 2 stay; when removed equals
    // last, the moved entry is simply cleared.
    auto follow = [&](int index) { return index == last ? removed : index; };
    const auto r = static_cast<std::size_t>(removed);
    const auto l = static_cast<std::size_t>(last);

    if (auction.auctioneer >= 0 && auction.auctioneer == removed) {
        auction.clear();
        ended.auction = true;
    } else {
        if (auction.auctioneer >= 0) auction.auctioneer = static_cast<std::int8_t>(follow(auction.auctioneer));
        // The removed player's offer goes; the last one's moves into its place.
        auction.offers[r] = auction.offers[l];
        auction.offers[l] = kNoOffer;
    }

    if (conspirator >= 0 && (conspirator == removed || conspiracy.target == removed)) {
        clearConspiracy();
        ended.conspiracy = true;
    } else {
        if (conspirator >= 0) conspirator = follow(conspirator);
        if (conspiracy.initiator >= 0)
            conspiracy.initiator =
                conspiracy.initiator == removed ? -1 : static_cast<std::int8_t>(follow(conspiracy.initiator));
        conspiracy.target = static_cast<std::uint8_t>(follow(conspiracy.target));
        conspiracy.invited[r] = conspiracy.invited[l];
        conspiracy.pledges[r] = conspiracy.pledges[l];
        conspiracy.invited[l] = 0;
        conspiracy.pledges[l] = kNoOffer;
    }

    if (bailPending && (bailer == removed || bailJailed == removed)) {
        // The party left in an ended bail deal is reported so that it can be told.
        const int partner = bailer == removed ? bailJailed : bailer;
        ended.bailPartner = partner;
        clearBail();
    } else if (bailPending) {
        bailer = follow(bailer);
        bailJailed = follow(bailJailed);
    }
    return ended;
}

}  // namespace tolvane::server
