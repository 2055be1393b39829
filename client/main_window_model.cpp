#include "main_window_model.h"

#include "frames.h"
#include "text_format.h"

namespace tolvane::client {

const std::array<const char*, kBuildingCount> kBuildingTooltips = {
    "Allows stealing ressources, more guilds improve chances",
    "Allows trading ressources, more harbours reduce taxes and shipping costs",
    "Improves chances to draw more or more valuable ressources",
    "Allows peeking on other players ressources, reduces chances to steal from you",
    "Each Sweatshop allows one more action per turn",
    "Required to build a palace",
    "Required to win the game",
};

std::string resourceName(int index) {
    return index >= 0 && index < kResourceCount ? std::string(kResourceNames[static_cast<std::size_t>(index)]) : "";
}

std::string buildingName(int index) {
    return index >= 0 && index < kBuildingCount ? std::string(kBuildingNames[static_cast<std::size_t>(index)]) : "";
}

std::string actorText(const ClientState& state) { return state.isOwnTurn() ? "You" : state.name(state.currentPlayer); }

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

std::string auctionCloseLine(const ClientState& state, int accepted) {
    if (accepted >= state.playerCount) return "The auction was unsuccessful\n";
    if (accepted == state.ownIndex) return actorText(state) + " accepted your offer\n";
    return actorText(state) + " accepted " + state.name(accepted) + "'s offer\n";
}

std::string bailAnswerLine(const std::string& actor, const ClientState& state, const Message& m) {
    if (m.length() < 2) return "The offer was refused\n";
    const std::string jailed = state.name(m.at(0));
    switch (m.signedAt(1)) {
        case 1:
            return actor + " bailed " + jailed + " out of jail\n";
        case 0:
            return actor + " got caught trying to bail " + jailed + " out of jail\n";
        default:
            return "";
    }
}

std::string conspiracyLine(const ClientState& state) {
    const ConspiracyRecord& c = state.conspiracy;
    std::vector<std::string> conspirators;
    for (int j = 0; j < state.count(); ++j)
        if (c.invited[static_cast<std::size_t>(j)] != 0 && c.pledged(j)) conspirators.push_back(state.name(j));
    return state.name(c.target) + "'s " + buildingName(c.building) + " was destroyed by " + join(conspirators, ", ") +
           "\n";
}

namespace {

// Payload bytes each message needs before the window reads it.
int neededLength(std::uint8_t type) {
    switch (type) {
        case MsgPlayerInfo:
            return 2;
        case MsgTurnStart:
        case MsgYourIndex:
        case MsgBuild:
        case MsgGameOver:
        case MsgAuctionClose:
        case MsgConspiracyDecide:
            return 1;
        case MsgSteal:
            return 3;
        case MsgActions:
        case MsgChat:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

WindowUpdate applyMessage(ClientState& state, const Message& m, bool dialogOpen,
                          const std::vector<std::string>& chatLines) {
    WindowUpdate u;
    if (m.length() < neededLength(m.type())) return u;
    const std::string actor = actorText(state);
    switch (m.type()) {
        case MsgPlayerInfo:
            state.storePlayerInfo(m);
            u.playersChanged = true;
            break;
        case MsgGameStart:
            u.clearLog = true;
            break;
        case MsgTurnStart:
            state.currentPlayer = m.at(0);
            u.disableActions = true;
            if (m.at(0) == state.ownIndex)
                u.lines.push_back({"Your turn!\n", LogColour::Red});
            else
                u.lines.push_back({state.name(m.at(0)) + "'s turn!\n", LogColour::Blue});
            break;
        case MsgYourIndex:
            state.ownIndex = m.at(0);
            break;
        case MsgBuild:
            u.lines.push_back({actor + " built a " + buildingName(m.at(0)) + "\n"});
            break;
        case MsgAuctionOpen:
            if (!dialogOpen) {
                state.storeAuction(m);
                u.dialog = DialogToOpen::AuctionOffer;
            }
            break;
        case MsgSteal:
            if (auto line = stealLine(state, m); !line.empty()) u.lines.push_back({line});
            break;
        case MsgRules:
            state.storeRules(m);
            u.pricesChanged = true;
            break;
        case MsgActions:
            state.actionMask = m.at(0);
            state.actionsLeft = m.signedAt(1);
            u.actionsChanged = true;
            break;
        case MsgGameOver:
            u.gameOverText = state.name(m.at(0)) + " has won the game";
            break;
        case MsgLobby:
            u.dialog = DialogToOpen::Lobby;
            break;
        case MsgAuctionClose:
            u.lines.push_back({auctionCloseLine(state, m.at(0))});
            break;
        case MsgBailOffer:
            if (!dialogOpen) u.dialog = DialogToOpen::Bail;
            break;
        case MsgBailAnswer:
            if (auto line = bailAnswerLine(actor, state, m); !line.empty()) u.lines.push_back({line});
            break;
        case MsgConspiracyOpen:
            if (!dialogOpen) {
                state.storeConspiracy(m);
                u.dialog = DialogToOpen::Conspiracy;
            }
            break;
        case MsgConspiracyDecide:
            if (m.at(0) == 0) {
                u.lines.push_back({"The conspiracy didn't work out\n"});
            } else if (m.at(0) == 1) {
                state.storeConspiracy(m, 1);
                u.lines.push_back({conspiracyLine(state)});
            }
            break;
        case MsgChat: {
            const std::size_t line = m.at(1);
            const std::string text = line < chatLines.size() ? chatLines[line] : "";
            u.lines.push_back({state.name(m.at(0)) + ": " + text + "\n"});
            break;
        }
        default:
            break;
    }
    return u;
}

std::string buildingsText(const PlayerRecord& player) {
    std::vector<std::string> parts;
    for (int b = 0; b < kBuildingCount; ++b) {
        const int n = player.bld[static_cast<std::size_t>(b)];
        if (n >= 1) parts.push_back(buildingName(b) + format(" (%d)", n));
    }
    return join(parts, ", ");
}

PlayerDisplay playerDisplay(const ClientState& state) {
    PlayerDisplay d;
    const PlayerRecord& own = state.own();
    d.valuesTitle = format("Values and Prices (Cash: %d$)", own.cash);
    d.rows = state.count();
    for (int i = 0; i < d.rows; ++i) {
        d.names[static_cast<std::size_t>(i)] = state.name(i);
        d.buildings[static_cast<std::size_t>(i)] = buildingsText(state.player(i));
    }
    for (std::size_t k = 0; k < kResourceCount; ++k) d.stock[k] = format("%d", own.res[k]);
    return d;
}

std::string costText(const Rules& rules, int building) {
    const auto& c = rules.cost[static_cast<std::size_t>(building)];
    return format("%d / %d / %d / %d", c[0], c[1], c[2], c[3]);
}

PriceDisplay priceDisplay(const Rules& rules) {
    PriceDisplay d;
    for (int k = 0; k < kResourceCount; ++k)
        d.prices[static_cast<std::size_t>(k)] =
            format("%s $%d", resourceName(k).c_str(), rules.price[static_cast<std::size_t>(k)]);
    for (int b = 0; b < kBuildingCount; ++b) d.costs[static_cast<std::size_t>(b)] = costText(rules, b);
    return d;
}

std::string initialPriceLabel(int resource) { return resourceName(resource) + " $0"; }

std::string actionsTitle(int actionsLeft) { return format("Actions (%d left)", actionsLeft); }

ActionsDisplay actionsDisplay(const ClientState& state) {
    // Bit k of the mask drives this button.
    static constexpr std::array<ActionButton, 8> kByBit = {ButtonBuild, ButtonTrade, ButtonAuction, ButtonSteal,
                                                           ButtonDone,  ButtonPeek,  ButtonBail,    ButtonConspire};
    ActionsDisplay d;
    d.title = actionsTitle(state.actionsLeft);
    d.enabled[ButtonBuy] = state.own().cash > 0;
    for (std::size_t bit = 0; bit < kByBit.size(); ++bit) d.enabled[kByBit[bit]] = (state.actionMask >> bit) & 1;
    return d;
}

Message endTurnMessage() { return makeMessage(MsgEndTurn); }

Message chatMessage(int selection) {
    return FrameBuilder(MsgChat).byte(static_cast<std::uint8_t>(selection < 0 ? 0xFF : selection));
}

Message quitMessage() { return makeMessage(MsgQuit); }

Message gameOverAcknowledged() { return FrameBuilder(MsgReady).byte(1); }

}  // namespace tolvane::client
