/*
 * Holds the toolkit-free logic of both conspiracy dialogs. PreConspireModel runs in order: its
 * constructor lists other players owning a building, chooseTarget fills that target's buildings
 * and invitees, tick marks seats to include, and ok() builds MsgConspiracyOpen from them.
 * ConspireModel reads the stored conspiracy record; each pledge message it handles is stored into
 * the shared ClientState before update() recomputes the row texts and the cash still missing.
 */
#include "conspiracy_models.h"

#include <algorithm>

#include "frames.h"
#include "main_window_model.h"
#include "text_format.h"

namespace tolvane::client {

// ---- set-up

PreConspireModel::PreConspireModel(const ClientState& state) : state_(state) {
    // Only players holding at least one building can be targeted.
    for (const auto& p : otherPlayers(state)) {
        const auto& bld = state.player(p.index).bld;
        if (std::any_of(bld.begin(), bld.end(), [](std::uint8_t n) { return n >= 1; })) targets_.push_back(p.name);
    }
}

bool PreConspireModel::chooseTarget(const std::string& name) {
    const int index = lowestIndexNamed(state_, name);
    if (index < 0) return false;
    target_ = index;
    // A new target clears the building and ticks chosen for the previous one, so ok() never mixes
    // two targets' choices.
    building_ = -1;
    buildings_.clear();
    const PlayerRecord& target = state_.player(index);
    for (int b = 0; b < kBuildingCount; ++b)
        if (target.bld[static_cast<std::size_t>(b)] >= 1) buildings_.push_back(buildingName(b));
    invitees_.clear();
    // Invitees are every player except the own one and the target.
    for (const auto& p : playersExcept(state_, {state_.ownIndex, target_})) invitees_.push_back(p.name);
    ticked_.assign(invitees_.size(), false);
    include_.fill(false);
    costText_ = "Cost:";
    okEnabled_ = false;
    return true;
}

void PreConspireModel::chooseBuilding(const std::string& name) {
    for (int b = 0; b < kBuildingCount; ++b) {
        if (buildingName(b) == name) {
            building_ = b;
            costText_ = "Cost: " + money(conspiracyCost(state_.rules, b));
            return;
        }
    }
}

void PreConspireModel::tick(int box, bool isTicked) {
    if (box < 0 || box >= static_cast<int>(ticked_.size())) return;
    ticked_[static_cast<std::size_t>(box)] = isTicked;
    okEnabled_ = std::any_of(ticked_.begin(), ticked_.end(), [](bool t) { return t; });
    // Ticks are carried into include_ by name: each seat whose name equals a ticked invitee is
    // set, since include_ is indexed by seat while ticked_ is indexed by box.
    for (std::size_t b = 0; b < invitees_.size(); ++b)
        for (int i = 0; i < state_.count(); ++i)
            if (state_.name(i) == invitees_[b]) include_[static_cast<std::size_t>(i)] = ticked_[b];
}

std::optional<Message> PreConspireModel::ok() const {
    if (target_ < 0) return std::nullopt;
    FrameBuilder frame(MsgConspiracyOpen);
    frame.signedByte(building_).signedByte(target_);
    // After the building and target bytes, one byte per seat up to count(), 1 for an included
    // player.
    for (int i = 0; i < state_.count(); ++i) frame.byte(include_[static_cast<std::size_t>(i)] ? 1 : 0);
    return frame;
}

// ---- pledges

ConspireModel::ConspireModel(ClientState& state)
    : state_(state), initiator_(state.conspiracy.initiator == state.ownIndex) {
    const ConspiracyRecord& c = state.conspiracy;
    heading_ = state.name(c.initiator) + " wants to destroy a building (" + buildingName(c.building) + ") of " +
               state.name(c.target);
    // Rows are the invited seats only, in seat order.
    for (int j = 0; j < state.count(); ++j)
        if (c.invited[static_cast<std::size_t>(j)] != 0) rows_.push_back({{j, state.name(j)}});
    update();
}

std::string ConspireModel::acceptHint() const {
    if (!initiator_ || acceptEnabled_) return "";
    return "The pledges must cover the cost first";
}

std::string ConspireModel::declineLine() const {
    return "You declined " + state_.name(state_.conspiracy.initiator) + "'s conspiracy\n";
}

Message ConspireModel::pledge(const std::array<int, kResourceCount>& amounts) {
    return amountsFrame(MsgConspiracyPledge, toAmounts(amounts));
}

Message ConspireModel::decide(bool carryOut) { return FrameBuilder(MsgConspiracyDecide).byte(carryOut ? 1 : 0); }

DialogReaction ConspireModel::handleMessage(const Message& m) {
    // MsgConspiracyDecide ends the dialog for every participant; messages other than pledges are
    // ignored.
    if (m.type() == MsgConspiracyDecide) return {true, std::nullopt};
    if (m.type() != MsgConspiracyPledge) return {};
    state_.storeConspiracy(m);
    update();
    return {};
}

void ConspireModel::update() {
    const ConspiracyRecord& c = state_.conspiracy;
    // Wide enough for a cost at the limit of an int less every pledge.
    long long needed = conspiracyCost(state_.rules, c.building);
    for (Row& row : rows_) {
        const Amounts& pledge = c.pledges[static_cast<std::size_t>(row.player.index)];
        if (!c.invited[static_cast<std::size_t>(row.player.index)]) continue;
        if (pledge[0] == ConspiracyRecord::kDeclined) row.pledge = "Declined";
        // Any negative first amount adds nothing toward the cost and leaves the row's text as set
        // above.
        if (pledge[0] < 0) continue;
        const int value = cashValue(state_.rules, pledge);
        needed -= value;
        row.pledge = lotText(pledge) + " (" + money(value) + ")";
    }
    if (needed > 0)
        missingText_ = format("$%lld", needed);
    else
        missingText_ = needed == 0 ? "$0 (covered)" : format("$0 (covered, $%lld over)", -needed);
    // Only the initiator's Accept is ever enabled, and only once needed reaches zero or below.
    acceptEnabled_ = initiator_ && needed <= 0;
}

}  // namespace tolvane::client
