#include "negotiation_models.h"

#include <algorithm>

#include "frames.h"
#include "main_window_model.h"
#include "text_format.h"

namespace tolvane::client {

namespace {

Amounts readAmounts(const Message& m, int offset) {
    Amounts a{};
    for (int k = 0; k < kResourceCount; ++k) a[static_cast<std::size_t>(k)] = m.signedAt(offset + k);
    return a;
}

// What a row shows for a player's latest bid; nothing while the player has
// neither bid nor declined, and the row keeps its text.
std::optional<std::string> bidText(const Amounts& bid, const Rules& rules, bool inCash) {
    if (bid[0] == kNoInterest) return "No interest";
    if (bid[0] < 0) return std::nullopt;
    return inCash ? format("%d$", cashValue(rules, bid)) : amountsWithNames(bid);
}

}  // namespace

// ---- auctioneer

AuctionModel::AuctionModel(ClientState& state) : state_(state), showsWanted_(!state.rules.buyInCash) {
    state_.auction.auctioneer = kNotOpened;
    for (auto& p : otherPlayers(state)) rows_.push_back({std::move(p)});
}

int AuctionModel::spinMax(int resource) const { return state_.ownStock(resource); }

void AuctionModel::setWanted(int resource, bool ticked) {
    if (!showsWanted_ || resource < 0 || resource >= kResourceCount) return;
    wanted_[static_cast<std::size_t>(resource)] = ticked;
    if (ticked) amounts_[static_cast<std::size_t>(resource)] = 0;
    update();
}

void AuctionModel::setAmount(int resource, int value) {
    if (resource < 0 || resource >= kResourceCount || wanted(resource)) return;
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

std::string AuctionModel::hint() const {
    if (opened()) return "The lot is out: accept a bid, or Cancel to end without a sale";
    const bool offers = offersSomething();
    const bool wants = !showsWanted_ || wantsSomething();
    if (!offers && !wants) return "Choose what to offer and tick what you want in return";
    if (!offers) return "Choose what to offer";
    if (!wants) return "Tick what you want in return";
    return "";
}

void AuctionModel::update() {
    const bool offers = offersSomething();
    const bool wants = wantsSomething();
    // Once the lot is out the auction cannot be opened a second time.
    auctionEnabled_ = !opened() && offers && (!showsWanted_ || wants);
}

Message AuctionModel::open() {
    std::array<int, kResourceCount> lot = amounts_;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (showsWanted_ && wanted_[k]) lot[k] = -1;
    state_.auction.auctioneer = kOpened;
    auctionEnabled_ = false;
    return amountsFrame(MsgAuctionOpen, toAmounts(lot));
}

DialogReaction AuctionModel::handleMessage(const Message& m) {
    if (m.type() != MsgAuctionBid) return {};
    state_.storeAuction(m);
    for (Row& row : rows_) {
        const Amounts& b = state_.auction.offers[static_cast<std::size_t>(row.player.index)];
        if (auto text = bidText(b, state_.rules, state_.rules.buyInCash)) row.offer = std::move(*text);
        row.acceptEnabled = b[0] >= 0;
    }
    return {};
}

Message AuctionModel::accept(int row) const {
    return FrameBuilder(MsgAuctionClose).signedByte(rows_[static_cast<std::size_t>(row)].player.index);
}

std::optional<Message> AuctionModel::cancel() const {
    if (!opened()) return std::nullopt;
    return FrameBuilder(MsgAuctionClose).byte(kNoSale);
}

// ---- bidder

AuctionOfferModel::AuctionOfferModel(ClientState& state) : state_(state) {
    const int auctioneer = state.auction.auctioneer;
    heading_ = state.name(auctioneer) + " is auctioning ressources";
    valueText_ = format("for a total value of $%d", offeredValue(state.rules, lot()));
    for (auto& p : playersExcept(state, {auctioneer})) rows_.push_back({std::move(p)});
}

const Amounts& AuctionOfferModel::lot() const {
    static const Amounts kNoLot{};
    const int auctioneer = state_.auction.auctioneer;
    return state_.isPlayer(auctioneer) ? state_.auction.offers[static_cast<std::size_t>(auctioneer)] : kNoLot;
}

std::array<std::string, kResourceCount> AuctionOfferModel::lotCells() const {
    std::array<std::string, kResourceCount> cells;
    const Amounts& l = lot();
    for (std::size_t k = 0; k < kResourceCount; ++k) cells[k] = l[k] < 0 ? "wanted" : format("%d", l[k]);
    return cells;
}

bool AuctionOfferModel::fieldEnabled(int resource) const {
    return state_.rules.buyInCash || lot()[static_cast<std::size_t>(resource)] < 0;
}

Message AuctionOfferModel::offer(const std::array<int, kResourceCount>& amounts) {
    return amountsFrame(MsgAuctionBid, toAmounts(amounts));
}

Message AuctionOfferModel::cancel() { return amountsFrame(MsgAuctionBid, {kNoInterest, 0, 0, 0}); }

DialogReaction AuctionOfferModel::handleMessage(const Message& m) {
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
        heading_ = "You're offering to bail out";
        for (const auto& p : otherPlayers(state))
            if (state.player(p.index).jailed != 0) choices_.push_back(p.name);
    } else {
        const std::string current = state.name(state.currentPlayer);
        heading_ = current + " is offering to bail you out";
        offerCaption_ = current + "'s offer:";
    }
}

void BailModel::choose(const std::string& name) {
    if (!offering_ || !choiceEnabled_) return;
    const int index = highestIndexNamed(state_, name);
    if (index < 0) return;
    counterpart_ = index;
    choiceEnabled_ = false;
    offerCaption_ = name + "'s offer:";
}

int BailModel::spinMax(int resource) const { return offering_ ? kBailSpinMax : state_.ownStock(resource); }

void BailModel::setAmount(int resource, int value) {
    if (resource < 0 || resource >= kResourceCount) return;
    amounts_[static_cast<std::size_t>(resource)] = std::clamp(value, 0, spinMax(resource));
}

bool BailModel::sendEnabled() const {
    return std::any_of(amounts_.begin(), amounts_.end(), [](int v) { return v > 0; });
}

bool BailModel::acceptEnabled() const {
    return std::any_of(received_.begin(), received_.end(), [](std::int8_t v) { return v > 0; });
}

Message BailModel::sendOffer() const {
    const auto type = static_cast<std::uint8_t>(state_.isOwnTurn() ? MsgBailOffer : MsgCounterOffer);
    return indexAndAmountsFrame(type, counterpart_, toAmounts(amounts_));
}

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
        counterpart_ = m.at(0);
        received_ = readAmounts(m, 1);
        offerText_ = amountsWithNames(received_);
        return {};
    }
    if (m.type() != MsgBailAnswer) return {};
    if (m.length() <= 1) return {true, "Bail offer was refused\n"};
    // The player who bails is the current one: the own player in the offering
    // face, the offering player in the receiving face.
    std::string line = bailAnswerLine(state_.name(state_.currentPlayer), state_, m);
    if (line.empty()) return {true, std::nullopt};
    return {true, std::move(line)};
}

}  // namespace tolvane::client
