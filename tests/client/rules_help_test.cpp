/*
 * Checks the "how to play" help built from the server's Rules, along with percentage formatting
 * and the plain-text rendering of help sections. Without server rules only two sections appear.
 * The main table starts each case from the shipped rules, changes one thing, finds the section's
 * paragraph by its opening words and compares the whole paragraph, so each number and each
 * optional clause is checked in its sentence.
 */
#include "rules_help.h"

#include <gtest/gtest.h>

#include <limits>

#include "rules.h"
#include "text_format.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

// The paragraph of section `title` that holds `phrase` (or begins with it),
// or "" when none does.
std::string paragraphWith(const std::vector<HelpSection>& sections, const std::string& title, const std::string& phrase,
                          bool atStart = false) {
    // The first section with a matching title and the first matching paragraph in it win;
    // rfind(phrase, 0) == 0 is true only when the paragraph begins with the phrase.
    for (const HelpSection& s : sections)
        if (s.title == title)
            for (const std::string& p : s.paragraphs)
                if (atStart ? p.rfind(phrase, 0) == 0 : p.find(phrase) != std::string::npos) return p;
    return "";
}

TEST(RulesHelpTest, BeforeAnyServerOnlyTheAimAndWhereTheNumbersComeFrom) {
    // With false (no server rules yet) the page holds just the aim and where the numbers come
    // from, even for default-built Rules.
    const std::vector<HelpSection> page = howToPlay(Rules{}, false);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].title, "The aim");
    EXPECT_NE(page[0].paragraphs[0].find("Walls need a number of Guild"), std::string::npos);
    EXPECT_EQ(page[1].title, "This server's numbers");
}

// Each rule shows with the server's number; the figures are worked out from
// the shipped rules, then from rules changed one at a time.
TEST(RulesHelpTest, TheRulesInEffectShowWithTheServersNumbers) {
    // Each change is a lambda with no captures, so it converts to a plain function pointer that
    // edits a copy of the rules.
    struct Case {
        const char* what;
        void (*change)(Rules&);
        const char* section;
        const char* paragraph;  // the whole paragraph holding its first words
    };
    const Case cases[] = {
        {"aim", [](Rules&) {}, "The aim",
         "Build the Palace to win. The Palace needs Walls, and Walls need 3 of Guild, Harbor, Manufacture, Tower and "
         "Sweatshop together."},
        {"needed", [](Rules& r) { r.buildingsNeeded = 5; }, "The aim",
         "Build the Palace to win. The Palace needs Walls, and Walls need 5 of Guild, Harbor, Manufacture, Tower and "
         "Sweatshop together."},
        {"draws", [](Rules&) {}, "Your turn",
         "Each player gets 3 draws when the game starts, and 2 draws at the start of each own turn."},
        {"one draw",
         [](Rules& r) {
             // One draw a turn gives the singular "1 draw", and 2 resources per Manufacture add
             // the "2 more for each Manufacture" clause that the shipped-rules case lacks.
             r.cardsPerTurn = 1;
             r.resourcesPerManufacture = 2;
         },
         "Your turn",
         "Each player gets 3 draws when the game starts, and 1 draw at the start of each own turn, 2 more for each "
         "Manufacture."},
        {"shares", [](Rules&) {}, "Your turn",
         "A draw brings Wood 42 times in 100, Stone 22, Clay 22 and Iron 14. Each Manufacture moves the draws toward "
         "the dearer resources."},
        {"actions", [](Rules&) {}, "Your turn",
         "You have 2 actions a turn, 1 more for each Sweatshop. Buy, Auction, Build, Steal, Peek, Trade, Bail out and "
         "Conspire each take one; Done ends the turn and takes none."},
        {"next turn", [](Rules&) {}, "Your turn",
         "The actions of a turn are granted when it begins: a Guild, Harbor, Tower or Sweatshop you build works from "
         "your next turn."},
        {"prices", [](Rules&) {}, "Resources and prices",
         "List prices: Wood $1, Stone $2, Clay $2, Iron $3. Buy takes resources from the bank at these prices, paid "
         "from your cash; trades, auctions, bail and conspiracies are valued at them too."},
        {"Guild", [](Rules&) {}, "Buildings",
         "Guild: costs 1 Wood, 1 Stone, 1 Clay, 1 Iron, at most 3. Allows stealing resources from your next turn; "
         "more Guilds improve the chances."},
        {"free Palace", [](Rules& r) { r.cost[Palace] = {}; }, "Buildings", "Palace: costs nothing. Wins the game."},
        {"tax", [](Rules&) {}, "Trading with the bank",
         "With a Harbor you trade with the bank: you sell resources and buy others. The trade goes through when what "
         "you sell is worth at least what you buy, plus a tax of 100 times the value bought, plus $2 of shipping."},
        {"ruinous", [](Rules&) {}, "Trading with the bank",
         "On this server the tax is at least what you buy: a trade gives away far more than it brings."},
        {"harbors", [](Rules&) {}, "Trading with the bank",
         "Each Harbor after the first lowers the tax by 25 times the value bought and the shipping by $0."},
        {"small tax",
         [](Rules& r) {
             // With these values the reduction is written as "20% of the value bought" instead of
             // the "times" wording used with the shipped rules.
             r.tradeTax = 0.5f;
             r.taxReductionPerMarket = 0.2f;
         },
         "Trading with the bank",
         "Each Harbor after the first lowers the tax by 20% of the value bought and the shipping by $0."},
        {"steal", [](Rules&) {}, "Stealing and jail",
         "With a Guild you may steal from another player: a named resource succeeds 25% of the time, a blind steal "
         "of whatever the victim holds 50%. Each Guild after the first adds 100% of that chance; each Tower of the "
         "victim multiplies it by 50%."},
        {"no limit", [](Rules&) {}, "Stealing and jail", "There is no limit to steals in a turn but your actions."},
        {"once", [](Rules& r) { r.stealPerGuild = 0; }, "Stealing and jail", "You may steal once a turn."},
        {"per Guild", [](Rules& r) { r.stealPerGuild = 2; }, "Stealing and jail",
         "You may steal 2 times a turn for each Guild."},
        {"caught", [](Rules&) {}, "Stealing and jail",
         "A thief is caught 15% of the time, 20% less for each Guild after the first and 20% more for each Tower of "
         "the victim. A caught thief goes to jail, and a player in jail misses the next turn unless someone bails "
         "them out."},
        {"bail", [](Rules&) {}, "Bail",
         "On your turn you may offer to get a player out of jail for a payment in resources, which the jailed player "
         "pays you; they may accept, refuse or ask for another payment. Whoever bails a player out is caught and "
         "jailed as well 10% of the time, and keeps the payment either way."},
        {"peek", [](Rules&) {}, "Peeking",
         "With a Tower you may peek at the resources of 1 player for each Tower you own. What you saw stays in the "
         "players panel, greyed, until it is out of date."},
        {"no peek", [](Rules& r) { r.watchPerTower = 0; }, "Peeking", "This server allows no peeking."},
        {"cash seller", [](Rules&) {}, "Auctions", "The seller is paid the value of the accepted bid in cash."},
        {"resource seller", [](Rules& r) { r.buyInCash = 0; }, "Auctions",
         "A lot names what it wants, and the seller receives the resources bid."},
        {"resource winner", [](Rules& r) { r.sellInCash = 0; }, "Auctions", "The winner receives the lot's resources."},
        {"conspiracy", [](Rules&) {}, "Conspiracies",
         "With three players or more you may start a conspiracy against another player's building; the players you "
         "invite pledge resources. It succeeds when the pledges are worth, in all, 200% of the building's cost at "
         "list prices. Starting one takes an action, even if it is called off."},
        {"by resource", [](Rules& r) { r.destroyAny = 0; }, "Conspiracies",
         "With three players or more you may start a conspiracy against another player's building; the players you "
         "invite pledge resources. It succeeds when the pledges hold, resource by resource, 200% of the building's "
         "cost. Starting one takes an action, even if it is called off."},
    };
    for (const Case& c : cases) {
        // Each case starts again from the shipped rules, so one case's change never leaks into the
        // next.
        Rules rules = defaultConfig().rules;
        c.change(rules);
        const std::string paragraph(c.paragraph);
        // Cuts the paragraph at its first period, colon, semicolon or comma; for example "Guild:
        // costs..." gives "Guild", and the aim gives "Build the Palace to win".
        const std::string start = paragraph.substr(0, paragraph.find_first_of(".:;,"));
        EXPECT_EQ(paragraphWith(howToPlay(rules, true), c.section, start, true), paragraph) << c.what;
    }
}

// Rules a server may send that name no ruinous tax or no reduction.
TEST(RulesHelpTest, SentencesThatDependOnTheRulesAreLeftOut) {
    // A 10% tax is not ruinous, so the "On this server" warning is dropped, and with no tax or
    // shipping reduction the "Each Harbor after" sentence is dropped as well.
    Rules rules = defaultConfig().rules;
    rules.tradeTax = 0.1f;
    rules.taxReductionPerMarket = 0.0f;
    rules.shippingReductionPerMarket = 0;
    const std::vector<HelpSection> page = howToPlay(rules, true);
    EXPECT_EQ(paragraphWith(page, "Trading with the bank", "On this server"), "");
    EXPECT_EQ(paragraphWith(page, "Trading with the bank", "Each Harbor after"), "");
    EXPECT_NE(paragraphWith(page, "Trading with the bank", "a tax of 10% of the value bought"), "");
}

TEST(RulesHelpTest, PercentagesAndThePlainText) {
    struct Case {
        float fraction;
        const char* text;
    };
    // Fractions become percentages with a decimal only when needed (0.125 gives 12.5%), values
    // above 1 go past 100%, and infinity or NaN read "an unbounded share".
    const Case cases[] = {{0.15f, "15%"},
                          {0.125f, "12.5%"},
                          {0.0f, "0%"},
                          {2.0f, "200%"},
                          {std::numeric_limits<float>::infinity(), "an unbounded share"},
                          {std::numeric_limits<float>::quiet_NaN(), "an unbounded share"}};
    for (const Case& c : cases) EXPECT_EQ(percentText(c.fraction), c.text) << c.fraction;

    // Each section is its title followed by one paragraph per line, sections are separated by a
    // blank line, and no sections give an empty string.
    EXPECT_EQ(helpText({{"One", {"a", "b"}}, {"Two", {"c"}}}), "One\na\nb\n\nTwo\nc\n");
    EXPECT_EQ(helpText({}), "");
}

}  // namespace
}  // namespace tolvane::testing
