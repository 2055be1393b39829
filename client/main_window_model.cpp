/*
 * Turns each message from the server into changes to the shared ClientState plus a WindowUpdate,
 * which tells the caller what to show and do: log lines, a dialog to open, replies to send,
 * whether to keep or forget the rejoin ticket, and which panels to refresh. applyMessage looks the
 * message type up in a route table and gives one handler an Incoming bundle that holds the state,
 * the message and the update being filled. The other functions build text for that same state:
 * sentences for steals, auctions, bail and conspiracies, price and cost labels, the queue line,
 * and the action buttons' enabled flags with a hint for each disabled one. connectionLost and
 * connectionDropped make the updates for a broken connection, and the short builders at the end
 * make the outgoing messages.
 */
#include "main_window_model.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "action_models.h"
#include "event_lines.h"
#include "frames.h"
#include "messages.h"
#include "negotiation_models.h"
#include "text_format.h"

namespace tolvane::client {

// Indexed like kBuildingNames. With the size fixed by kBuildingCount, a longer list fails to
// compile, while a shorter one leaves the entries at the end null.
const std::array<const char*, kBuildingCount> kBuildingTooltips = {
    "Allows stealing resources from your next turn; more Guilds improve the chances",
    "Allows trading with the bank from your next turn; more Harbors lower the tax and shipping",
    "Improves the chances to draw more or more valuable resources",
    "Allows peeking at other players' resources from your next turn; makes stealing from you harder",
    "Each Sweatshop brings more actions per turn, from your next turn",
    "Required to build the Palace",
    "Wins the game",
};

// Any index out of range, negative ones included, gives an empty string instead of reading past
// the table; resourceName(-1) returns "".
std::string resourceName(int index) {
    return index >= 0 && index < kResourceCount ? std::string(kResourceNames[static_cast<std::size_t>(index)]) : "";
}

std::string buildingName(int index) {
    return index >= 0 && index < kBuildingCount ? std::string(kBuildingNames[static_cast<std::size_t>(index)]) : "";
}

// Walls takes no article and the Palace takes "the", so onBuild logs "built Walls", "built the
// Palace" or "built a Guild".
std::string buildingWithArticle(int index) {
    switch (index) {
        case Walls:
            return buildingName(index);
        case Palace:
            return "the " + buildingName(index);
        default:
            return "a " + buildingName(index);
    }
}

// Sentences about the current turn's player say "You" when the own player holds the turn.
std::string actorText(const ClientState& state) { return state.isOwnTurn() ? "You" : state.name(state.currentPlayer); }

// Byte 0 is the resource, byte 1 the victim, and signed byte 2 the outcome: 1 stolen, 0 failed, -1
// caught. Any other outcome gives an empty string, which onSteal drops. On another player's turn
// the sentence is written for the victim ("from you").
std::string stealLine(const ClientState& state, const Message& m) {
    const std::string resource = resourceName(m.at(0));
    const std::string victim = state.name(m.at(1));
    const std::string actor = actorText(state);
    const bool own = state.isOwnTurn();
    switch (m.signedAt(2)) {
        case 1:
            return own ? "You successfully stole " + resource + " from " + victim + "\n"
                       : actor + " has stolen " + resource + " from you\n";
        case 0:
            return own ? "You failed to steal " + resource + " from " + victim + "\n"
                       : actor + " tried to steal from you\n";
        case -1:
            return own ? "You were caught stealing\n" : actor + " tried to steal from you and was caught\n";
        default:
            return "";
    }
}

// `accepted` is the index of the bid taken; any value at or above playerCount means no sale. The
// lot is the auctioneer's offer row, or empty when the auctioneer is unknown. The own-bid row
// falls back to row 0 only to keep the index in range; ownBidReal then decides whether it is used.
std::string auctionCloseLine(const ClientState& state, int accepted) {
    const AuctionRecord& a = state.auction;
    const bool ownAuction = state.isOwnTurn();
    const std::string seller = actorText(state);
    const bool auctioneerKnown = state.isPlayer(a.auctioneer);
    const Amounts lot = auctioneerKnown ? a.offers[static_cast<std::size_t>(a.auctioneer)] : Amounts{};
    const Amounts& ownBid = a.offers[static_cast<std::size_t>(state.isPlayer(state.ownIndex) ? state.ownIndex : 0)];
    // A first amount below zero means no bid, so the own bid only counts when it is non-negative,
    // the own player is a seated bidder rather than the seller, and the lot is known.
    const bool ownBidReal = !ownAuction && !state.watching && ownBid[0] >= 0 && auctioneerKnown;
    // Why the own bid was not taken, in words the bidder can act on.
    const auto notTaken = [&] {
        const int bidValue = offeredValue(state.rules, ownBid);
        const int lotValue = offeredValue(state.rules, lot);
        std::string why = "your bid of " + lotText(ownBid) + " (" + money(bidValue) + ") was not taken";
        if (bidValue < lotValue) why += ": it is worth less than the lot (" + money(lotValue) + ")";
        return why;
    };
    // A sale is worded three ways: the own bid was taken, the own auction sold to someone, or
    // someone else's auction sold while the own bid lost.
    if (accepted < state.playerCount) {
        if (state.isOwn(accepted))
            return seller + " accepted your offer: " + exchangeText(lotText(ownBid), lotPaid(state.rules, lot)) + "\n";
        const Amounts& bid = a.offers[static_cast<std::size_t>(accepted)];
        if (ownAuction)
            return "You accepted " + state.name(accepted) +
                   "'s offer: " + exchangeText(lotText(lot), bidPaid(state.rules, bid)) + "\n";
        std::string line = seller + " accepted " + state.name(accepted) + "'s offer";
        if (ownBidReal) line += "; " + notTaken();
        return line + "\n";
    }
    // For the own auction, the other players' rows are scanned. A non-negative first amount is a
    // bid and kNoInterest is a pass, so the reason names passing only when nobody bid.
    if (ownAuction) {
        bool anyBid = false;
        bool anyPass = false;
        for (int j = 0; j < state.count(); ++j) {
            if (j == a.auctioneer) continue;
            anyBid = anyBid || a.offers[static_cast<std::size_t>(j)][0] >= 0;
            anyPass = anyPass || a.offers[static_cast<std::size_t>(j)][0] == kNoInterest;
        }
        if (!anyBid)
            return anyPass ? "Your auction ended without a sale: every bidder passed\n"
                           : "Your auction ended without a sale: nobody bid\n";
        // At least one bid came in, but none was accepted.
        return "Your auction ended without a sale\n";
    }
    std::string line = seller + "'s auction ended without a sale";
    if (ownBidReal) line += "; " + notTaken();
    return line + "\n";
}

// `actor` is the player who offered bail. Byte 0 is the jailed player and signed byte 1 the
// outcome: 1 freed, 0 caught. Other outcomes give an empty string.
std::string bailAnswerLine(const std::string& actor, const ClientState& state, const Message& m) {
    if (!bailAccepted(m)) return "The bail offer was refused\n";
    const std::string jailed = state.isOwn(m.at(0)) ? "you" : state.name(m.at(0));
    switch (m.signedAt(1)) {
        case 1:
            return actor + " bailed " + jailed + " out of jail\n";
        case 0:
            return actor + " got caught trying to bail " + jailed + " out of jail and went to jail\n";
        default:
            return "";
    }
}

// Names every player who was both invited and pledged, joined with ", ", as the ones who destroyed
// the target's building.
std::string conspiracyLine(const ClientState& state) {
    const ConspiracyRecord& c = state.conspiracy;
    std::vector<std::string> conspirators;
    for (int j = 0; j < state.count(); ++j)
        if (c.invited[static_cast<std::size_t>(j)] != 0 && c.pledged(j)) conspirators.push_back(state.name(j));
    return state.name(c.target) + "'s " + buildingName(c.building) + " was destroyed by " + join(conspirators, ", ") +
           "\n";
}

namespace {

// One received message and what the window makes of it.
struct Incoming {
    // All members are references, so an Incoming is valid only during the applyMessage call that
    // builds it.
    ClientState& state;
    const Message& m;
    // True while a dialog runs. Handlers use it to avoid opening a second dialog and to avoid
    // repeating what the open dialog shows.
    bool dialogOpen;
    // The fixed chat sentences; a chat message carries only an index into them.
    const std::vector<std::string>& chatLines;
    WindowUpdate& update;

    // Lines are kept in the order the handlers add them, so the log shows them in that order.
    void log(std::string text, LogColour colour = LogColour::Black) {
        update.lines.push_back({std::move(text), colour});
    }
    // A sentence that may be empty; an empty one adds no line.
    void logIfAny(std::string text) {
        if (!text.empty()) log(std::move(text));
    }
};

// The server refused a rejoin (a token of zeros) or answered it with a
// lobby: the seat is gone and this connection is a newcomer.
void rejoinRefused(Incoming& in) {
    // Does nothing outside a rejoin, so a lobby sent to an ordinary newcomer leaves the ticket
    // alone. Forgetting the ticket stops a restarted client from asking for the lost seat again.
    if (!in.state.rejoining) return;
    in.state.rejoining = false;
    in.state.rejoinToken.reset();
    in.update.ticket = WindowUpdate::Ticket::Forget;
    in.log("Your seat could not be taken back: you join as a newcomer\n", LogColour::Red);
}

void onPlayerInfo(Incoming& in) {
    const int index = in.m.at(1);
    // Copied before storePlayerInfo overwrites the record, so recordChangeLines can compare the
    // old record with the new one.
    const PlayerRecord before = in.state.player(index);
    in.state.storePlayerInfo(in.m);
    in.update.playersChanged = true;
    if (!in.state.isPlayer(index)) return;
    // Only ever set here during a turn, so a player jailed mid-turn stays marked until the next
    // turn start takes a fresh snapshot.
    if (in.state.players[static_cast<std::size_t>(index)].jailed != 0)
        in.state.jailedThisTurn[static_cast<std::size_t>(index)] = true;
    for (std::string& line : recordChangeLines(in.state, index, before)) in.log(std::move(line));
}

// A fresh game clears the log and the turn counts. A rejoined seat keeps both and only resets the
// per-turn state below.
void onGameStart(Incoming& in) {
    ClientState& s = in.state;
    // A rejoined seat keeps the log of the game it was part of.
    if (s.rejoining) {
        s.rejoining = false;
        in.log("You are back in the game\n", LogColour::Blue);
    } else {
        in.update.clearLog = true;
        s.turnsTaken = {};
    }
    s.phase = ClientState::Phase::Playing;
    s.turnBegun = false;
    s.actionsFresh = false;
    s.peeked = {};
    s.pendingRequest.reset();
    s.announcedWinner = -1;
    s.winner = -1;
    s.seatHeld = {};
    s.buildingsAtTurnStart.reset();
    s.stealsThisTurn = 0;
    in.update.actionsChanged = true;
}

void onTurnStart(Incoming& in) {
    ClientState& s = in.state;
    const int player = in.m.at(0);
    // Runs before currentPlayer is overwritten, because jailSkipLines needs both the previous
    // player and the new one.
    for (std::string& line : jailSkipLines(s, s.currentPlayer, player)) in.log(std::move(line));
    s.currentPlayer = static_cast<std::uint8_t>(player);
    s.phase = ClientState::Phase::Playing;
    s.turnBegun = true;
    s.actionsFresh = false;
    for (std::size_t i = 0; i < kMaxPlayers; ++i) s.jailedThisTurn[i] = s.players[i].jailed != 0;
    // Records the buildings everyone holds at the start of the turn; heldAtTurnStart reads this
    // copy to explain why trading, stealing or peeking stays closed after a building is raised
    // mid-turn.
    s.buildingsAtTurnStart.emplace();
    for (std::size_t i = 0; i < kMaxPlayers; ++i) (*s.buildingsAtTurnStart)[i] = s.players[i].bld;
    s.stealsThisTurn = 0;
    // The buttons stay disabled until MsgActions sets actionsFresh for this turn.
    in.update.disableActions = true;
    if (s.isPlayer(player)) ++s.turnsTaken[static_cast<std::size_t>(player)];
    in.update.ownTurnBegan = s.isOwn(player);
    if (s.isOwn(player))
        in.log("Your turn!\n", LogColour::Red);
    else
        in.log(s.name(player) + "'s turn!\n", LogColour::Blue);
}

void onYourIndex(Incoming& in) { in.state.ownIndex = in.m.at(0); }

void onBuild(Incoming& in) { in.log(actorText(in.state) + " built " + buildingWithArticle(in.m.at(0)) + "\n"); }

// When the own player may bid, only a flag is raised so the window opens the bidding panel.
// Otherwise the lot is only logged, with a note when jail is the reason.
void onAuctionOpen(Incoming& in) {
    // The own auction's lot is kept by the auctioneer's dialog.
    if (in.state.isOwnTurn()) return;
    in.state.storeAuction(in.m);
    if (mayBid(in.state)) {
        in.update.auctionOffered = true;
        return;
    }
    // A watcher or a jailed player sees the lot offered but cannot bid.
    const int seller = in.state.auction.auctioneer;
    const Amounts lot =
        in.state.isPlayer(seller) ? in.state.auction.offers[static_cast<std::size_t>(seller)] : Amounts{};
    std::string line = actorText(in.state) + " is auctioning resources (" + lotText(lot) + ")";
    if (!in.state.watching && in.state.own().jailed != 0) line += "; you cannot bid from jail";
    in.log(line + "\n");
}

// The bids are kept for the line that closes the auction; the open dialog
// stores them too.
void onAuctionBid(Incoming& in) {
    // Bids are stored only once an auctioneer is known, that is, when auction.auctioneer is
    // non-negative.
    if (in.state.auction.auctioneer >= 0) in.state.storeAuction(in.m);
}

void onSteal(Incoming& in) {
    // The thief hears of its own steal on its own turn; the victim on another's.
    if (in.state.isOwnTurn()) ++in.state.stealsThisTurn;
    in.logIfAny(stealLine(in.state, in.m));
}

void onRules(Incoming& in) {
    in.state.storeRules(in.m);
    in.state.rulesKnown = true;
    in.update.pricesChanged = true;
}

void onActions(Incoming& in) {
    // Asked before the mask and counter are overwritten, so refusedRequestLine sees the state from
    // before this answer.
    if (auto line = refusedRequestLine(in.state)) in.log(std::move(*line));
    // Byte 0 is the action mask, read bit by bit in actionsDisplay; signed byte 1 is the count of
    // actions left. actionsFresh makes actionsLive true for the rest of the turn.
    in.state.actionMask = in.m.at(0);
    in.state.actionsLeft = in.m.signedAt(1);
    in.state.actionsFresh = true;
    in.update.actionsChanged = true;
}

void onGameOver(Incoming& in) {
    const int winner = in.m.at(0);
    in.state.phase = ClientState::Phase::GameOver;
    in.state.actionsFresh = false;
    // A winner byte that names no player is stored as -1.
    in.state.winner = in.state.isPlayer(winner) ? winner : -1;
    in.state.announcedWinner = in.state.winner;
    in.update.disableActions = true;
    in.update.actionsChanged = true;
    // No seat is held once the game is over.
    if (in.state.rejoinToken) {
        in.state.rejoinToken.reset();
        in.update.ticket = WindowUpdate::Ticket::Forget;
    }
    // A watcher has nothing to acknowledge: the log tells the end.
    if (in.state.watching)
        in.log(in.state.name(winner) + " has won the game\n", LogColour::Blue);
    else
        in.update.gameOverText = in.state.name(winner) + " has won the game";
}

// A lobby also answers a rejoin as refused. It ends watching and the queue place, then asks for
// the Lobby dialog.
void onLobby(Incoming& in) {
    rejoinRefused(in);
    // The watcher is seated now, as any newcomer.
    in.state.watching = false;
    in.state.queuePlace = 0;
    in.state.phase = ClientState::Phase::Lobby;
    in.state.actionsFresh = false;
    in.update.actionsChanged = true;
    in.update.dialog = DialogToOpen::Lobby;
}

void onAuctionClose(Incoming& in) { in.log(auctionCloseLine(in.state, in.m.at(0))); }

void onBailOffer(Incoming& in) {
    // Opens the bail dialog only for a seated player with no dialog already running.
    if (!in.dialogOpen && !in.state.watching) in.update.dialog = DialogToOpen::Bail;
}

// A refusal reaches only the two sides, whose dialog names who refused; the
// window tells it only when no dialog did.
void onBailAnswer(Incoming& in) {
    // A refusal is skipped while a dialog is open, because that dialog names who refused. An
    // acceptance is always logged.
    if (!bailAccepted(in.m) && in.dialogOpen) return;
    in.logIfAny(bailAnswerLine(actorText(in.state), in.state, in.m));
}

void onConspiracyOpen(Incoming& in) {
    // While a dialog runs, or for a watcher, the invitation is dropped entirely; its state is not
    // stored either.
    if (in.dialogOpen || in.state.watching) return;
    in.state.storeConspiracy(in.m);
    in.update.dialog = DialogToOpen::Conspiracy;
}

void onConspiracyDecide(Incoming& in) {
    // Byte 0 is 0 when the initiator called the conspiracy off and 1 when it was carried out; any
    // other value changes nothing.
    if (in.m.at(0) == 0) {
        in.state.storeConspiracy(in.m, 1);
        const int initiator = in.state.conspiracy.initiator;
        in.log(in.state.isPlayer(initiator) ? in.state.name(initiator) + " called the conspiracy off\n"
                                            : "The conspiracy was called off\n");
    } else if (in.m.at(0) == 1) {
        in.state.storeConspiracy(in.m, 1);
        in.log(conspiracyLine(in.state));
    }
}

void onChat(Incoming& in) {
    // Byte 0 is the speaker and byte 1 the sentence index. An index past the end gives empty text
    // instead of reading out of range.
    const std::size_t line = in.m.at(1);
    const std::string text = line < in.chatLines.size() ? in.chatLines[line] : "";
    in.update.chat = ChatSaid{in.m.at(0), in.state.name(in.m.at(0)), text};
}

// A queued connection watches the game that runs while it waits.
void watchIfRunning(Incoming& in) {
    ClientState& s = in.state;
    // The check on watching means a run of queue notices sends MsgWatch only once.
    if (!s.queueGameRunning || s.watching) return;
    s.watching = true;
    in.update.replies.push_back(watchMessage());
    in.update.actionsChanged = true;
    in.log(std::string(kWatchingText) + "\n", LogColour::Blue);
}

void onQueued(Incoming& in) {
    ClientState& s = in.state;
    const int place = in.m.at(0);
    const bool running = in.m.at(1) != 0;
    // Compared with the stored values before they are replaced, so a queue line is logged only
    // when the place or the running flag changed.
    const bool moved = place != s.queuePlace || running != s.queueGameRunning;
    s.queuePlace = place;
    s.queueGameRunning = running;
    // A rejoin passes through the queue: its answer comes next.
    if (s.rejoining) return;
    if (running)
        watchIfRunning(in);
    else if (moved)
        in.log(queueText(s) + "\n", LogColour::Blue);
}

void onRejoinToken(Incoming& in) {
    RejoinToken token{};
    // Reads the token's size in bytes from the payload; payloadTooShort in applyMessage has
    // already checked that they are there.
    std::copy_n(in.m.payload(), token.size(), token.begin());
    if (token == RejoinToken{}) {
        // The rejoin was refused: a newcomer in the queue watches meanwhile.
        rejoinRefused(in);
        // After a refusal, a connection already waiting in the queue starts watching if a game is
        // running.
        if (in.state.queuePlace > 0) watchIfRunning(in);
        return;
    }
    // Kept in the state and in the window's settings, so the seat can be asked for after a drop or
    // a restart.
    in.state.rejoinToken = token;
    in.update.ticket = WindowUpdate::Ticket::Keep;
}

void onSeatHeld(Incoming& in) {
    ClientState& s = in.state;
    const int player = in.m.at(0);
    // Notices about the own seat, or an index that names no player, are ignored.
    if (!s.isPlayer(player) || s.isOwn(player)) return;
    // Seconds as 16 bits, the low byte first, as every count wider than a byte.
    const int seconds = in.m.at(1) | (in.m.at(2) << 8);
    int& held = s.seatHeld[static_cast<std::size_t>(player)];
    // Logs only on a change of state: from no hold to a hold means the connection was lost, and
    // from a hold to 0 means the player is back. Countdown updates in between change the number
    // silently.
    if (seconds > 0 && held == 0)
        in.log(format("%s lost the connection; the seat is held for %d s\n", s.name(player).c_str(), seconds),
               LogColour::Red);
    else if (seconds == 0 && held > 0)
        in.log(s.name(player) + " is back\n", LogColour::Blue);
    held = seconds;
    in.update.playersChanged = true;
}

// A hall tells everyone at a table its players' records once a game there
// is recorded; the summary shows them.
void onPlayerStats(Incoming& in) {
    // Records that do not decode, or that belong to another table, are dropped. A record whose
    // player name is already known replaces the old one; a new name is appended.
    const std::optional<PlayerStats> stats = PlayerStats::decode(in.m);
    if (!stats || stats->table != kOwnTable) return;
    std::vector<PlayerStats>& records = in.state.records;
    const auto same =
        std::find_if(records.begin(), records.end(), [&](const PlayerStats& r) { return r.name == stats->name; });
    if (same != records.end())
        *same = *stats;
    else
        records.push_back(*stats);
    in.update.playersChanged = true;
}

// Each message the window reacts to. Other types change nothing.
struct Route {
    std::uint8_t type;
    void (*handle)(Incoming&);
};
// applyMessage searches this table in order with find_if, so only the first row for a type is ever
// used. A new message type needs a row here to have any effect.
constexpr Route kRoutes[] = {
    {MsgPlayerInfo, onPlayerInfo},
    {MsgGameStart, onGameStart},
    {MsgTurnStart, onTurnStart},
    {MsgYourIndex, onYourIndex},
    {MsgBuild, onBuild},
    {MsgAuctionOpen, onAuctionOpen},
    {MsgSteal, onSteal},
    {MsgRules, onRules},
    {MsgActions, onActions},
    {MsgGameOver, onGameOver},
    {MsgLobby, onLobby},
    {MsgAuctionClose, onAuctionClose},
    {MsgAuctionBid, onAuctionBid},
    {MsgBailOffer, onBailOffer},
    {MsgBailAnswer, onBailAnswer},
    {MsgConspiracyOpen, onConspiracyOpen},
    {MsgConspiracyDecide, onConspiracyDecide},
    {MsgChat, onChat},
    {MsgQueued, onQueued},
    {MsgRejoinToken, onRejoinToken},
    {MsgSeatHeld, onSeatHeld},
    {MsgPlayerStats, onPlayerStats},
};

}  // namespace

WindowUpdate applyMessage(ClientState& state, const Message& m, bool dialogOpen,
                          const std::vector<std::string>& chatLines) {
    WindowUpdate update;
    const auto route =
        std::find_if(std::begin(kRoutes), std::end(kRoutes), [&m](const Route& r) { return r.type == m.type(); });
    // Unknown types and payloads too short for their type return an empty update and leave the
    // state untouched.
    if (route == std::end(kRoutes) || payloadTooShort(m, Direction::ToPlayer)) return update;
    Incoming in{state, m, dialogOpen, chatLines, update};
    route->handle(in);
    return update;
}

// Once the phase is Disconnected, further calls return an empty update, so the loss is logged only
// once.
WindowUpdate connectionLost(ClientState& state) {
    WindowUpdate update;
    if (state.phase == ClientState::Phase::Disconnected) return update;
    state.phase = ClientState::Phase::Disconnected;
    state.actionsFresh = false;
    state.pendingRequest.reset();
    update.disableActions = true;
    update.actionsChanged = true;
    update.lines.push_back({"The connection to the server was lost\n", LogColour::Red});
    return update;
}

// Used when the window will try to get the seat back. The phase is left as it is, so mayRejoin
// still holds. rejoining stays false until rejoinMessage sets it for the next attempt.
WindowUpdate connectionDropped(ClientState& state) {
    WindowUpdate update;
    state.actionsFresh = false;
    state.pendingRequest.reset();
    state.rejoining = false;
    update.disableActions = true;
    update.actionsChanged = true;
    update.lines.push_back({"The connection to the server dropped: trying to take your seat back\n", LogColour::Red});
    return update;
}

Message rejoinMessage(ClientState& state, const RejoinToken& token) {
    // Set before sending, so the lobby, queue or token messages that follow are read as the answer
    // to this rejoin.
    state.rejoining = true;
    return FrameBuilder(MsgRejoin).bytes(token);
}

bool mayRejoin(const ClientState& state) {
    // A rejoin is tried only by a seated player holding a token while a game is being played.
    return state.rejoinToken.has_value() && !state.watching && state.phase == ClientState::Phase::Playing;
}

// Watching takes precedence over the queue. A place of 0 or less gives an empty string, place 1
// gives "you are next", and place 3 gives "you are number 3 in the queue".
std::string queueText(const ClientState& state) {
    if (state.watching) return kWatchingText;
    if (state.queuePlace <= 0) return "";
    if (state.queuePlace == 1) return "Waiting for a seat: you are next in the queue";
    return format("Waiting for a seat: you are number %d in the queue", state.queuePlace);
}

PlayerDisplay playerDisplay(const ClientState& state) {
    PlayerDisplay d;
    const PlayerRecord& own = state.own();
    d.valuesTitle = "Values and Prices (Cash: " + money(own.cash) + ")";
    // The own player's stock, one count per resource, shown next to the prices.
    for (std::size_t k = 0; k < kResourceCount; ++k) d.stock[k] = format("%d", own.res[k]);
    return d;
}

std::string costText(const Rules& rules, int building) {
    const auto& c = rules.cost[static_cast<std::size_t>(building)];
    // The building's four cost entries from the rules, separated by slashes, for example "2 / 0 /
    // 1 / 3".
    return format("%d / %d / %d / %d", c[0], c[1], c[2], c[3]);
}

PriceDisplay priceDisplay(const Rules& rules) {
    PriceDisplay d;
    for (int k = 0; k < kResourceCount; ++k)
        d.prices[static_cast<std::size_t>(k)] = resourceName(k) + " " + money(rules.price[static_cast<std::size_t>(k)]);
    for (int b = 0; b < kBuildingCount; ++b) d.costs[static_cast<std::size_t>(b)] = costText(rules, b);
    return d;
}

// The label shown before the rules arrive.
std::string initialPriceLabel(int resource) { return resourceName(resource) + " $0"; }

std::string actionsTitle(int actionsLeft) { return format("Actions (%d left)", actionsLeft); }

bool actionsLive(const ClientState& state) {
    // Buttons are live only during play, on the own turn, and after MsgActions has arrived for
    // that turn.
    return state.phase == ClientState::Phase::Playing && state.isOwnTurn() && state.actionsFresh;
}

namespace {

// Why no button can be pressed while the own player may not act.
std::string waitingHint(const ClientState& state) {
    // The phase is checked first. During play the reasons follow in order: watching, another
    // player's turn, and finally the own turn still waiting for MsgActions.
    switch (state.phase) {
        case ClientState::Phase::Connecting:
            return state.queuePlace > 0 ? "Waiting for a seat" : "Not in a game yet";
        case ClientState::Phase::Lobby:
            return "The game has not started yet";
        case ClientState::Phase::GameOver:
            return "The game is over";
        case ClientState::Phase::Disconnected:
            return "The connection to the server is lost";
        case ClientState::Phase::Playing:
            break;
    }
    if (state.watching) return "You are watching: you have no seat in this game";
    if (!state.isOwnTurn()) return "Wait for your turn";
    return "Waiting for the server";
}

int heldAtTurnStart(const ClientState& state, int player, int building) {
    // Falls back to the current buildings when no turn start has been seen, for example before the
    // first MsgTurnStart.
    if (state.buildingsAtTurnStart && state.isPlayer(player))
        return (*state.buildingsAtTurnStart)[static_cast<std::size_t>(player)][static_cast<std::size_t>(building)];
    return state.player(player).bld[static_cast<std::size_t>(building)];
}

// The server grants trading, stealing and peeking from the buildings held
// when the turn began: one raised since works from the next turn.
std::string needsBuildingHint(const ClientState& state, int building, const char* action) {
    // Owning the building now when none was held at the turn's start means it was raised this
    // turn.
    if (state.own().bld[static_cast<std::size_t>(building)] > 0)
        return "Your new " + buildingName(building) + " works from your next turn";
    return std::string(action) + " needs " + buildingWithArticle(building);
}

std::string stealHint(const ClientState& state) {
    if (heldAtTurnStart(state, state.ownIndex, Guild) == 0) return needsBuildingHint(state, Guild, "Stealing");
    // Reached when a Guild was held at the turn's start. The count explains the limit, for example
    // "You have stolen 2 times this turn".
    if (state.stealsThisTurn == 1) return "You have stolen once this turn, the most your Guilds allow";
    if (state.stealsThisTurn > 1)
        return format("You have stolen %d times this turn, the most your Guilds allow", state.stealsThisTurn);
    return "No steals left this turn";
}

// Why the server does not allow a button during the own turn, read from the
// own record, the table and the buildings held when the turn began.
std::string refusalHint(const ClientState& state, ActionButton button) {
    switch (button) {
        case ButtonBuy:
            return "You have no cash";
        case ButtonAuction:
            return "You hold no resources to offer";
        case ButtonBuild:
            return buildHint(state.rules, state.own());
        case ButtonSteal:
            return stealHint(state);
        case ButtonPeek:
            if (state.rules.watchPerTower == 0) return "The rules allow no peeking";
            if (heldAtTurnStart(state, state.ownIndex, Tower) == 0) return needsBuildingHint(state, Tower, "Peeking");
            return "Peeking is not allowed now";
        case ButtonTrade:
            if (heldAtTurnStart(state, state.ownIndex, Harbor) == 0) return needsBuildingHint(state, Harbor, "Trading");
            return "Trading is not allowed now";
        case ButtonBail:
            return "Nobody else is in jail";
        case ButtonConspire:
            // Buildings of others only go during the own turn (a conspiracy),
            // so the turn's start and now agree on whether there are none.
            return state.count() < 3 ? "A conspiracy needs three players or more" : "Nobody else owns a building";
        case ButtonDone:
        case kActionButtonCount:
            break;
    }
    return "The turn cannot be ended now";
}

}  // namespace

ActionsDisplay actionsDisplay(const ClientState& state) {
    // Bit k of the mask drives this button.
    static constexpr std::array<ActionButton, 8> kByBit = {ButtonBuild, ButtonTrade, ButtonAuction, ButtonSteal,
                                                           ButtonDone,  ButtonPeek,  ButtonBail,    ButtonConspire};
    ActionsDisplay d;
    const bool live = actionsLive(state);
    d.title = live ? actionsTitle(state.actionsLeft) : "Actions";
    if (live) {
        d.enabled[ButtonBuy] = state.own().cash > 0;
        for (std::size_t bit = 0; bit < kByBit.size(); ++bit) d.enabled[kByBit[bit]] = (state.actionMask >> bit) & 1;
    }
    // Each disabled button gets a hint: a refusal reason during the own live turn, or otherwise
    // the reason for waiting.
    for (int b = 0; b < kActionButtonCount; ++b) {
        const auto button = static_cast<ActionButton>(b);
        if (!d.enabled[static_cast<std::size_t>(b)])
            d.hints[static_cast<std::size_t>(b)] = live ? refusalHint(state, button) : waitingHint(state);
    }
    return d;
}

Message endTurnMessage() { return makeMessage(MsgEndTurn); }

Message chatMessage(int selection) {
    // A negative selection, meaning no sentence chosen, is sent as 0xFF; other values are cast to
    // one byte.
    return FrameBuilder(MsgChat).byte(static_cast<std::uint8_t>(selection < 0 ? 0xFF : selection));
}

Message quitMessage() { return makeMessage(MsgQuit); }

// MsgReady with byte 1 tells the server the game-over summary was seen.
Message gameOverAcknowledged() { return FrameBuilder(MsgReady).byte(1); }

Message watchMessage() { return makeMessage(MsgWatch); }

}  // namespace tolvane::client
