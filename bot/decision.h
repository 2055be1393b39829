// What the bot does with the action it chose: decided from its game copy and
// its ratings alone, so that the choice can be read and tested apart from the
// pause, the bookkeeping and the sending that Bot::carryOut does with it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "delays.h"
#include "game_model.h"
#include "protocol.h"
#include "random.h"
#include "ratings.h"

namespace tolvane::bot {

// How a bot chooses. By default its emotions bend its action ratings, its
// bids and offers (through liking) and its chat; the two baselines measure
// what that does. Both still appraise every event and update their emotions
// (so their traces and moods are those of their character).
enum class Baseline : std::uint8_t {
    None,
    // Emotions bend nothing: ratings without their bias, liking counted as 0
    // in deals and conspiracies, no chat.
    Flat,
    // As Flat, and every decision of its turn is drawn uniformly among the
    // kinds of action it may take (ending the turn one of them), then among
    // that action's choices (the building, the victim and what to steal, the
    // jailed player), from the generator seeded with BotSetup::choiceSeed.
    Random,
};

// A seat as a table of bots names it: "Ilse" (the character as it is),
// "Ilse:flat" or "Ilse:random" (that character playing a baseline, under the
// whole seat's name). The character's name and the baseline; a suffix that
// names no baseline is part of the name.
std::pair<std::string_view, Baseline> parseSeat(std::string_view seat);

struct ActionPlan {
    int code = ActionCodeEndTurn;           // the ActionCode carried out
    DelayKind delay = DelayKind::Decision;  // the pause taken before anything else
    // The frame to send, after which the bot waits for the server's answer.
    // Empty when nothing is worth sending (no fair trade, no lot worth
    // opening) or when the action sends its own frames (a bail deal).
    std::optional<Message> frame;
    std::string_view logLine;  // written last, with its line end
    // Conspiring may be rated best but is never started by the bot: carried
    // out, it would only end the turn, so Bot::nextPlan takes the next best.
    bool endsTurn = false;
    // Bail: the jailed player the deal is offered to. Steal: the victim.
    int player = -1;
    // Steal: the resource aimed at, or -1 for a blind steal.
    int resource = -1;
    // Peek: the players whose holdings the peek reveals, as they are chosen
    // (the same player may come up again once every rating is spent).
    std::vector<int> peeked;
};

// Requests of the bot's own turn that the server answered with nothing
// changed: its own record, the auction, its actions left and its action
// flags all as they were. The server refuses silently, so this is how the bot learns of a
// refusal; the same request in the same position would be refused again, and
// the bot does not send it again until something has changed or its next
// turn begins. Without this, a request the bot rates best but the server
// always refuses (a count that would pass its ceiling, say) would be sent for
// ever.
class RefusedRequests {
public:
    // At most this many are kept; the oldest is forgotten first.
    static constexpr std::size_t kMaxKept = 32;

    // The action's frame is about to be sent, from the position in `game`.
    void sent(const Message& frame, const GameModel& game);
    // The server answered it (MsgActions, already taken into `game`).
    void answered(const GameModel& game);
    // Another player's turn began, or the bot's own: a request still waiting
    // for its answer was sent too late to be heard, and a refusal of an
    // earlier turn says nothing of this one.
    void turnStarted();
    // True when `frame` was refused in the very position of `game`.
    bool refused(const Message& frame, const GameModel& game) const;
    std::size_t size() const { return refused_.size(); }

private:
    struct Entry {
        Message frame;
        PlayerRecord own;
        AuctionRecord auction;  // an auction opened changes nothing else
        std::uint8_t actionsLeft = 0;
        std::uint8_t actionFlags = 0;
        bool matches(const Message& m, const GameModel& game) const;
    };
    static Entry entryFor(const Message& frame, const GameModel& game);
    std::optional<Entry> pending_;
    std::vector<Entry> refused_;
};

// Takes the action of `plan` out of the choice for the rest of this decision:
// its rating (the steal of that victim and resource, for a steal) is set to 0.
void rateOut(Ratings& ratings, const ActionPlan& plan);

// The random baseline's decision: every rating is 0 but that of one action
// drawn as Baseline::Random says. Returns the building drawn when the action
// is a build (the caller takes it as the building in view), else -1.
int rateAtRandom(const GameModel& game, const DecisionBasis& basis, Ratings& ratings, Mt19937& random);

// The plan for carrying out `code` now, from the decision's basis and the
// ratings: nothing when no action is left this turn, for ActionCodeEndTurn,
// and for codes the bot does not know.
std::optional<ActionPlan> planAction(const GameModel& game, const DecisionBasis& basis, const Ratings& ratings,
                                     int code);

}  // namespace tolvane::bot
