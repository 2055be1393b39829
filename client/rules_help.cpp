/*
 * Builds the How to play sections from a Rules value, with one helper per topic returning a title
 * and paragraphs that have the server's numbers written in. howToPlay chooses between two pages: a
 * short one (the aim and a note) when no rules are known, and the full list of ten sections.
 * helpText flattens any list of sections into plain text. The helpers only read the rules, and
 * some wording changes when a field is zero, negative or past a threshold.
 */
#include "rules_help.h"

#include <algorithm>
#include <cmath>

#include "action_models.h"
#include "main_window_model.h"
#include "text_format.h"

namespace tolvane::client {

namespace {

// Example: plural(1, "draw", "draws") gives "1 draw"; plural(3, "draw", "draws") gives "3 draws".
std::string plural(int n, const char* one, const char* many) { return format("%d ", n) + (n == 1 ? one : many); }

std::string costWords(const Rules& rules, int building) {
    const auto& c = rules.cost[static_cast<std::size_t>(building)];
    // When amountsWithNames answers "nothing", the phrase becomes "costs nothing" instead of
    // "costs nothing" built from a list.
    const std::string named = amountsWithNames(std::array<int, kResourceCount>{c[0], c[1], c[2], c[3]});
    return named == "nothing" ? "costs nothing" : "costs " + named;
}

HelpSection aim(const Rules& rules, bool rulesKnown) {
    // Without rules the count is worded loosely, so the sentence never shows a number the server
    // did not send.
    const std::string needed = rulesKnown ? format("%d of", rules.buildingsNeeded) : std::string("a number of");
    return {"The aim",
            {"Build the Palace to win. The Palace needs Walls, and Walls need " + needed +
                 " Guild, Harbor, Manufacture, Tower and Sweatshop together.",
             "Resources come from draws at the start of each of your turns; with them you build, or trade them, sell "
             "them at auction and pay with them."}};
}

HelpSection turn(const Rules& rules) {
    std::vector<std::string> p;
    p.push_back("Each player gets " + plural(rules.startCards, "draw", "draws") + " when the game starts, and " +
                plural(rules.cardsPerTurn, "draw", "draws") + " at the start of each own turn" +
                (rules.resourcesPerManufacture > 0
                     ? ", " + plural(rules.resourcesPerManufacture, "more", "more") + " for each Manufacture."
                     : "."));
    // Iron's chance is what is left of 100 after the other three, held at zero when they add up to
    // more. Example: 40, 30 and 20 leave 10.
    const int rest = std::max(0, 100 - rules.chance[0] - rules.chance[1] - rules.chance[2]);
    p.push_back(
        format("A draw brings Wood %d times in 100, Stone %d, Clay %d and Iron %d. Each Manufacture moves "
               "the draws toward the dearer resources.",
               rules.chance[0], rules.chance[1], rules.chance[2], rest));
    p.push_back("You have " + plural(rules.actionsPerTurn, "action", "actions") + " a turn, " +
                plural(rules.actionsPerMill, "more", "more") +
                " for each Sweatshop. Buy, Auction, Build, Steal, Peek, Trade, Bail out and Conspire each take one; "
                "Done ends the turn and takes none.");
    p.push_back(
        "The actions of a turn are granted when it begins: a Guild, Harbor, Tower or Sweatshop you build "
        "works from your next turn.");
    return {"Your turn", p};
}

HelpSection resources(const Rules& rules) {
    std::vector<std::string> prices;
    for (int k = 0; k < kResourceCount; ++k)
        prices.push_back(resourceName(k) + " " + money(rules.price[static_cast<std::size_t>(k)]));
    return {"Resources and prices",
            {"List prices: " + join(prices, ", ") +
             ". Buy takes resources from the bank at these prices, paid from your cash; trades, auctions, bail "
             "and conspiracies are valued at them too."}};
}

HelpSection buildings(const Rules& rules) {
    std::vector<std::string> p;
    for (int b = 0; b < kBuildingCount; ++b) {
        std::string line = buildingName(b) + ": " + costWords(rules, b);
        // Only buildings numbered up to Sweatshop have their maximum shown.
        if (b <= Sweatshop) line += format(", at most %d", rules.maxBuildings[static_cast<std::size_t>(b)]);
        // kBuildingTooltips is indexed by the same building number, so it needs an entry for each
        // of kBuildingCount.
        line += ". " + std::string(kBuildingTooltips[static_cast<std::size_t>(b)]) + ".";
        p.push_back(line);
    }
    return {"Buildings", p};
}

HelpSection trading(const Rules& rules) {
    std::vector<std::string> p;
    p.push_back(
        "With a Harbor you trade with the bank: you sell resources and buy others. The trade goes through "
        "when what you sell is worth at least what you buy, plus a tax of " +
        taxRate(rules.tradeTax) + ", plus " + money(rules.shippingCost) + " of shipping.");
    // The sentence about extra Harbors is added only when at least one of the two reductions is
    // above zero.
    if (rules.taxReductionPerMarket > 0.0f || rules.shippingReductionPerMarket > 0)
        p.push_back("Each Harbor after the first lowers the tax by " + taxRate(rules.taxReductionPerMarket) +
                    " and the shipping by " + money(rules.shippingReductionPerMarket) + ".");
    // A tax of 1.0 or more is at least the whole value bought, so a warning paragraph follows.
    if (rules.tradeTax >= 1.0f)
        p.push_back("On this server the tax is at least what you buy: a trade gives away far more than it brings.");
    p.push_back("A trade the bank refuses still takes the action.");
    return {"Trading with the bank", p};
}

HelpSection stealing(const Rules& rules) {
    std::vector<std::string> p;
    p.push_back("With a Guild you may steal from another player: a named resource succeeds " +
                percentText(rules.stealChance) + " of the time, a blind steal of whatever the victim holds " +
                percentText(rules.blindStealChance) + ". Each Guild after the first adds " +
                percentText(rules.chancePerGuild) + " of that chance; each Tower of the victim multiplies it by " +
                percentText(rules.chancePerTower) + ".");
    std::string limit;
    // A negative stealPerGuild means no limit, zero means once a turn, and a positive value is a
    // count per Guild.
    if (rules.stealPerGuild < 0)
        limit = "There is no limit to steals in a turn but your actions.";
    else if (rules.stealPerGuild == 0)
        limit = "You may steal once a turn.";
    else
        limit = "You may steal " + plural(rules.stealPerGuild, "time", "times") + " a turn for each Guild.";
    p.push_back(limit);
    p.push_back("A thief is caught " + percentText(rules.bustedChance) + " of the time, " +
                percentText(rules.bustedPerGuild) + " less for each Guild after the first and " +
                percentText(rules.bustedPerTower) +
                " more for each Tower of the victim. A caught thief goes to jail, and a player in jail misses the "
                "next turn unless someone bails them out.");
    return {"Stealing and jail", p};
}

HelpSection bail(const Rules& rules) {
    return {"Bail",
            {"On your turn you may offer to get a player out of jail for a payment in resources, which the jailed "
             "player pays you; they may accept, refuse or ask for another payment. Whoever bails a player out is "
             "caught and jailed as well " +
             percentText(rules.bailBustChance) + " of the time, and keeps the payment either way."}};
}

HelpSection peeking(const Rules& rules) {
    // A watchPerTower of zero replaces the whole section with one sentence.
    if (rules.watchPerTower == 0) return {"Peeking", {"This server allows no peeking."}};
    return {"Peeking",
            {"With a Tower you may peek at the resources of " + plural(rules.watchPerTower, "player", "players") +
             " for each Tower you own. What you saw stays in the players panel, greyed, until it is out of date."}};
}

HelpSection auctions(const Rules& rules) {
    std::vector<std::string> p;
    p.push_back("You may auction resources from your stock; the other players bid and you accept one bid or none.");
    // buyInCash and sellInCash are tested only as zero or non-zero, and each chooses one of two
    // sentences.
    p.push_back(rules.buyInCash != 0 ? "The seller is paid the value of the accepted bid in cash."
                                     : "A lot names what it wants, and the seller receives the resources bid.");
    p.push_back(rules.sellInCash != 0 ? "The winner receives the value of the lot in cash, not its resources."
                                      : "The winner receives the lot's resources.");
    return {"Auctions", p};
}

HelpSection conspiracies(const Rules& rules) {
    // A non-zero destroyAny compares the total value of the pledges; zero compares them resource
    // by resource.
    const std::string factor = percentText(rules.destroyCost);
    return {"Conspiracies",
            {"With three players or more you may start a conspiracy against another player's building; the players "
             "you invite pledge resources. It succeeds when the pledges " +
             (rules.destroyAny != 0 ? "are worth, in all, " + factor + " of the building's cost at list prices."
                                    : "hold, resource by resource, " + factor + " of the building's cost.") +
             " Starting one takes an action, even if it is called off."}};
}

}  // namespace

std::vector<HelpSection> howToPlay(const Rules& rules, bool rulesKnown) {
    // Without rules, only the aim and a note are returned, so no section shows numbers that are
    // not the server's.
    if (!rulesKnown)
        return {aim(rules, false),
                {"This server's numbers",
                 {"Connect to a server or start a practice game: this page then shows the rules in effect there, "
                  "with that server's prices, costs and chances."}}};
    return {aim(rules, true), turn(rules), resources(rules), buildings(rules), trading(rules),
            stealing(rules),  bail(rules), peeking(rules),   auctions(rules),  conspiracies(rules)};
}

std::string helpText(const std::vector<HelpSection>& sections) {
    std::string out;
    for (const HelpSection& s : sections) {
        // The separator comes before every section but the first, which gives one blank line
        // between sections and none at the end.
        if (!out.empty()) out += "\n";
        out += s.title + "\n";
        for (const std::string& p : s.paragraphs) out += p + "\n";
    }
    return out;
}

}  // namespace tolvane::client
