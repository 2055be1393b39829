// Names of the refusal reasons.
#include "refusal.h"

namespace tolvane::server {

// Each enumerator maps to its own spelling, so a log line or test failure shows the reason as it
// appears in the source.
std::string_view refusalName(Refusal why) {
    // The switch has no default case, so a compiler that warns on unhandled enumerators can flag a
    // new Refusal that has no name here.
    switch (why) {
        case Refusal::None:
            return "None";
        case Refusal::UnexpectedMessage:
            return "UnexpectedMessage";
        case Refusal::NotYourTurn:
            return "NotYourTurn";
        case Refusal::NoActionsLeft:
            return "NoActionsLeft";
        case Refusal::ActionNotAllowed:
            return "ActionNotAllowed";
        case Refusal::BadIndex:
            return "BadIndex";
        case Refusal::CannotAfford:
            return "CannotAfford";
        case Refusal::NotHeld:
            return "NotHeld";
        case Refusal::CountWouldOverflow:
            return "CountWouldOverflow";
        case Refusal::BuildingLimitReached:
            return "BuildingLimitReached";
        case Refusal::BuildingNeedsOthers:
            return "BuildingNeedsOthers";
        case Refusal::NoStealsLeft:
            return "NoStealsLeft";
        case Refusal::UnfavourableTrade:
            return "UnfavourableTrade";
        case Refusal::LotWantsNothing:
            return "LotWantsNothing";
        case Refusal::NoOpenAuction:
            return "NoOpenAuction";
        case Refusal::NotTheAuctioneer:
            return "NotTheAuctioneer";
        case Refusal::NotJailed:
            return "NotJailed";
        case Refusal::NoBailPending:
            return "NoBailPending";
        case Refusal::NotABailParty:
            return "NotABailParty";
        case Refusal::NotTheCounterOffer:
            return "NotTheCounterOffer";
        case Refusal::NotTargetable:
            return "NotTargetable";
        case Refusal::TargetLacksBuilding:
            return "TargetLacksBuilding";
        case Refusal::NoOpenConspiracy:
            return "NoOpenConspiracy";
        case Refusal::NotInvited:
            return "NotInvited";
        case Refusal::NotTheConspirator:
            return "NotTheConspirator";
        case Refusal::TooFewPledgers:
            return "TooFewPledgers";
        case Refusal::PledgesTooSmall:
            return "PledgesTooSmall";
        case Refusal::NameTooLong:
            return "NameTooLong";
        case Refusal::NameHasControlCharacters:
            return "NameHasControlCharacters";
        case Refusal::MalformedFrame:
            return "MalformedFrame";
        case Refusal::PayloadTooShort:
            return "PayloadTooShort";
        case Refusal::WatchersFull:
            return "WatchersFull";
        case Refusal::WatcherCannotAct:
            return "WatcherCannotAct";
        case Refusal::RejoinRefused:
            return "RejoinRefused";
    }
    // Reached only for a value that is not an enumerator, such as a byte cast to Refusal. It then
    // names no reason instead of returning an empty view.
    return "Unknown";
}

}  // namespace tolvane::server
