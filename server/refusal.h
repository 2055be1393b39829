// Why the server did not carry out a message a player sent. Refusals are
// silent on the wire: the player gets at most the reply every request of the
// current player gets (its actions left), so the reason goes only to the
// ServerObserver, for tests and operators.
#pragma once

#include <cstdint>
#include <string_view>

namespace tolvane::server {

enum class Refusal : std::uint8_t {
    None,                // carried out
    UnexpectedMessage,   // a message the current state does not take from this player
    NotYourTurn,         // a request only the current player may make
    NoActionsLeft,       // the turn's actions are used up; only ending the turn is heard
    ActionNotAllowed,    // the action's flag is not set this turn
    BadIndex,            // a player index out of range (or oneself), a building index past the Palace
    CannotAfford,        // the price or cost is more than the player has
    NotHeld,             // an amount offered, pledged or given away is more than the player holds
    CountWouldOverflow,  // a count would leave 0..kCounterMax
    BuildingLimitReached,
    BuildingNeedsOthers,  // Walls before enough other buildings, a Palace before Walls
    NoStealsLeft,
    UnfavourableTrade,  // the bank's balance of the trade is negative
    LotWantsNothing,    // without buying in cash, a lot must name something it wants
    NoOpenAuction,
    NotTheAuctioneer,
    NotJailed,
    NoBailPending,
    NotABailParty,       // the bail deal open is between other players
    NotTheCounterOffer,  // an acceptance must take exactly what the jailed player offered
    NotTargetable,       // a Palace cannot be conspired against
    TargetLacksBuilding,
    NoOpenConspiracy,
    NotInvited,
    NotTheConspirator,
    TooFewPledgers,   // fewer than two pledges still held
    PledgesTooSmall,  // the pledges still held do not pay for the destruction
    NameTooLong,      // a name of 20 bytes or more
    // a name that would show a control character (C0, DEL, C1) where it is
    // displayed, or that hides bytes behind a NUL
    NameHasControlCharacters,
    MalformedFrame,    // a negative length where a payload is needed
    PayloadTooShort,   // a payload shorter than its type needs (common/messages.h)
    WatchersFull,      // as many connections as limits.watchers watch already
    WatcherCannotAct,  // a watcher only watches: it may quit or keep alive, nothing else
    RejoinRefused,     // a rejoin token that holds no seat: wrong, used, expired or for a seat not held
};

// The enumerator's name, for log lines and test output.
std::string_view refusalName(Refusal why);

}  // namespace tolvane::server
