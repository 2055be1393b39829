// The auction and bail dialogs without a toolkit: the auctioneer's side, the
// bidder's side and both faces of a bail deal. Unlike the action dialogs
// they stay open while offers go back and forth.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "action_models.h"
#include "client_state.h"

namespace tolvane::client {

inline constexpr int kBailSpinMax = 99;
// The first byte of a bid that declines the auction (-1 there means no bid yet).
inline constexpr std::int8_t kNoInterest = -2;
// The player index MsgAuctionClose carries when nobody's offer is accepted.
inline constexpr std::uint8_t kNoSale = 0xFF;

// What a dialog does with a message it is handed.
struct DialogReaction {
    bool close = false;
    std::optional<std::string> logLine;  // for the main window's event log
};

// The words every deal uses. Money is written "$4".
std::string money(int value);
// The positive amounts joined with " + ": "2 Wood + 1 Clay"; "nothing"
// when none is positive.
std::string lotText(const Amounts& a);
// The resources a lot asks for in return (-1 there): "Iron", "Wood or Iron".
std::string wantedText(const Amounts& lot);
// What the winner of an auction gets for its lot: the resources, or their
// value in cash under the sellInCash rule.
std::string lotPaid(const Rules& rules, const Amounts& lot);
// What the auctioneer gets for a bid: the resources, or their value in cash
// under the buyInCash rule ("$5 (1 Stone + 1 Iron)").
std::string bidPaid(const Rules& rules, const Amounts& bid);
// "you give 1 Iron, you get 2 Wood + 1 Clay".
std::string exchangeText(const std::string& give, const std::string& get);
// The server ends an auction, a bail offer or a conspiracy left open this
// long. The figure stays with the server; the client counts down to its
// default, which the server may only have lowered ("at the latest").
inline constexpr int kAuctionLimitSeconds = TableLimits{}.auctionSeconds;
inline constexpr int kOfferLimitSeconds = TableLimits{}.offerSeconds;
// "Ends by itself within 57 s"; "Ends any moment now" once the time is up.
std::string countdownText(int limitSeconds, long long elapsedMs);

// The auctioneer's dialog. It writes to the client's auction record: the
// auctioneer byte says "not opened yet" until the lot is sent, "opened"
// after. Bids that arrive then may overwrite that byte with the auctioneer's
// index, which counts as opened too.
class AuctionModel {
public:
    static constexpr std::int8_t kNotOpened = -2;
    static constexpr std::int8_t kOpened = -1;

    struct Row {
        PlayerEntry player;
        std::string offer = "No bid yet";
        bool acceptEnabled = false;
    };
    explicit AuctionModel(ClientState& state);

    // "You give 2 Wood for Iron; you get the bid you accept": the
    // auctioneer's side of the exchange; empty while nothing is offered.
    std::string exchange() const;
    // Whether the dialog asks which resources are wanted in return: not under
    // the buyInCash rule.
    bool showsWanted() const { return showsWanted_; }
    int spinMax(int resource) const;
    int amount(int resource) const { return amounts_[static_cast<std::size_t>(resource)]; }
    bool wanted(int resource) const { return wanted_[static_cast<std::size_t>(resource)]; }
    bool fieldEnabled(int resource) const { return !wanted(resource); }
    bool auctionEnabled() const { return auctionEnabled_; }
    // What the auctioneer still has to do; empty once "Auction" can be pressed.
    std::string hint() const;
    const std::vector<Row>& rows() const { return rows_; }

    // A resource outside 0..3 is ignored; amounts are clamped to the stock.
    void setWanted(int resource, bool ticked);
    void setAmount(int resource, int value);
    bool opened() const;
    // MsgAuctionOpen with the lot, -1 for each wanted resource; the dialog
    // stays open.
    Message open();
    DialogReaction handleMessage(const Message& m);
    // `row` must be a position in rows().
    Message accept(int row) const;
    // MsgAuctionClose with "no sale" once an auction was opened.
    std::optional<Message> cancel() const;

private:
    void update();
    bool offersSomething() const;
    bool wantsSomething() const;

    ClientState& state_;
    bool showsWanted_;
    std::array<int, kResourceCount> amounts_{};
    std::array<bool, kResourceCount> wanted_{};
    bool auctionEnabled_ = false;
    std::vector<Row> rows_;
};

// Whether the own player may bid in the current player's auction now: it
// holds a seat in a running game, is not the auctioneer and is not in jail.
// The main window shows another player's auction only then.
bool mayBid(const ClientState& state);

// A bidder's side of another player's auction (the main window's auction
// panel), made after MsgAuctionOpen has been stored.
class AuctionOfferModel {
public:
    struct Row {
        PlayerEntry player;
        std::string bid = "No bid yet";
    };
    explicit AuctionOfferModel(ClientState& state);

    // "Bob auctions 2 Wood + 1 Clay (worth $4)".
    std::string heading() const { return heading_; }
    // What the auctioneer takes in return.
    std::string valueText() const { return valueText_; }
    // The whole exchange should the auctioneer take the bid in the fields.
    std::string exchange() const;
    void setAmount(int resource, int value);
    Message offer() const { return offer(amounts_); }
    // The log line of a pass.
    std::string passLine() const;
    bool showsLot() const { return !state_.rules.sellInCash; }
    // The lot's amount of each resource, "wanted" for one the auctioneer
    // asks for in return (-1).
    std::array<std::string, kResourceCount> lotCells() const;
    const std::vector<Row>& rows() const { return rows_; }
    int spinMax(int resource) const { return state_.ownStock(resource); }
    // Open for every resource under the buyInCash rule, else only for the
    // resources the auctioneer wants (-1 in the lot).
    bool fieldEnabled(int resource) const;

    static Message offer(const std::array<int, kResourceCount>& amounts);
    static Message cancel();
    DialogReaction handleMessage(const Message& m);

private:
    const Amounts& lot() const;

    ClientState& state_;
    std::string heading_;
    std::string valueText_;
    std::array<int, kResourceCount> amounts_{};
    std::vector<Row> rows_;
};

// Both faces of the bail dialog: the current player offering to bail a
// jailed player out, and the jailed player receiving that offer.
class BailModel {
public:
    explicit BailModel(const ClientState& state);

    bool offering() const { return offering_; }
    std::string heading() const { return heading_; }
    // Offering face: the jailed players one may choose.
    const std::vector<std::string>& choices() const { return choices_; }
    bool choiceEnabled() const { return choiceEnabled_; }
    // Picks the jailed player with that name (the highest index, should two
    // share it); the choice is final.
    void choose(const std::string& name);
    // The other side of the deal, or -1 while nobody is chosen and no offer
    // has arrived. An offer naming a player outside the table is ignored.
    int counterpart() const { return counterpart_; }
    int spinMax(int resource) const;
    // The caption over the fields: what the own side asks or offers.
    std::string fieldsCaption() const;

    void setAmount(int resource, int value);
    bool sendEnabled() const;
    // "Cyd offers to pay:" or "Bob asks you to pay:", and what.
    std::string offerCaption() const { return offerCaption_; }
    std::string offerText() const { return offerText_; }
    bool acceptEnabled() const;
    // Why Accept is disabled; empty while it is enabled.
    std::string acceptHint() const;
    // The risk of jail the deal carries, from the rules.
    std::string riskText() const;
    // Where the deal stands: the own offer confirmed, waiting for an answer.
    std::string statusText() const { return status_; }

    Message sendOffer() const;
    std::optional<Message> accept() const;
    // Without a counterpart the dialog just closes; with one it sends the
    // refusal and stays open.
    std::optional<Message> cancel() const;
    DialogReaction handleMessage(const Message& m);

private:
    std::string bailRefusalLine(const Message& m) const;

    const ClientState& state_;
    bool offering_;
    std::string heading_;
    std::vector<std::string> choices_;
    bool choiceEnabled_ = true;
    int counterpart_ = -1;
    std::array<int, kResourceCount> amounts_{};
    std::array<std::int8_t, kResourceCount> received_{};
    std::string offerCaption_;
    std::string offerText_;
    std::string status_;
};

}  // namespace tolvane::client
