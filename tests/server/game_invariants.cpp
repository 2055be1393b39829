// The checks of GameInvariants: the table and the deals after every pass, and
// the cause of every change to the players' holdings.
#include "game_invariants.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tolvane::testing {

using server::Server;

namespace {

// Names a seat for failure texts; a negative or unseated index is printed as it is, so bad indices
// stay visible in the message.
std::string who(int i) { return "player " + std::to_string(i); }

// Writes a record's holdings on one line: the jailed flag, the cash, then each resource count and
// each building count in index order, so two descriptions can be compared field by field.
std::string describe(const PlayerRecord& r) {
    std::string out = "jailed " + std::to_string(r.jailed) + " cash " + std::to_string(r.cash) + " res";
    for (auto n : r.res) out += " " + std::to_string(n);
    out += " bld";
    for (auto n : r.bld) out += " " + std::to_string(n);
    return out;
}

// Used wherever a record differs from its base, so the failure text shows both the old and the new
// holdings.
std::string change(const PlayerRecord& before, const PlayerRecord& after) {
    return "from " + describe(before) + " to " + describe(after);
}

// The fields a game changes, and the name, which it must not.
bool sameHoldings(const PlayerRecord& a, const PlayerRecord& b) {
    // The name is compared through nameView, so a renamed player counts as a change just as lost
    // cash does.
    return a.jailed == b.jailed && a.cash == b.cash && a.res == b.res && a.bld == b.bld && a.nameView() == b.nameView();
}

// True only when the jailed flag, the cash and every resource and building count are zero; the
// name is not looked at, so a named player in the lobby still holds nothing.
bool holdsNothing(const PlayerRecord& r) {
    const auto zero = [](std::uint8_t n) { return n == 0; };
    return r.jailed == 0 && r.cash == 0 && std::all_of(r.res.begin(), r.res.end(), zero) &&
           std::all_of(r.bld.begin(), r.bld.end(), zero);
}

// Cash plus each resource at its rules price: cash 3 and two of a resource priced 4 gives 3 + 8 =
// 11. The auction check needs this total to stay the same across its parties.
int cashValue(const Rules& rules, const PlayerRecord& r) {
    int value = r.cash;
    for (std::size_t k = 0; k < kResourceCount; ++k) value += rules.price[k] * r.res[k];
    return value;
}

}  // namespace

// The base is taken at once, so the first pass is compared with the server as it stood when the
// checker was made; this is what lets a checker start watching a game already under way.
GameInvariants::GameInvariants(const Server& server) : server_(server) { base_ = snapshot(); }

// Copies all kMaxPlayers records, not only the seated ones. currentActions stays 0 when no player
// is current, and the bail parties are -1 unless a bail is pending, so a later bail answer can
// tell whether there was a deal to answer.
GameInvariants::Snapshot GameInvariants::snapshot() const {
    Snapshot s;
    s.state = server_.top();
    s.count = server_.count;
    for (std::size_t j = 0; j < kMaxPlayers; ++j) s.records[j] = server_.slots[j].record;
    if (server_.current >= 0 && server_.current < kMaxPlayers)
        s.currentActions = server_.slots[static_cast<std::size_t>(server_.current)].actionsLeft;
    s.bailer = server_.deals.bailPending ? server_.deals.bailer : -1;
    s.bailJailed = server_.deals.bailPending ? server_.deals.bailJailed : -1;
    return s;
}

// Only the first failure is kept; later ones are dropped so broken() names the break that came
// first and not its knock-on effects.
void GameInvariants::fail(const std::string& what) {
    if (broken_.empty()) broken_ = what;
}

// Every reported event replaces base_, so by now base_ differs from the server only by what
// happened since the last event. The holdings check therefore runs only when that base was taken
// in play, the game is still on and no seat came or went.
void GameInvariants::afterPass() {
    checkTable();
    if (server_.inGame()) checkDeals();
    // Nothing changes between the events the server reports.
    if (base_.state == &server_.play && server_.inGame() && base_.count == server_.count) {
        for (int j = 0; j < server_.count; ++j) {
            const PlayerRecord& now = server_.slots[static_cast<std::size_t>(j)].record;
            const PlayerRecord& before = base_.records[static_cast<std::size_t>(j)];
            if (!sameHoldings(before, now)) fail(who(j) + " changed with no cause: " + change(before, now));
        }
    }
    // The next pass is compared with this one, not with the last event.
    base_ = snapshot();
}

void GameInvariants::checkTable() {
    const Server& s = server_;
    if (s.maxPlayers() > kMaxPlayers) fail("maxPlayers " + std::to_string(s.maxPlayers()) + " above 8");
    if (s.count < 0 || s.count > s.maxPlayers())
        fail("count " + std::to_string(s.count) + " outside 0.." + std::to_string(s.maxPlayers()));
    // max(count, 0) keeps the scan starting at zero even when count itself is already reported as
    // negative.
    for (int j = std::max(s.count, 0); j < kMaxPlayers; ++j)
        if (s.slots[static_cast<std::size_t>(j)].connection)
            fail("slot " + std::to_string(j) + " beyond count is connected");
    // A game or result screen below minPlayers is a failure; the lobby may hold any number down to
    // zero.
    if ((s.inGame() || s.onResultScreen()) && s.count < s.minPlayers())
        fail("count " + std::to_string(s.count) + " below minPlayers outside the lobby");
    if (s.inGame() && (s.current < 0 || s.current >= s.count))
        fail("current " + std::to_string(s.current) + " outside 0.." + std::to_string(s.count - 1));
    // Leaving a game must clear every record, or the next game would start with leftovers.
    if (s.inLobby()) {
        for (int j = 0; j < s.count; ++j) {
            const PlayerRecord& r = s.slots[static_cast<std::size_t>(j)].record;
            if (!holdsNothing(r)) fail(who(j) + " holds something in the lobby: " + describe(r));
        }
    }
}

void GameInvariants::checkDeals() {
    const Server& s = server_;
    const server::Deals& d = s.deals;
    // A seat index is valid only inside 0..count-1; a -1 meaning "nobody" fails this test.
    const auto seated = [&](int i) { return i >= 0 && i < s.count; };
    // One record of each kind: at most one deal of each kind is ever open.
    if (d.auction.auctioneer != -1 && d.auction.auctioneer != s.current)
        fail("the auction of player " + std::to_string(d.auction.auctioneer) + " is open in the turn of " +
             who(s.current));
    // While a conspiracy is open, its conspirator and target must both be seated.
    if (d.conspirator != -1) {
        if (!seated(d.conspirator)) fail("conspirator " + std::to_string(d.conspirator) + " not seated");
        if (!seated(d.conspiracy.target))
            fail("conspiracy target " + std::to_string(d.conspiracy.target) + " not seated");
        // Only buildings ordered before Palace may be targeted, so the Palace itself and any index
        // past it are failures.
        if (d.conspiracy.building >= Palace)
            fail("conspiracy against building " + std::to_string(d.conspiracy.building));
        // An initiator of -1 is allowed here, since a declined conspiracy clears it but keeps the
        // conspirator.
        if (d.conspiracy.initiator != -1 && d.conspiracy.initiator != d.conspirator)
            fail("conspiracy initiator " + std::to_string(d.conspiracy.initiator) + " is not the conspirator");
    } else if (d.conspiracy.initiator != -1) {
        fail("conspiracy initiator " + std::to_string(d.conspiracy.initiator) + " without a conspirator");
    }
    // A pending bail needs two different seated players; without one, both party fields must be
    // back at -1.
    if (d.bailPending) {
        if (!seated(d.bailer) || !seated(d.bailJailed) || d.bailer == d.bailJailed)
            fail("bail between " + std::to_string(d.bailer) + " and " + std::to_string(d.bailJailed));
    } else if (d.bailer != -1 || d.bailJailed != -1) {
        fail("bail parties set with no bail pending");
    }
}

// The refusal reason is not used. A message holding only the type byte is built so the failure
// text can name the type, and with carriedOut false no party is allowed to change, so any change
// to holdings fails.
void GameInvariants::requestRefused(int player, std::uint8_t msgType, server::Refusal) {
    if (base_.state == &server_.play) {
        ++messages_;
        Message refused{};
        refused.bytes[0] = msgType;
        if (std::string why = explainMessage(player, refused, false); !why.empty()) fail(why);
    }
    base_ = snapshot();
}

// Messages are counted and explained only while the base was taken in play; either way the base
// moves on.
void GameInvariants::messageCarriedOut(int player, const Message& m) {
    if (base_.state == &server_.play) {
        ++messages_;
        if (std::string why = explainMessage(player, m, true); !why.empty()) fail(why);
    }
    base_ = snapshot();
}

// Turn starts are counted in every state, unlike messages, because a new game's first turn starts
// from outside play.
void GameInvariants::turnStarted(int player) {
    ++turns_;
    if (std::string why = explainTurnStart(player); !why.empty()) fail(why);
    base_ = snapshot();
}

// No holdings comparison is made: whatever the checkpoint restored becomes the base that later
// changes are measured against.
void GameInvariants::gameResumed() {
    checkTable();
    checkDeals();
    base_ = snapshot();
}

std::string GameInvariants::explainTurnStart(int p) const {
    const Server& s = server_;
    const auto now = [&](int j) -> const PlayerRecord& { return s.slots[static_cast<std::size_t>(j)].record; };
    if (p < 0 || p >= s.count) return "the turn of unseated " + who(p) + " started";
    if (now(p).jailed) return "the turn of jailed " + who(p) + " started";
    // A base outside play means this turn opens a new game, so only the dealt resources may differ
    // from an empty record.
    if (base_.state != &s.play) {
        // A new game: every hand starts empty but for the cards dealt.
        for (int j = 0; j < s.count; ++j) {
            PlayerRecord r = now(j);
            r.res.fill(0);
            if (!holdsNothing(r)) return who(j) + " starts a game with " + describe(now(j));
        }
        return {};
    }
    for (int j = 0; j < s.count; ++j) {
        const PlayerRecord& before = base_.records[static_cast<std::size_t>(j)];
        // Each player may differ from its base only where an allowance below copies the new value.
        PlayerRecord allowed = before;
        // Taking the maximum per kind permits only growth: before 2 and now 3 allows 3, but before
        // 2 and now 1 allows 2, which then fails to match 1.
        if (j == p) {
            // The new current player draws: only its resources grow.
            for (std::size_t k = 0; k < kResourceCount; ++k) allowed.res[k] = std::max(before.res[k], now(j).res[k]);
        }
        // A skipped player is released.
        if (before.jailed && !now(j).jailed) allowed.jailed = 0;
        if (!sameHoldings(allowed, now(j)))
            return "at the turn of " + who(p) + ", " + who(j) + " changed " + change(before, now(j));
    }
    return {};
}

// Returns an empty string when the change since the base is allowed, otherwise the first failure
// text; holdings are read from base_ and from the live slots.
std::string GameInvariants::explainMessage(int i, const Message& m, bool carriedOut) const {
    const Server& s = server_;
    const Rules& rules = s.rules;
    const int c = s.current;
    const int n = s.count;
    const auto before = [&](int j) -> const PlayerRecord& { return base_.records[static_cast<std::size_t>(j)]; };
    const auto now = [&](int j) -> const PlayerRecord& { return s.slots[static_cast<std::size_t>(j)].record; };
    const std::string what = who(i) + "'s message " + std::to_string(m.type()) + (carriedOut ? "" : " (refused)");
    if (n != base_.count) return what + " changed the count";

    // Actions left may only fall or stay the same during a turn, so a counter that wrapped past
    // zero shows up here as a rise.
    if (c >= 0 && c < n && s.slots[static_cast<std::size_t>(c)].actionsLeft > base_.currentActions)
        return what + " raised the actions left from " + std::to_string(base_.currentActions) + " to " +
               std::to_string(s.slots[static_cast<std::size_t>(c)].actionsLeft);

    // The players the message may change; every other stays as it was.
    std::vector<int> parties;
    // Each check below overwrites why, so when several fail only the last one found is reported.
    std::string why;
    const auto expectExactly = [&](const PlayerRecord& expected) {
        parties = {i};
        if (!sameHoldings(expected, now(i)))
            why = what + ": expected " + describe(expected) + ", got " + describe(now(i));
    };
    // Adds up before minus after over the parties, so a positive total is what they lost between
    // them and zero means nothing was made or lost.
    const auto sum = [&](auto field) {
        int total = 0;
        for (int j : parties) total += field(before(j)) - field(now(j));
        return total;  // what the parties lost in all
    };
    const auto resourcesKept = [&](const char* deal) {
        for (std::size_t k = 0; k < kResourceCount; ++k)
            if (sum([k](const PlayerRecord& r) { return int{r.res[k]}; }) != 0)
                why = what + ": " + deal + " made or lost resources";
    };
    // Each party changes only in what `allow` copies from its new record.
    const auto partiesKeepAllBut = [&](auto allow) {
        // Copies each party's base, lets allow take the fields that may change from the new
        // record, and fails if anything else differs.
        for (int j : parties) {
            PlayerRecord kept = before(j);
            allow(kept, now(j), j);
            if (!sameHoldings(kept, now(j))) why = what + ": " + who(j) + " changed " + change(before(j), now(j));
        }
    };
    // A refused message skips the switch, leaving parties empty, so the final loop demands that
    // every player is unchanged.
    if (carriedOut) {
        switch (m.type()) {
            case MsgBuild: {
                const std::uint8_t b = m.at(0);
                // The index is checked before it is used to read bld and cost.
                if (b >= kBuildingCount) return what + ": building " + std::to_string(b) + " built";
                PlayerRecord expected = before(i);
                ++expected.bld[b];
                // Only resources are charged; the cash is left as it was, so a build that touched
                // cash would not match.
                for (std::size_t k = 0; k < kResourceCount; ++k) expected.res[k] -= rules.cost[b][k];
                expectExactly(expected);
                break;
            }
            case MsgTrade: {
                PlayerRecord expected = before(i);
                const Amounts a = amountsAt(m, 0);
                // Each amount is subtracted with uint8 wrapping, matching the record's own field
                // width.
                for (std::size_t k = 0; k < kResourceCount; ++k)
                    expected.res[k] = static_cast<std::uint8_t>(expected.res[k] - a[k]);
                expectExactly(expected);
                break;
            }
            case MsgBuyResources: {
                PlayerRecord expected = before(i);
                for (std::size_t k = 0; k < kResourceCount; ++k) {
                    // Buying 2 of a kind priced 3 with cash 10 expects two more of that kind and
                    // cash 10 - 6 = 4, both wrapped to uint8.
                    expected.res[k] = static_cast<std::uint8_t>(expected.res[k] + m.at(static_cast<int>(k)));
                    expected.cash =
                        static_cast<std::uint8_t>(expected.cash - rules.price[k] * m.at(static_cast<int>(k)));
                }
                expectExactly(expected);
                break;
            }
            case MsgSteal: {
                const int victim = m.at(1);
                if (victim >= n) return what + ": a steal from unseated " + who(victim);
                // A player stealing from itself is a single party, so it is not counted twice in
                // the sums.
                parties = victim == i ? std::vector<int>{i} : std::vector<int>{i, victim};
                resourcesKept("a steal");
                partiesKeepAllBut([&](PlayerRecord& kept, const PlayerRecord& after, int j) {
                    kept.res = after.res;
                    // Being jailed while stealing is the only change allowed beyond resources, and
                    // only for the thief.
                    if (j == i && after.jailed) kept.jailed = 1;  // the thief may be caught
                });
                break;
            }
            case MsgAuctionClose: {
                const int w = m.signedAt(0);
                parties = {c};
                // A negative winner, an unseated one or the auctioneer itself leaves the
                // auctioneer as the only party, so its own cash value must then stay the same.
                if (w >= 0 && w < n && w != c) parties.push_back(w);
                if (sum([&](const PlayerRecord& r) { return cashValue(rules, r); }) != 0)
                    why = what + ": the auction changed its parties' cash value";
                partiesKeepAllBut([](PlayerRecord& kept, const PlayerRecord& after, int) {
                    kept.res = after.res;
                    kept.cash = after.cash;
                });
                break;
            }
            case MsgBailAnswer: {
                // The parties come from the base, because the answer closes the deal and the live
                // fields are cleared again.
                const int payee = base_.bailer, jailed = base_.bailJailed;
                if (payee < 0 || jailed < 0) return what + ": a bail answer with no bail pending";
                parties = {payee, jailed};
                resourcesKept("bail");
                // The payee may only gain and the jailed player may only give, in every resource
                // kind.
                for (std::size_t k = 0; k < kResourceCount; ++k)
                    if (now(payee).res[k] < before(payee).res[k] || now(jailed).res[k] > before(jailed).res[k])
                        why = what + ": bail paid the wrong way";
                partiesKeepAllBut([](PlayerRecord& kept, const PlayerRecord& after, int) {
                    kept.res = after.res;
                    kept.jailed = after.jailed;
                });
                break;
            }
            case MsgConspiracyDecide: {
                // Only the current player's decide with byte 1 carries out the conspiracy; any
                // other answer falls through to the check that nobody changed.
                if (i != c || m.at(0) != 1) break;  // a decline or a call-off changes nothing
                // Every seated player may lose pledged resources or the target building, so all of
                // them are parties.
                parties.resize(static_cast<std::size_t>(n));
                std::iota(parties.begin(), parties.end(), 0);
                int lost = 0;
                for (int j : parties) {
                    for (std::size_t k = 0; k < kResourceCount; ++k)
                        if (now(j).res[k] > before(j).res[k])
                            why = what + ": a conspiracy gave " + who(j) + " resources";
                    for (std::size_t b = 0; b < kBuildingCount; ++b) {
                        if (now(j).bld[b] > before(j).bld[b] || (b == Palace && now(j).bld[b] != before(j).bld[b]))
                            why = what + ": a conspiracy built or razed a Palace";
                        // Net buildings lost across the whole table; exactly one must go, for
                        // example the target's Guild.
                        lost += before(j).bld[b] - now(j).bld[b];
                    }
                }
                partiesKeepAllBut([](PlayerRecord& kept, const PlayerRecord& after, int) {
                    kept.res = after.res;
                    kept.bld = after.bld;
                });
                if (lost != 1) why = what + ": a conspiracy destroyed " + std::to_string(lost) + " buildings";
                break;
            }
            default:
                // Such messages leave parties empty, so the loop below requires every player to
                // stay as they were.
                break;  // every other message changes no holdings
        }
    }
    // A failure found inside a case takes precedence over the check of players outside the
    // message.
    if (!why.empty()) return why;
    for (int j = 0; j < n; ++j) {
        // Parties were already checked by their case; every other seated player must match its
        // base exactly.
        if (std::find(parties.begin(), parties.end(), j) != parties.end()) continue;
        if (!sameHoldings(before(j), now(j))) return what + " changed " + who(j) + " " + change(before(j), now(j));
    }
    return {};
}

}  // namespace tolvane::testing
