/*
 * Models for the negotiation dialogs: the own auction (AuctionModel), a bid in another player's
 * auction (AuctionOfferModel) and a bail deal (BailModel). Each one holds the ClientState it was
 * built with and shares its auction record with the main window. The window feeds received
 * messages to handleMessage, which updates that record and the dialog's rows and reports whether
 * the dialog closed. The send methods build the outgoing frames. The free helpers turn amount
 * arrays into the log and label texts used here and in main_window_model.
 */
#include "negotiation_models.h"

#include <algorithm>

#include "frames.h"
#include "main_window_model.h"
#include "messages.h"
#include "text_format.h"

namespace tolvane::client {

namespace {

// Reads one signed byte per resource starting at `offset`; the bail messages put the player index
// at byte 0 and the amounts after it, hence offset 1.
Amounts readAmounts(const Message& m, int offset) {
    Amounts a{};
    for (int k = 0; k < kResourceCount; ++k) a[static_cast<std::size_t>(k)] = m.signedAt(offset + k);
    return a;
}

// What a row shows for a player's latest bid; nothing while the player has
// neither bid nor passed, and the row keeps its text.
std::optional<std::string> bidText(const Amounts& bid, const Rules& rules, bool asPaid) {
    // The pass marker is tested before the general negative check, so a pass shows as "Passed" and
    // is not taken for an absent bid.
    if (bid[0] == kNoInterest) return "Passed";
    if (bid[0] < 0) return std::nullopt;
    return asPaid ? bidPaid(rules, bid) : lotText(bid);
}

bool anyPositive(const std::array<int, kResourceCount>& a) {
    return std::any_of(a.begin(), a.end(), [](int v) { return v > 0; });
}

}  // namespace

// e.g. money(12) gives "$12".
std::string money(int value) { return format("$%d", value); }

// Lists only positive amounts, so wanted (negative) and zero slots drop out. A lot whose first and
// third slots are 2 and 1 reads "2 <name0> + 1 <name2>"; a lot with no positive slot reads
// "nothing".
std::string lotText(const Amounts& a) {
    std::vector<std::string> parts;
    for (int k = 0; k < kResourceCount; ++k)
        if (const int n = a[static_cast<std::size_t>(k)]; n > 0) parts.push_back(format("%d ", n) + resourceName(k));
    return parts.empty() ? "nothing" : join(parts, " + ");
}

// Negative slots mark the resources asked for in return. The result is empty when none is marked,
// and the bidder's constructor relies on that to skip its sentence.
std::string wantedText(const Amounts& lot) {
    std::vector<std::string> parts;
    for (int k = 0; k < kResourceCount; ++k)
        if (lot[static_cast<std::size_t>(k)] < 0) parts.push_back(resourceName(k));
    return join(parts, " or ");
}

// Under sellInCash the bidder is shown the lot's cash value from offeredValue instead of the
// resources themselves.
std::string lotPaid(const Rules& rules, const Amounts& lot) {
    return rules.sellInCash ? money(offeredValue(rules, lot)) : lotText(lot);
}

// Under buyInCash both forms are shown, e.g. "$10 (2 <name0>)".
std::string bidPaid(const Rules& rules, const Amounts& bid) {
    return rules.buyInCash ? money(offeredValue(rules, bid)) + " (" + lotText(bid) + ")" : lotText(bid);
}

std::string exchangeText(const std::string& give, const std::string& get) {
    return "you give " + give + ", you get " + get;
}

// A negative elapsed time counts as zero, and whole seconds are truncated. With a 30 s limit and
// 12500 ms elapsed this gives 30 - 12 = 18, "within 18 s"; at 30000 ms the result is 0, which
// reads "any moment now".
std::string countdownText(int limitSeconds, long long elapsedMs) {
    const long long left = limitSeconds - std::max(elapsedMs, 0LL) / 1000;
    if (left <= 0) return "Ends any moment now";
    return format("Ends by itself within %lld s", left);
}

// ---- auctioneer

AuctionModel::AuctionModel(ClientState& state) : state_(state), showsWanted_(!state.rules.buyInCash) {
    // Resets the shared record so opened() is false until open() is called; update() and cancel()
    // both depend on it.
    state_.auction.auctioneer = kNotOpened;
    for (auto& p : otherPlayers(state)) rows_.push_back({std::move(p)});
}

// The own player cannot put up more of a resource than they hold.
int AuctionModel::spinMax(int resource) const { return state_.ownStock(resource); }

// Ticks are ignored when bids are paid in cash, because the wanted column is not shown then.
// Ticking a resource zeroes its offered amount, and setAmount refuses wanted resources, so no slot
// is both offered and asked for.
void AuctionModel::setWanted(int resource, bool ticked) {
    if (!showsWanted_ || resource < 0 || resource >= kResourceCount) return;
    wanted_[static_cast<std::size_t>(resource)] = ticked;
    if (ticked) amounts_[static_cast<std::size_t>(resource)] = 0;
    update();
}

void AuctionModel::setAmount(int resource, int value) {
    if (resource < 0 || resource >= kResourceCount || wanted(resource)) return;
    // e.g. with 3 held, a request for 5 stores 3; a negative request stores 0.
    amounts_[static_cast<std::size_t>(resource)] = std::clamp(value, 0, spinMax(resource));
    update();
}

bool AuctionModel::opened() const { return state_.auction.auctioneer > kNotOpened; }

bool AuctionModel::offersSomething() const {
    return std::any_of(amounts_.begin(), amounts_.end(), [](int v) { return v > 0; });
}

bool AuctionModel::wantsSomething() const {
    return std::any_of(wanted_.begin(), wanted_.end(), [](bool w) { return w; });
}

// Without a wanted column the "wants" condition counts as met, so only the offer matters. The hint
// is empty exactly when update() would enable the auction button, as long as the lot is not out
// yet.
std::string AuctionModel::hint() const {
    if (opened()) return "The lot is out: accept a bid, or Cancel to end without a sale";
    const bool offers = offersSomething();
    const bool wants = !showsWanted_ || wantsSomething();
    if (!offers && !wants) return "Choose what to offer and tick what you want in return";
    if (!offers) return "Choose what to offer";
    if (!wants) return "Tick what you want in return";
    return "";
}

std::string AuctionModel::exchange() const {
    if (!offersSomething()) return "";
    std::string text = "You give " + lotText(toAmounts(amounts_));
    if (showsWanted_ && wantsSomething()) {
        std::array<int, kResourceCount> asked{};
        // Wanted resources are written as -1 so wantedText can read them the way the server's lot
        // encodes them.
        for (std::size_t k = 0; k < kResourceCount; ++k) asked[k] = wanted_[k] ? -1 : 0;
        text += " for " + wantedText(toAmounts(asked));
    }
    text += "; you get the bid you accept";
    if (state_.rules.buyInCash) text += ", paid in cash";
    return text;
}

void AuctionModel::update() {
    const bool offers = offersSomething();
    const bool wants = wantsSomething();
    // Once the lot is out the auction cannot be opened a second time.
    auctionEnabled_ = !opened() && offers && (!showsWanted_ || wants);
}

// The lot is the offered amounts with the wanted slots overwritten by -1. Setting kOpened
// afterwards keeps update() from re-enabling the button and lets cancel() send a no-sale close.
Message AuctionModel::open() {
    std::array<int, kResourceCount> lot = amounts_;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (showsWanted_ && wanted_[k]) lot[k] = -1;
    state_.auction.auctioneer = kOpened;
    auctionEnabled_ = false;
    return amountsFrame(MsgAuctionOpen, toAmounts(lot));
}

// Only bids matter here. storeAuction refreshes the shared offers, and each row then shows the bid
// as it would be paid. Accept is enabled only for a real bid (first slot not negative), so passes
// and absent bids cannot be accepted.
DialogReaction AuctionModel::handleMessage(const Message& m) {
    if (m.type() != MsgAuctionBid) return {};
    state_.storeAuction(m);
    for (Row& row : rows_) {
        const Amounts& b = state_.auction.offers[static_cast<std::size_t>(row.player.index)];
        if (auto text = bidText(b, state_.rules, true)) row.offer = std::move(*text);
        row.acceptEnabled = b[0] >= 0;
    }
    return {};
}

// `row` must index rows_; the message names the player of that row as the accepted bidder.
Message AuctionModel::accept(int row) const {
    return FrameBuilder(MsgAuctionClose).signedByte(rows_[static_cast<std::size_t>(row)].player.index);
}

// Before the lot is out there is nothing to close on the server, so nothing is sent.
std::optional<Message> AuctionModel::cancel() const {
    if (!opened()) return std::nullopt;
    return FrameBuilder(MsgAuctionClose).byte(kNoSale);
}

// ---- bidder

bool mayBid(const ClientState& state) {
    // A bid needs a running game and a seat (not watching). It also needs another player's turn
    // and the own player out of jail.
    return state.phase == ClientState::Phase::Playing && !state.watching && state.isPlayer(state.ownIndex) &&
           !state.isOwnTurn() && state.own().jailed == 0;
}

// The heading reads, for example, "Ann auctions 2 <name0> (worth $10)". valueText_ stays empty
// when bids are not paid in cash and the lot asks for nothing.
AuctionOfferModel::AuctionOfferModel(ClientState& state) : state_(state) {
    const int auctioneer = state.auction.auctioneer;
    const std::string seller = state.name(auctioneer);
    heading_ = seller + " auctions " + lotText(lot()) + " (worth " + money(offeredValue(state.rules, lot())) + ")";
    if (state.rules.buyInCash)
        valueText_ = "Bid any resources: " + seller + " is paid their value in cash";
    else if (const std::string wanted = wantedText(lot()); !wanted.empty())
        valueText_ = seller + " wants " + wanted + " in return";
    for (auto& p : playersExcept(state, {auctioneer})) rows_.push_back({std::move(p)});
}

std::string AuctionOfferModel::exchange() const {
    // Only positive amounts count as a bid; otherwise the dialog prompts for one.
    if (!anyPositive(amounts_)) return "Choose your bid, or Pass";
    return "If " + state_.name(state_.auction.auctioneer) +
           " takes your bid: " + exchangeText(lotText(toAmounts(amounts_)), lotPaid(state_.rules, lot()));
}

void AuctionOfferModel::setAmount(int resource, int value) {
    // Resources the lot does not ask for are locked unless bids are paid in cash, and the value is
    // clamped to spinMax.
    if (resource < 0 || resource >= kResourceCount || !fieldEnabled(resource)) return;
    amounts_[static_cast<std::size_t>(resource)] = std::clamp(value, 0, spinMax(resource));
}

std::string AuctionOfferModel::passLine() const {
    return "You passed on " + state_.name(state_.auction.auctioneer) + "'s auction\n";
}

// The auctioneer's slot in the offers record holds the lot. When the auctioneer is not a player
// index, a shared all-zero lot is returned instead, so the reference stays valid.
const Amounts& AuctionOfferModel::lot() const {
    static const Amounts kNoLot{};
    const int auctioneer = state_.auction.auctioneer;
    return state_.isPlayer(auctioneer) ? state_.auction.offers[static_cast<std::size_t>(auctioneer)] : kNoLot;
}

std::array<std::string, kResourceCount> AuctionOfferModel::lotCells() const {
    std::array<std::string, kResourceCount> cells;
    const Amounts& l = lot();
    // A lot whose slots are 2, -1, 0 gives the cells "2", "wanted", "0".
    for (std::size_t k = 0; k < kResourceCount; ++k) cells[k] = l[k] < 0 ? "wanted" : format("%d", l[k]);
    return cells;
}

bool AuctionOfferModel::fieldEnabled(int resource) const {
    return state_.rules.buyInCash || lot()[static_cast<std::size_t>(resource)] < 0;
}

// Sends the amounts passed in, not the stored amounts_.
Message AuctionOfferModel::offer(const std::array<int, kResourceCount>& amounts) {
    return amountsFrame(MsgAuctionBid, toAmounts(amounts));
}

// A pass is a bid whose first slot is kNoInterest, which bidText shows as "Passed".
Message AuctionOfferModel::cancel() { return amountsFrame(MsgAuctionBid, {kNoInterest, 0, 0, 0}); }

DialogReaction AuctionOfferModel::handleMessage(const Message& m) {
    // The close ends the dialog without a line of its own.
    if (m.type() == MsgAuctionClose) return {true, std::nullopt};
    if (m.type() != MsgAuctionBid) return {};
    state_.storeAuction(m);
    for (Row& row : rows_) {
        // The bidders' table shows the amounts bid, whatever the auction is paid in.
        const Amounts& b = state_.auction.offers[static_cast<std::size_t>(row.player.index)];
        if (auto text = bidText(b, state_.rules, false)) row.bid = std::move(*text);
    }
    return {};
}

// ---- bail

BailModel::BailModel(const ClientState& state) : state_(state), offering_(state.isOwnTurn()) {
    if (offering_) {
        heading_ = "Bail out of jail:";
        for (const auto& p : otherPlayers(state))
            if (state.player(p.index).jailed != 0) choices_.push_back(p.name);
    } else {
        const std::string current = state.name(state.currentPlayer);
        heading_ = current + " offers to bail you out of jail";
        offerCaption_ = current + " asks you to pay:";
    }
}

std::string BailModel::fieldsCaption() const { return offering_ ? "Ask for:" : "Or offer instead:"; }

// For the jailed side, any resource asked beyond what is held is listed with the amount held. For
// example, an ask of 3 <name0> with 1 held gives "you hold only 1 <name0>".
std::string BailModel::acceptHint() const {
    if (offering_) {
        if (counterpart_ < 0) return "Choose a jailed player first";
        if (acceptEnabled()) return "";
        return "Accept takes an offer from " + state_.name(counterpart_) + "; none has come";
    }
    if (acceptEnabled()) return "";
    if (received_[0] < 0 || std::none_of(received_.begin(), received_.end(), [](std::int8_t v) { return v > 0; }))
        return "Nothing to accept yet";
    std::vector<std::string> short_;
    for (int k = 0; k < kResourceCount; ++k)
        if (received_[static_cast<std::size_t>(k)] > state_.ownStock(k))
            short_.push_back(format("%d ", state_.ownStock(k)) + resourceName(k));
    return "You cannot pay: you hold only " + join(short_, ", ");
}

std::string BailModel::riskText() const {
    const std::string chance = percentText(state_.rules.bailBustChance);
    if (offering_)
        return "If the deal is made you are caught with a chance of " + chance +
               " and jailed yourself; the jailed player pays either way";
    return "You pay either way; with a chance of " + chance + " " + state_.name(state_.currentPlayer) +
           " is caught, and then you stay in jail";
}

// Works once: the choice is locked afterwards. For duplicate names the highest matching index is
// taken, and a name nobody has is ignored.
void BailModel::choose(const std::string& name) {
    if (!offering_ || !choiceEnabled_) return;
    const int index = highestIndexNamed(state_, name);
    if (index < 0) return;
    counterpart_ = index;
    choiceEnabled_ = false;
    offerCaption_ = name + " offers to pay:";
}

// The offering side may ask up to kBailSpinMax, but the jailed side can only offer what it holds.
int BailModel::spinMax(int resource) const { return offering_ ? kBailSpinMax : state_.ownStock(resource); }

void BailModel::setAmount(int resource, int value) {
    if (resource < 0 || resource >= kResourceCount) return;
    amounts_[static_cast<std::size_t>(resource)] = std::clamp(value, 0, spinMax(resource));
}

bool BailModel::sendEnabled() const {
    return std::any_of(amounts_.begin(), amounts_.end(), [](int v) { return v > 0; });
}

bool BailModel::acceptEnabled() const {
    if (received_[0] < 0 || std::none_of(received_.begin(), received_.end(), [](std::int8_t v) { return v > 0; }))
        return false;
    // The jailed player pays: only what is held can be accepted.
    if (offering_) return true;
    for (int k = 0; k < kResourceCount; ++k)
        if (received_[static_cast<std::size_t>(k)] > state_.ownStock(k)) return false;
    return true;
}

Message BailModel::sendOffer() const {
    // The current player sends a bail offer and the jailed player a counter-offer. Both name
    // counterpart_ followed by the amounts.
    const auto type = static_cast<std::uint8_t>(state_.isOwnTurn() ? MsgBailOffer : MsgCounterOffer);
    return indexAndAmountsFrame(type, counterpart_, toAmounts(amounts_));
}

// Acceptance repeats the received amounts back to the counterpart; the index-only answer from
// cancel() is the refusal.
std::optional<Message> BailModel::accept() const {
    if (received_[0] < 0) return std::nullopt;
    return indexAndAmountsFrame(MsgBailAnswer, counterpart_, received_);
}

std::optional<Message> BailModel::cancel() const {
    if (counterpart_ < 0) return std::nullopt;
    return FrameBuilder(MsgBailAnswer).signedByte(counterpart_);
}

DialogReaction BailModel::handleMessage(const Message& m) {
    if ((m.type() == MsgBailOffer || m.type() == MsgCounterOffer) && m.length() >= 5) {
        // The answer goes back to the player the offer names: one who is at
        // the table, or the offer is not taken.
        if (m.at(0) >= state_.count()) return {};
        // The sender of the offer becomes the counterpart, so a counter-offer also sets who the
        // answer goes to.
        counterpart_ = m.at(0);
        received_ = readAmounts(m, 1);
        offerText_ = lotText(received_);
        return {};
    }
    if (m.type() == MsgOfferEcho && m.length() >= 5) {
        // The server confirms the own offer as it went out.
        const std::string other = state_.name(counterpart_);
        const std::string what = lotText(readAmounts(m, 1));
        status_ = offering_ ? "You asked " + other + " for " + what + "; waiting for the answer"
                            : "You offered " + other + " " + what + "; waiting for the answer";
        return {};
    }
    if (m.type() != MsgBailAnswer) return {};
    // An acceptance is told to everybody: the main window's log has it.
    if (bailAccepted(m)) return {true, std::nullopt};
    // A refusal closes the dialog and gives the log line that only this side sees.
    return {true, bailRefusalLine(m)};
}

std::string BailModel::bailRefusalLine(const Message& m) const {
    // The refusal names the other side as its sender saw it: the own index
    // when the other side refused, the counterpart's when the own side did.
    const int named = m.signedAt(0);
    const std::string other = counterpart_ >= 0 ? state_.name(counterpart_) : std::string("the other player");
    // Without a named side or a known counterpart, no refusal can be attributed to anyone.
    if (named < 0 || counterpart_ < 0) return "The bail offer with " + other + " ended unanswered\n";
    // For example, if the own player is jailed with counterpart 1, a refusal naming 1 came from
    // the own side ("You turned down"). One naming the own index came from the counterpart
    // ("withdrew").
    if (named == counterpart_)
        return offering_ ? "You called off the bail of " + other + "\n"
                         : "You turned down " + other + "'s bail offer\n";
    return offering_ ? other + " turned down your bail offer\n" : other + " withdrew the bail offer\n";
}

}  // namespace tolvane::client
