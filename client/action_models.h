// The five action dialogs without a toolkit (build, buy, trade, steal, peek):
// what each shows, which of its buttons may be pressed, and the request it
// sends. They read the client's state; only a peek writes to it, what it
// showed.
//
// Every model here and in the other model headers keeps a reference to the
// ClientState it was made with and must not outlive it; the main window owns
// the state and runs each dialog, with its model, inside its own lifetime.
// Amounts and prices are whole units; cash is in dollars ("$").
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "client_state.h"

namespace tolvane::client {

inline constexpr int kSpinDefaultMax = 10;

// A player other than the own one, as listed in a dialog.
struct PlayerEntry {
    int index;
    std::string name;
};
// Every player below the count but those left out, in index order.
std::vector<PlayerEntry> playersExcept(const ClientState& state, std::initializer_list<int> leftOut);
// Every player below the count but the own one, in index order.
std::vector<PlayerEntry> otherPlayers(const ClientState& state);
// The lowest or highest index below the count whose name equals `name`, or
// -1 when nobody bears it.
int lowestIndexNamed(const ClientState& state, const std::string& name);
int highestIndexNamed(const ClientState& state, const std::string& name);
// Field values as the four signed bytes of an amounts payload, in resource
// order; each value is kept modulo 256, so -1 and -2 travel as 0xFF and 0xFE.
Amounts toAmounts(const std::array<int, kResourceCount>& values);
// "%d / %d / %d / %d", for rows under a "Wood / Stone / Clay / Iron" header.
std::string amountsText(int a, int b, int c, int d);
template <typename Array>
std::string amountsText(const Array& a) {
    return amountsText(a[0], a[1], a[2], a[3]);
}
// The non-zero amounts with their resource names, in resource order:
// "2 Wood, 1 Iron"; "nothing" when every amount is 0.
std::string amountsWithNames(const std::array<int, kResourceCount>& amounts);
template <typename Array>
std::string amountsWithNames(const Array& a) {
    return amountsWithNames(std::array<int, kResourceCount>{a[0], a[1], a[2], a[3]});
}

// Why `player` may not build `building` now, from buildCheck: "needs Walls",
// "missing 1 Stone, 2 Iron", ...; empty when it may.
std::string buildReason(const Rules& rules, const PlayerRecord& player, int building);
// Why no building at all may be built, naming the one closest in reach.
std::string buildHint(const Rules& rules, const PlayerRecord& player);

class BuildModel {
public:
    struct Row {
        std::string name;
        std::string cost;
        bool enabled;
        std::string reason;  // why it is disabled; empty when enabled
    };
    explicit BuildModel(const ClientState& state);
    const std::array<Row, kBuildingCount>& rows() const { return rows_; }
    static Message build(int building);

private:
    std::array<Row, kBuildingCount> rows_;
};

class BuyModel {
public:
    explicit BuyModel(const ClientState& state);
    // `resource` must be 0..3; the value is clamped to 0..kSpinDefaultMax.
    void setAmount(int resource, int value);
    int amount(int resource) const { return amounts_[static_cast<std::size_t>(resource)]; }
    std::string cashText() const;
    std::string costText() const;
    bool buyEnabled() const { return buyEnabled_; }
    Message buy() const;

private:
    const ClientState& state_;
    std::array<int, kResourceCount> amounts_{};
    int cost_ = 0;
    bool buyEnabled_ = false;
};

// A tax factor in words: "100 times the value bought", "25% of the value
// bought" (below 2).
std::string taxRate(float factor);

// Field 2k buys resource k, field 2k+1 sells it; the field number is also
// the field's window id.
class TradeModel {
public:
    explicit TradeModel(const ClientState& state);
    static int buyField(int resource) { return 2 * resource; }
    static int sellField(int resource) { return 2 * resource + 1; }
    // `field` must be 0..7 for these two.
    int fieldMax(int field) const;
    int value(int field) const { return fields_[static_cast<std::size_t>(field)]; }
    // Takes a new field value (clamped to its range); a resource is either
    // bought or sold, so a value above 0 empties the other field of the row.
    void setField(int field, int value);

    // Per resource, sold minus bought: negative amounts are bought.
    Amounts amounts() const;
    // "Balance: $3", or what is still to choose while nothing is bought or
    // nothing sold; "Balance: too costly" when the rules tax what is bought
    // beyond anything a trade could pay.
    std::string balanceText() const { return balanceText_; }
    // "Shipping: $2".
    std::string shippingText() const { return shippingText_; }
    // "Tax: $1 (10%)", or "Tax: $4 (2 times the value bought)" for a factor of
    // 2 or more.
    std::string taxText() const { return taxText_; }
    // A plain statement when this server's tax makes every trade cost far
    // more than it brings (a tax of at least the value bought); empty otherwise.
    std::string warningText() const { return warningText_; }
    bool tradeEnabled() const { return tradeEnabled_; }
    Message trade() const;

private:
    void update();
    float taxFactor() const;

    const ClientState& state_;
    std::array<int, 2 * kResourceCount> fields_{};
    int shipping() const;

    std::string balanceText_;
    std::string shippingText_;
    std::string taxText_;
    std::string warningText_;
    bool tradeEnabled_ = false;
};

class StealModel {
public:
    explicit StealModel(const ClientState& state);
    // "Randomly", then the four resources.
    static const std::array<const char*, 5>& resourceChoices();
    const std::vector<PlayerEntry>& victims() const { return victims_; }
    // Positions in the two radio groups; -1 for the victim group when there
    // is none (no other player).
    void select(int resourceChoice, int victimChoice);
    // The resource to steal, or -1 for "Randomly".
    int resource() const { return resourceChoice_ - 1; }
    // The victim's player index, or -1 while there is none.
    int victim() const { return victim_; }
    std::string successText() const;
    std::string bustedText() const;
    Message steal() const;

private:
    const ClientState& state_;
    std::vector<PlayerEntry> victims_;
    int resourceChoice_ = 0;
    int victim_ = -1;
};

class PeekModel {
public:
    struct Row {
        PlayerEntry player;
        bool ticked = false;
        std::string stock;  // filled by peek()
    };
    explicit PeekModel(ClientState& state);
    const std::vector<Row>& rows() const { return rows_; }
    // Row `row`'s box was clicked into state `ticked`; returns the state it
    // ends in (a tick beyond the allowance, "WatchPerTower" players per
    // Tower, is taken back).
    bool toggle(int row, bool ticked);
    std::string title() const;
    bool peekEnabled() const { return peekEnabled_; }
    // Disables itself, fills the ticked rows, keeps what they show in the
    // state's sightings (for the players panel) and returns MsgPeek.
    Message peek();

private:
    int ticked() const;

    ClientState& state_;
    int allowance_ = 0;
    std::vector<Row> rows_;
    bool peekEnabled_ = true;
};

}  // namespace tolvane::client
