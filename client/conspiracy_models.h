// The conspiracy dialogs without a toolkit: the initiator's set-up (target,
// building, invited players) and the shared pledge dialog.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "action_models.h"
#include "negotiation_models.h"

namespace tolvane::client {

class PreConspireModel {
public:
    explicit PreConspireModel(const ClientState& state);

    const std::vector<std::string>& targets() const { return targets_; }
    const std::vector<std::string>& buildings() const { return buildings_; }
    // Labels of the "Include Players" tick boxes.
    const std::vector<std::string>& invitees() const { return invitees_; }
    const std::vector<bool>& ticked() const { return ticked_; }
    std::string costText() const { return costText_; }
    bool okEnabled() const { return okEnabled_; }
    // Player and building index, -1 until chosen.
    int target() const { return target_; }
    int building() const { return building_; }
    // `player` must be 0..7.
    bool included(int player) const { return include_[static_cast<std::size_t>(player)]; }

    // A name was chosen in "Target Player"; false when nobody bears it.
    bool chooseTarget(const std::string& name);
    void chooseBuilding(const std::string& name);
    // `box` is a position in invitees(); others are ignored.
    void tick(int box, bool isTicked);
    // MsgConspiracyOpen, or nothing while no target is chosen.
    std::optional<Message> ok() const;

private:
    const ClientState& state_;
    std::vector<std::string> targets_;
    std::vector<std::string> buildings_;
    std::vector<std::string> invitees_;
    std::vector<bool> ticked_;
    std::array<bool, kMaxPlayers> include_{};
    int target_ = -1;
    int building_ = -1;
    std::string costText_ = "Cost:";
    bool okEnabled_ = false;
};

// The pledge dialog of every participant, run after MsgConspiracyOpen has
// been stored. Only the initiator may carry the plan out or call it off. The
// pledges it receives are stored into the client's conspiracy record.
class ConspireModel {
public:
    struct Row {
        PlayerEntry player;
        std::string pledge = "No pledge yet";
    };
    explicit ConspireModel(ClientState& state);

    std::string heading() const { return heading_; }
    const std::vector<Row>& rows() const { return rows_; }
    // The cash still missing, "$0 (covered, $3 over)" once the pledges exceed
    // the cost; filled from the start.
    std::string missingText() const { return missingText_; }
    bool isInitiator() const { return initiator_; }
    bool acceptEnabled() const { return acceptEnabled_; }
    // Why Accept is disabled; empty while it is enabled.
    std::string acceptHint() const;
    // The initiator's question before Cancel: calling off costs an action.
    static constexpr const char* kCancelWarning =
        "Calling the conspiracy off still spends one of your actions.\nCall it off?";
    // A participant's line for the log on declining.
    std::string declineLine() const;
    int spinMax(int resource) const { return state_.ownStock(resource); }

    static Message pledge(const std::array<int, kResourceCount>& amounts);
    static Message decide(bool carryOut);
    DialogReaction handleMessage(const Message& m);

private:
    void update();

    ClientState& state_;
    bool initiator_;
    std::string heading_;
    std::vector<Row> rows_;
    std::string missingText_;
    bool acceptEnabled_ = false;
    long long needed_ = 0;
};

}  // namespace tolvane::client
