// Rule parameters and the rule formulas that the server, the bot and the
// client all evaluate on the same Rules block. Single-precision steps are kept
// exactly as the players' programs compute them, so all three agree.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace tolvane {

// In memory the rule parameters; on the wire, byte for byte, MsgRules.
struct Rules {
    float tradeTax = 0;
    float taxReductionPerMarket = 0;
    float chancePerGuild = 0;
    float chancePerTower = 0;
    float bustedPerGuild = 0;
    float bustedPerTower = 0;
    float bustedChance = 0;
    float bailBustChance = 0;
    float stealChance = 0;
    float blindStealChance = 0;
    float destroyCost = 0;
    std::uint8_t destroyAny = 0;
    std::uint8_t buyInCash = 0;
    std::uint8_t sellInCash = 0;
    std::uint8_t watchPerTower = 0;
    std::int8_t stealPerGuild = 0;  // negative: unlimited; 0: one per turn
    std::uint8_t shippingCost = 0;
    std::uint8_t shippingReductionPerMarket = 0;
    std::uint8_t minPlayers = 0;
    std::uint8_t maxPlayers = 0;
    std::uint8_t startCards = 0;
    std::uint8_t cardsPerTurn = 0;
    std::uint8_t actionsPerTurn = 0;
    std::uint8_t actionsPerMill = 0;
    std::uint8_t shiftPerManufacture = 0;
    std::uint8_t resourcesPerManufacture = 0;
    std::array<std::uint8_t, kResourceCount> price{};
    std::array<std::uint8_t, kResourceCount> chance{};  // draw shares in hundredths
    std::array<std::array<std::uint8_t, kResourceCount>, kBuildingCount> cost{};
    std::array<std::uint8_t, 6> maxBuildings{};  // Guild .. Walls
    std::uint8_t buildingsNeeded = 0;

    static constexpr std::size_t kSize = 104;
    void encode(std::uint8_t* out) const;
    static Rules decode(const std::uint8_t* in);

    bool operator==(const Rules&) const = default;
};

// The clocks and budgets the server holds a table to, so that no player can
// stall it by doing nothing or flood it. They stay with the server and never
// travel on the wire; 0 turns one off. The defaults leave people a generous
// while and are never reached by honest players.
struct TableLimits {
    // A turn ends, as if its player had ended it, after this long.
    std::uint16_t turnSeconds = 120;
    // An auction ends without a sale after this long, whatever bids still come.
    std::uint16_t auctionSeconds = 60;
    // A bail offer or a conspiracy left unanswered ends, refused or called
    // off, after this long.
    std::uint16_t offerSeconds = 60;
    // A player whose turn clock runs out this many turns in a row is treated
    // as gone and removed from the table (0: never).
    std::uint8_t timeoutsInARow = 3;
    // Frames the server handles from one connection in a second (0: no
    // limit). Beyond them it reads no more from it until the second is over.
    std::uint16_t framesPerSecond = 200;
    // A connection over its frame budget this many seconds in a row is
    // dropped (0: never).
    std::uint8_t floodSeconds = 10;
    // A seat whose connection has neither named itself nor got ready this
    // long after joining goes to a newcomer when the table is full (0: never).
    std::uint16_t lobbySeconds = 60;
    // Connections that may wait for a seat while a game runs or the table is
    // full; more are closed at once (0: none wait).
    std::uint8_t queueSize = 16;
    // Queued connections that may watch the running game (MsgWatch); more
    // wait without watching (0: nobody watches).
    std::uint8_t watchers = 16;
    // A seated player whose connection drops keeps its seat this long, to
    // come back with its rejoin token (0: it leaves the table at once).
    std::uint16_t rejoinSeconds = 60;

    bool operator==(const TableLimits&) const = default;
};

// The rules together with the server's listening port and the table's
// clocks, all read from config.cfg.
struct GameConfig {
    Rules rules;
    std::uint16_t port = 8080;
    TableLimits limits;
};

// What loadConfig met: whether the file opened, and lines it had to skip.
struct ConfigReport {
    bool opened = false;
    std::vector<std::string> problems;
};

void setDefaultRules(GameConfig& config);
GameConfig defaultConfig();
// Overrides from "config.cfg" in the working directory.
ConfigReport loadConfig(GameConfig& config);
// Each problem names the file as given ("rules/bad.cfg line 3: ..."); a key
// the file does not know is a problem that names the nearest known key.
ConfigReport loadConfig(GameConfig& config, const std::filesystem::path& path);
ConfigReport loadConfig(GameConfig& config, std::istream& in, const std::string& fileName = "config.cfg");
// The known key nearest `word` in spelling (case aside), or nothing when none
// is near enough to be what was meant.
std::optional<std::string_view> nearestConfigKey(std::string_view word);
// The configuration as config.cfg lines, one key and its value per line
// (four values for the costs); loadConfig reads them back to the same
// configuration.
std::string configText(const GameConfig& config);

// What rules that load without a problem may still do to every game: make it
// one no one can ever win, or let a player's holdings reach the ceiling of
// their counts (kCounterMax), where draws are lost and requests that would
// pass it are refused. Each entry is one line for --check, naming the keys.
struct RulesWarnings {
    std::vector<std::string> noWinner;  // no game under these rules can end with a Palace
    // Counts may reach kCounterMax, resources run dry, or a Palace lies so
    // far beyond what draws bring that games may never end.
    std::vector<std::string> ceiling;
    bool empty() const { return noWinner.empty() && ceiling.empty(); }
};
RulesWarnings rulesWarnings(const Rules& rules);

// What one draw brings a player who owns `manufactures` Manufactures when the
// generator rolls `roll` (0..99): the roll, shifted by the Manufactures,
// picks Wood, Stone or Clay by their shares, in lots of one per hundred of
// the shifted roll; the rest of the shares is Iron, one at a time.
struct DrawnLot {
    int kind = Iron;
    int amount = 1;
};
DrawnLot drawnLot(const Rules& rules, int roll, int manufactures);

// Units of each resource the draws of one turn bring on average to a player
// who owns `manufactures` Manufactures (their extra draws and larger draws
// counted in).
std::array<float, kResourceCount> expectedDraws(const Rules& rules, int manufactures);

enum BuildResult : int {
    BuildOk = 0,
    BuildInvalid = 1,
    BuildTooExpensive = 2,
    BuildMaxReached = 3,
    BuildNotAllowed = 4,
};

// Inline: the server checks every building when it sends a player's actions,
// and the bot rates every building on each of its decisions.
inline BuildResult buildCheck(const Rules& rules, const PlayerRecord& player, std::uint8_t b) {
    if (b > 6) return BuildInvalid;
    const auto& bld = player.bld;
    if (b == Walls && bld[0] + bld[1] + bld[2] + bld[3] + bld[4] < rules.buildingsNeeded) return BuildNotAllowed;
    if (b == Palace && bld[Walls] == 0) return BuildNotAllowed;
    if (b <= 4 && bld[b] >= rules.maxBuildings[b]) return BuildMaxReached;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (player.res[k] < rules.cost[b][k]) return BuildTooExpensive;
    return BuildOk;
}
// True when the player holds at least every positive amount (cash is not counted).
bool holdsAmounts(const PlayerRecord& player, const Amounts& a);
// What the bank makes of a trade of signed amounts (positive: given to the bank),
// tax and shipping included; 0 or more means the trade is allowed.
int tradeBalance(const Rules& rules, const PlayerRecord& player, const Amounts& a);
// Cash value of building b for a conspiracy that destroys it.
int destroyValue(const Rules& rules, int b);
// Cash value of signed amounts at list prices (negative amounts subtract).
int cashValue(const Rules& rules, const Amounts& a);
// Cash value of what amounts offer: only the positive ones count (a lot's
// resources for sale, not the ones it wants in return).
int offeredValue(const Rules& rules, const Amounts& a);
std::array<int, kResourceCount> destroyNeeds(const Rules& rules, int b);
// The chance, as a percentage (0..100 in sensible rules), that a theft of
// resource r (0..3; -1 for a blind theft of whatever the victim holds) succeeds.
float stealChance(const Rules& rules, const PlayerRecord& thief, const PlayerRecord& victim, int r);
// The chance, as a percentage, that a failed thief is caught and jailed.
float bustedChance(const Rules& rules, const PlayerRecord& thief, const PlayerRecord& victim);
float powInt(float x, int n);
// Truncation of x + 0.5 toward zero, in double precision.
long long halfUp(double x);

}  // namespace tolvane
