// What the bot does with the action it chose: decided from its game copy and
// its ratings alone, so that the choice can be read and tested apart from the
// pause, the bookkeeping and the sending that Bot::carryOut does with it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "delays.h"
#include "game_model.h"
#include "protocol.h"
#include "ratings.h"

namespace tolvane::bot {

struct ActionPlan {
    int code = ActionCodeEndTurn;           // the ActionCode carried out
    DelayKind delay = DelayKind::Decision;  // the pause taken before anything else
    // The frame to send, after which the bot waits for the server's answer.
    // Empty when nothing is worth sending (no fair trade, no lot worth
    // opening) or when the action sends its own frames (a bail deal).
    std::optional<Message> frame;
    std::string_view logLine;  // written last, with its line end
    // Conspiring is decided but never started by the bot: the turn ends.
    bool endsTurn = false;
    // Bail: the jailed player the deal is offered to. Steal: the victim.
    int player = -1;
    // Steal: the resource aimed at, or -1 for a blind steal.
    int resource = -1;
    // Peek: the players whose holdings the peek reveals, as they are chosen
    // (the same player may come up again once every rating is spent).
    std::vector<int> peeked;
};

// The plan for carrying out `code` now, from the decision's basis and the
// ratings: nothing when no action is left this turn, for ActionCodeEndTurn,
// and for codes the bot does not know.
std::optional<ActionPlan> planAction(const GameModel& game, const DecisionBasis& basis, const Ratings& ratings,
                                     int code);

}  // namespace tolvane::bot
