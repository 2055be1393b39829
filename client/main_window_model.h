// What the main window shows and does, without a toolkit: the sentence each
// message adds to the event log, which dialog a message opens, the prices
// and costs, the action buttons with the reason a button is disabled, and
// the messages the buttons send. The players panel and the turn banner are
// in players_panel.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "chat_log.h"
#include "client_state.h"
#include "protocol.h"
#include "session_model.h"
#include "window_ids.h"

namespace tolvane::client {

enum class LogColour { Black, Red, Blue };

struct LogLine {
    std::string text;  // UTF-8, ending in its own newline
    LogColour colour = LogColour::Black;
    bool operator==(const LogLine&) const = default;
};

enum class DialogToOpen { None, Lobby, Bail, Conspiracy };

// The consequences of one message for the main window, in the order the
// window carries them out: clear the log, disable the buttons, append the
// lines, refresh the displays, then open a dialog or the "Game over" box.
// The players panel, the turn banner and the actions group are refreshed
// after every message; the flags say what else changed.
struct WindowUpdate {
    bool clearLog = false;
    bool disableActions = false;
    std::vector<LogLine> lines;
    bool playersChanged = false;
    bool pricesChanged = false;
    bool actionsChanged = false;
    DialogToOpen dialog = DialogToOpen::None;
    // Another player's auction the own player may bid in: the window's
    // auction panel shows it, whether a dialog runs or not.
    bool auctionOffered = false;
    std::optional<std::string> gameOverText;
    // Messages the window sends back at once (MsgWatch to a queue's offer).
    std::vector<Message> replies;
    // The rejoin ticket kept with the settings: written anew from the
    // state's token, or forgotten (the game is over, or the server refused it).
    enum class Ticket { Unchanged, Keep, Forget };
    Ticket ticket = Ticket::Unchanged;
    // The own turn began: the window calls the person (title, taskbar, sound).
    bool ownTurnBegan = false;
    // A line a player said (MsgChat): it goes to the chat pane, not the log.
    std::optional<ChatSaid> chat;
};

// Applies a received message to the state. `dialogOpen` tells whether a
// dialog is registered: the messages that open negotiation dialogs are
// dropped then (another player's auction goes to a panel, not a dialog). A message whose payload is shorter than its
// type needs (common/messages.h) changes nothing. MsgChat carries an index into `chatLines` (the lines of chat.xml);
// one past the end shows as an empty text.
WindowUpdate applyMessage(ClientState& state, const Message& m, bool dialogOpen,
                          const std::vector<std::string>& chatLines);

// The connection to the server ended (closed by the server, or the server
// went away): nothing can be played any more. Only the first call changes
// anything; it adds a line to the log.
WindowUpdate connectionLost(ClientState& state);

// The connection to the server dropped during a game that holds the own
// seat: the window tries to reach the server again and take the seat back.
// Nothing can be played meanwhile; the log says so.
WindowUpdate connectionDropped(ClientState& state);

// A new connection to the server after a drop or a restart: MsgRejoin with
// the token goes first, and the state waits for the server's answer.
Message rejoinMessage(ClientState& state, const RejoinToken& token);

// Whether a dropped connection is worth reaching again: a game runs in
// which this window holds a seat and the token to take it back.
bool mayRejoin(const ClientState& state);

// What the status line says while this connection watches or waits for a
// seat; empty otherwise.
inline constexpr const char* kWatchingText = "Watching: you will be seated when this game ends";
std::string queueText(const ClientState& state);

// The log sentences, one per kind of event; an empty string where the
// message carries an outcome the window does not know.
// "You" on the own turn, else the current player's name.
std::string actorText(const ClientState& state);
// "a Guild", "Walls", "the Palace": what follows "built" in the log.
std::string buildingWithArticle(int index);
// MsgSteal: resource, victim, outcome (1 stolen, 0 failed, -1 caught).
std::string stealLine(const ClientState& state, const Message& m);
// `accepted` is the index of the accepted bidder; one at or past the player
// count means nobody's offer was taken. Read with the state's auction record
// (lot and bids), the line gives the own side of the exchange, or why the
// own bid or auction came to nothing.
std::string auctionCloseLine(const ClientState& state, int accepted);
// MsgBailAnswer: jailed player, outcome (1 bailed out, 0 caught); without
// the outcome byte the offer was refused.
std::string bailAnswerLine(const std::string& actor, const ClientState& state, const Message& m);
// The conspiracy carried out, from the state's conspiracy record.
std::string conspiracyLine(const ClientState& state);

// The title of the values group and the own stock under the prices.
struct PlayerDisplay {
    std::string valuesTitle;
    std::array<std::string, kResourceCount> stock;
};
PlayerDisplay playerDisplay(const ClientState& state);

// `building` must be a building index (0..6).
std::string costText(const Rules& rules, int building);
struct PriceDisplay {
    std::array<std::string, kResourceCount> prices;
    std::array<std::string, kBuildingCount> costs;
};
PriceDisplay priceDisplay(const Rules& rules);
std::string initialPriceLabel(int resource);

// The nine action buttons, in the order of the column.
enum ActionButton : int {
    ButtonBuy,
    ButtonAuction,
    ButtonBuild,
    ButtonSteal,
    ButtonPeek,
    ButtonTrade,
    ButtonBail,
    ButtonConspire,
    ButtonDone,
    kActionButtonCount
};
struct ActionButtonInfo {
    const char* label;
    int id;  // the window id, from window_ids.h
};
inline constexpr std::array<ActionButtonInfo, kActionButtonCount> kActionButtons = {{
    {"Buy", kActionBuyId},
    {"Auction", kActionAuctionId},
    {"Build", kActionBuildId},
    {"Steal", kActionStealId},
    {"Peek", kActionPeekId},
    {"Trade", kActionTradeId},
    {"Bail out", kActionBailId},
    {"Conspire", kActionConspireId},
    {"Done", kActionDoneId},
}};

// Whether the own player may act now: a game runs, it is the own turn and
// that turn's MsgActions has come.
bool actionsLive(const ClientState& state);
struct ActionsDisplay {
    // "Actions (%d left)" while the own player may act, else "Actions".
    std::string title;
    // All false unless the own player may act; then as the server allows.
    std::array<bool, kActionButtonCount> enabled{};
    // Why a disabled button cannot be pressed now; empty for an enabled one.
    std::array<std::string, kActionButtonCount> hints;
};
ActionsDisplay actionsDisplay(const ClientState& state);
std::string actionsTitle(int actionsLeft);

extern const std::array<const char*, kBuildingCount> kBuildingTooltips;
// A name from a fixed table, empty for an index outside it.
std::string resourceName(int index);
std::string buildingName(int index);

// Messages sent from the main window.
Message endTurnMessage();
// `selection` is the chosen chat line, or -1 when the list is empty.
Message chatMessage(int selection);
Message quitMessage();
Message gameOverAcknowledged();
Message watchMessage();

}  // namespace tolvane::client
