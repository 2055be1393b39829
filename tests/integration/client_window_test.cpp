// The client's real window on an Xvfb display, against the real server and
// real bots: a test build of the client renames itself in the lobby, presses
// "Ready", and plays what each test asks (a turn with a build and an
// auction, a practice game to its end, a game whose server goes away...),
// reporting what its window shows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "bot_table.h"
#include "frames.h"
#include "net.h"
#include "practice_install.h"
#include "protocol.h"
#include "records.h"
#include "rules.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kXvfb = "/usr/bin/Xvfb";

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when something listens on the loopback port (the server is up).
bool listening(std::uint16_t port) {
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == hex) return true;
        }
    }
    return false;
}

// Takes a picture of the first shown window whose title matches `title`
// (a regular expression) into `shot`; when the environment variable `keep`
// names a file, the picture is copied there too (for the README's pictures).
void grabWindow(const std::string& title, const fs::path& shot, const char* keep) {
    const std::string grab = "xdotool search --onlyvisible --name '" + title +
                             "' | head -n 1 | xargs -I{} import -window {} '" + shot.string() + "' >/dev/null 2>&1";
    if (std::system(grab.c_str()) != 0) return;
    if (const char* to = std::getenv(keep)) fs::copy_file(shot, to, fs::copy_options::overwrite_existing);
}

TEST(ClientWindowTest, PersonRenamesGetsReadyAndPlaysATurnAgainstABot) {
    for (const fs::path& needed : {binDir() / "client_uitest", binDir() / "server", binDir() / "bot", fs::path(kXvfb)})
        if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";

    TempDir dir("client-window");
    const std::uint16_t port = freePort();
    const std::string hosts = "127.0.0.1:" + std::to_string(port) + "\n";
    dir.write("server/config.cfg", calmGameConfig(port));
    // Entries that cannot connect are passed over without a word.
    // A program that takes connections but never speaks is left after a while.
    auto silent = Listener::listenOn(0, 8, true);
    ASSERT_TRUE(silent.has_value());
    dir.write("client/hosts.cfg", "127.0.0.1:" + std::to_string(freePort()) +
                                      "\nlocalhost\n127.0.0.1:" + std::to_string(silent->port()) + "\n" + hosts);
    dir.write("bot/hosts.cfg", hosts);
    dir.write("bot/delays.xml", noDelays(readAll(dataDir() / "delays.xml")));
    fs::copy_file(dataDir() / "chat.xml", dir.path() / "client/chat.xml");
    fs::copy_file(dataDir() / "chat.xml", dir.path() / "bot/chat.xml");
    fs::copy_file(dataDir() / "emoConfig.xml", dir.path() / "bot/emoConfig.xml");
    fs::copy(dataDir() / "bots", dir.path() / "bot/bots", fs::copy_options::recursive);

    VirtualDisplay display(dir.path());
    ASSERT_TRUE(display.process) << "no Xvfb display could be started";
    display.use();

    ChildProcess server(binDir() / "server", dir.path() / "server", "server");
    ASSERT_TRUE(waitUntil([&] { return listening(port); }, 10s));
    // The client joins first and so plays the first turn.
    const fs::path client = dir.path() / "client";
    ChildProcess window(binDir() / "client_uitest", client, "client");
    const auto reached = [&](const std::string& stage) {
        return readAll(client / "ui-report.txt").find("stage: " + stage + "\n") != std::string::npos;
    };
    ASSERT_TRUE(waitUntil([&] { return reached("renamed"); }, 30s)) << readAll(client / "ui-report.txt");
    ChildProcess bot(binDir() / "bot", dir.path() / "bot", "bot");

    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "midgame.txt"); }, 30s))
        << readAll(client / "ui-report.txt");
    // The picture of the window in the middle of a game, for the README.
    grabWindow("Tolvane$", dir.path() / "screenshot.png", "TOLVANE_SCREENSHOT");
    dir.write("client/screenshot.done", "");

    // The picture of Help > "How to play", with this server's numbers.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "help.txt"); }, 30s)) << readAll(client / "ui-report.txt");
    grabWindow("^How to play$", dir.path() / "help.png", "TOLVANE_SCREENSHOT_HELP");
    dir.write("client/helpshot.done", "");
    const std::string help = readAll(client / "help.txt");
    EXPECT_NE(help.find("The aim\nBuild the Palace to win."), std::string::npos) << help;
    EXPECT_NE(help.find("List prices: Wood $1, Stone $2, Clay $2, Iron $3."), std::string::npos) << help;

    // The picture of a negotiation: the auctioneer's dialog with the bot's answer.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "auction.txt"); }, 30s))
        << readAll(client / "ui-report.txt");
    grabWindow("^Auction$", dir.path() / "dialog.png", "TOLVANE_SCREENSHOT_DIALOG");
    dir.write("client/dialogshot.done", "");

    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "final.txt"); }, 30s)) << readAll(client / "ui-report.txt");

    const std::string lobby = readAll(client / "lobby.txt");
    const std::string turn = readAll(client / "turn.txt");
    const std::string midgame = readAll(client / "midgame.txt");
    const std::string final = readAll(client / "final.txt");

    // In the lobby: the silent entry was left with a word why, and the panel
    // shows who is ready.
    EXPECT_NE(lobby.find(":" + std::to_string(silent->port()) +
                         " (hosts.cfg line 3) took the connection but sent nothing for 5 seconds: it is not a "
                         "Tolvane server\n"),
              std::string::npos)
        << lobby;
    EXPECT_NE(lobby.find("label: In the lobby: press Ready to start\n"), std::string::npos) << lobby;
    EXPECT_NE(lobby.find("label: Not ready\n"), std::string::npos) << lobby;

    // The own turn: the lobby is gone, the log was cleared at the game start,
    // the prices came with the rules and the server allows building.
    EXPECT_NE(turn.find("log:\nYour turn!\n"), std::string::npos) << turn;
    EXPECT_NE(turn.find("label: Alice (you)\n"), std::string::npos) << turn;
    EXPECT_NE(turn.find("label: Your turn: 2 actions left\n"), std::string::npos) << turn;
    EXPECT_NE(turn.find("label: Wood $1\nlabel: Stone $2\nlabel: Clay $2\nlabel: Iron $3\n"), std::string::npos)
        << turn;
    EXPECT_NE(turn.find("group: Actions (2 left)\n"), std::string::npos) << turn;
    EXPECT_NE(turn.find("button: Build (enabled)\n"), std::string::npos) << turn;
    EXPECT_NE(turn.find("button: Done (enabled)\n"), std::string::npos) << turn;
    EXPECT_NE(turn.find("button: Peek (disabled)\n"), std::string::npos) << turn;
    EXPECT_NE(turn.find("button: Buy (disabled)\n"), std::string::npos) << turn;  // no cash yet

    // After the build: the Guild stands in the own row of the players panel,
    // marked as the current player's, with the own cash and stock; one
    // action is left.
    EXPECT_TRUE(std::regex_search(midgame, std::regex("label: \u25B6\nlabel: Alice \\(you\\)\nlabel: \\$[0-9]+\n"
                                                      "label: Wood [0-9]+, Stone [0-9]+, Clay [0-9]+, Iron [0-9]+\n"
                                                      "label: Guild \\(1\\)\n")))
        << midgame;
    EXPECT_NE(midgame.find("label: Your turn: 1 action left\n"), std::string::npos) << midgame;
    EXPECT_NE(midgame.find("group: Actions (1 left)\n"), std::string::npos) << midgame;
    EXPECT_NE(midgame.find("Your turn!\nYou built a Guild\n"), std::string::npos) << midgame;

    // The auction: the lot went out, the bot answered (or was given up on),
    // and the log tells how it ended.
    const std::string auction = readAll(client / "auction.txt");
    EXPECT_NE(auction.find("button: Auction (disabled)\n"), std::string::npos) << auction;
    EXPECT_NE(auction.find("label: The lot is out: accept a bid, or Cancel to end without a sale\n"), std::string::npos)
        << auction;
    EXPECT_NE(auction.find("label: Player\nlabel: You get\n"), std::string::npos) << auction;
    EXPECT_NE(auction.find("label: You give 1 "), std::string::npos) << auction;
    EXPECT_NE(auction.find("label: Ends by itself within "), std::string::npos) << auction;
    const auto closed = std::min(final.find("Your auction ended without a sale"), final.find("You accepted "));
    EXPECT_NE(closed, std::string::npos) << final;

    // After "Done" the bot's turn begins and every action button is disabled.
    const auto nextTurn = final.find("'s turn!\n");
    EXPECT_NE(nextTurn, std::string::npos) << final;
    EXPECT_LT(final.find("You built a Guild\n"), closed) << final;
    EXPECT_LT(closed, nextTurn) << final;
    for (const char* button : {"Buy", "Auction", "Build", "Steal", "Peek", "Trade", "Bail out", "Conspire", "Done"})
        EXPECT_NE(final.find(std::string("button: ") + button + " (disabled)\n"), std::string::npos) << button;
    // The banner names the bot, and the actions title keeps no stale count.
    EXPECT_TRUE(std::regex_search(final, std::regex("label: [^\n]+'s turn\n"))) << final;
    EXPECT_NE(final.find("group: Actions\n"), std::string::npos) << final;

    // Leaving closes the window, once the person has agreed to leave the
    // running game, which ends the program.
    EXPECT_TRUE(waitUntil([&] { return !window.running(); }, 15s)) << readAll(client / "ui-report.txt");
}

// The person's window at a table with players that this test scripts: Tess
// joins first (index 0), then the window. Every draw is Wood: three for each
// player at the start, none later.
class ScriptedTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& needed : {binDir() / "client_uitest", binDir() / "server", fs::path(kXvfb)})
            if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
    }

    // Starts the server, Tess and the window, which plays `scenario`.
    void start(const std::string& scenario, int minPlayers, const std::string& moreConfig = "") {
        port = freePort();
        dir.write("server/config.cfg", "Port " + std::to_string(port) + "\nMinPlayers " + std::to_string(minPlayers) +
                                           "\nStartCards 3\nCardsPerTurn 0\nChanceWood 100\nChanceStone 0\n"
                                           "ChanceClay 0\nChangeIron 0\n" +
                                           moreConfig);
        dir.write("client/hosts.cfg", "127.0.0.1:" + std::to_string(port) + "\n");
        dir.write("client/" + scenario + ".scenario", "");
        display = std::make_unique<VirtualDisplay>(dir.path());
        ASSERT_TRUE(display->process) << "no Xvfb display could be started";
        display->use();
        server = std::make_unique<ChildProcess>(binDir() / "server", dir.path() / "server", "server");
        ASSERT_TRUE(join(tess, "Tess"));
        window = std::make_unique<ChildProcess>(binDir() / "client_uitest", client, "client");
    }

    bool join(TestClient& player, const std::string& name) {
        if (!player.connect(port, 10s)) return false;
        std::vector<std::uint8_t> payload(name.begin(), name.end());
        payload.push_back(0);
        player.send(makeMessage(MsgName, payload));
        player.send(makeMessage(MsgReady, {1}));
        return true;
    }

    std::string report() const { return readAll(client / "ui-report.txt"); }

    TempDir dir{"client-table"};
    const fs::path client = dir.path() / "client";
    std::uint16_t port = 0;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<ChildProcess> window;
    TestClient tess;
};

TEST_F(ScriptedTableTest, PersonBidsInAnotherPlayersAuction) {
    start("bidder", 2);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tess.receiveType(MsgActions, 30s).has_value()) << report();
    tess.send(makeMessage(MsgAuctionOpen, {2, 0, 0, 0}));

    // The picture of the panel with a bid chosen, before it goes out.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "bid.txt"); }, 30s)) << report();
    grabWindow("Tolvane$", dir.path() / "auction.png", "TOLVANE_SCREENSHOT_AUCTION");
    dir.write("client/bidshot.done", "");

    std::optional<AuctionRecord> bids;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto m = tess.receiveType(MsgAuctionBid, 1s);
            if (m && m->length() >= static_cast<int>(AuctionRecord::kSize)) {
                bids = AuctionRecord::decode(m->payload());
                return bids->offers[1][0] >= 0;
            }
            return false;
        },
        30s))
        << report();
    EXPECT_EQ(bids->offers[1], (Amounts{1, 0, 0, 0}));
    tess.send(makeMessage(MsgAuctionClose, {1}));

    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "bidder.txt"); }, 20s)) << report();
    const std::string offer = readAll(client / "offer.txt");
    EXPECT_NE(
        offer.find("label: Tess auctions 2 Wood (worth $2)\nBid any resources: Tess is paid their value in cash\n"),
        std::string::npos)
        << offer;
    EXPECT_NE(offer.find("label: Ends by itself within "), std::string::npos) << offer;
    EXPECT_NE(offer.find("label: Player\nlabel: Bid\nlabel: Alice\nlabel: No bid yet\n"), std::string::npos) << offer;
    EXPECT_NE(offer.find("label: Choose your bid, or Pass\n"), std::string::npos) << offer;
    EXPECT_NE(offer.find("button: Pass (enabled)\n"), std::string::npos) << offer;
    EXPECT_EQ(offer.find("dialog: "), std::string::npos) << offer;
    // The chosen bid, in the panel of the main window, beside the log.
    const std::string bid = readAll(client / "bid.txt");
    EXPECT_NE(bid.find("group: Auction\nlabel: Tess auctions 2 Wood (worth $2)\n"), std::string::npos) << bid;
    EXPECT_NE(bid.find("label: If Tess takes your bid: you give 1 Wood, you get $2\n"), std::string::npos) << bid;
    EXPECT_NE(bid.find("log:\nTess's turn!\n"), std::string::npos) << bid;
    const std::string after = readAll(client / "bidder.txt");
    // The panel went with the auction.
    EXPECT_EQ(after.find("group: Auction\n"), std::string::npos) << after;
    EXPECT_NE(after.find("log:\nTess's turn!\nTess accepted your offer: you give 1 Wood, you get $2\n"),
              std::string::npos)
        << after;
    // The winner is paid the lot's value in cash.
    EXPECT_NE(after.find("group: Values and Prices (Cash: $2)\n"), std::string::npos) << after;
    EXPECT_TRUE(waitUntil([&] { return !window->running(); }, 15s)) << report();
}

// Escape in another player's auction panel passes: the auctioneer hears
// "no interest" at once, the panel goes, and the log says so and how the
// auction ended.
TEST_F(ScriptedTableTest, AuctionAnsweredWithEscapePasses) {
    start("escaper", 2);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tess.receiveType(MsgActions, 30s).has_value()) << report();
    tess.send(makeMessage(MsgAuctionOpen, {2, 0, 0, 0}));

    std::optional<AuctionRecord> bids;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto m = tess.receiveType(MsgAuctionBid, 1s);
            if (m && m->length() >= static_cast<int>(AuctionRecord::kSize)) {
                bids = AuctionRecord::decode(m->payload());
                return bids->offers[1][0] != -1;
            }
            return false;
        },
        30s))
        << report();
    EXPECT_EQ(bids->offers[1][0], -2);  // no interest
    tess.send(makeMessage(MsgAuctionClose, {0xFF}));

    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "escaped.txt"); }, 20s)) << report();
    const std::string after = readAll(client / "escaped.txt");
    EXPECT_NE(after.find("You passed on Tess's auction\nTess's auction ended without a sale\n"), std::string::npos)
        << after;
    EXPECT_EQ(after.find("group: Auction\n"), std::string::npos) << after;
    EXPECT_TRUE(waitUntil([&] { return !window->running(); }, 15s)) << report();
}

// Waits until the turn of player `index` begins.
bool waitForTurn(TestClient& player, int index) {
    return waitUntil(
        [&] {
            auto m = player.receiveType(MsgTurnStart, 1s);
            return m && m->at(0) == index;
        },
        30s);
}

TEST_F(ScriptedTableTest, PersonPledgesToAnotherPlayersConspiracy) {
    // Tess will plot against Uli's free Guild; the person is index 1.
    start("conspirator", 3, "CostGuild 0 0 0 0\n");
    if (HasFatalFailure()) return;
    TestClient uli;
    ASSERT_TRUE(waitUntil([&] { return report().find("stage: lobby\n") != std::string::npos; }, 20s));
    ASSERT_TRUE(join(uli, "Uli"));

    ASSERT_TRUE(waitForTurn(tess, 0)) << report();
    tess.send(makeMessage(MsgEndTurn));
    ASSERT_TRUE(waitForTurn(uli, 2)) << report();
    uli.send(makeMessage(MsgBuild, {Guild}));
    uli.send(makeMessage(MsgEndTurn));
    ASSERT_TRUE(waitForTurn(tess, 0));
    tess.send(makeMessage(MsgConspiracyOpen, {Guild, 2, 1, 1, 0}));

    ASSERT_TRUE(waitUntil(
        [&] {
            auto m = tess.receiveType(MsgConspiracyPledge, 1s);
            return m && m->length() >= static_cast<int>(ConspiracyRecord::kSize) &&
                   ConspiracyRecord::decode(m->payload()).pledged(1);
        },
        30s))
        << report();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "pledged.txt"); }, 20s)) << report();
    // Carrying a plot out takes two pledges: Tess adds hers, of nothing.
    tess.send(makeMessage(MsgConspiracyPledge, {0, 0, 0, 0}));
    tess.send(makeMessage(MsgConspiracyDecide, {1}));

    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "conspiracy.txt"); }, 20s)) << report();
    const std::string invited = readAll(client / "invited.txt");
    EXPECT_NE(invited.find("label: Tess wants to destroy a building (Guild) of Uli\n"), std::string::npos) << invited;
    EXPECT_NE(invited.find("label: Tess\nlabel: No pledge yet\nlabel: Alice\nlabel: No pledge yet\nlabel: "
                           "Missing\nlabel: $0 (covered)\n"),
              std::string::npos)
        << invited;
    EXPECT_EQ(invited.find("button: Accept"), std::string::npos) << invited;  // only Tess decides
    EXPECT_NE(invited.find("button: Decline (enabled)\n"), std::string::npos) << invited;
    const std::string pledged = readAll(client / "pledged.txt");
    EXPECT_NE(pledged.find("label: Alice\nlabel: 1 Wood ($1)\nlabel: Missing\nlabel: $0 (covered, $1 over)\n"),
              std::string::npos)
        << pledged;
    const std::string after = readAll(client / "conspiracy.txt");
    EXPECT_NE(after.find("Uli's Guild was destroyed by Tess, Alice\n"), std::string::npos) << after;
    // Uli has no building left: the panel's last row has his name and cash
    // only, and the turn banner follows it.
    EXPECT_TRUE(std::regex_search(after, std::regex("label: Uli\nlabel: \\$[0-9]+\nlabel: Tess's turn\n"))) << after;
    EXPECT_TRUE(waitUntil([&] { return !window->running(); }, 15s)) << report();
}

TEST_F(ScriptedTableTest, PersonBailsOutAJailedPlayer) {
    // Tess builds a free Guild, then steals from the person and is caught
    // for sure; bail never goes wrong.
    start("bailer", 2, "CostGuild 0 0 0 0\nStealChance 0\nBustedChance 100\nBailBustChance 0\n");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitForTurn(tess, 0)) << report();
    tess.send(makeMessage(MsgBuild, {Guild}));
    tess.send(makeMessage(MsgEndTurn));
    ASSERT_TRUE(waitForTurn(tess, 0)) << report();
    tess.send(makeMessage(MsgSteal, {Wood, 1}));

    // The person offers one Wood for nothing; Tess pays what was asked.
    const auto offer = tess.receiveType(MsgBailOffer, 30s);
    ASSERT_TRUE(offer.has_value()) << report();
    EXPECT_EQ(offer->at(0), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(offer->payload() + 1, offer->payload() + 5),
              (std::vector<std::uint8_t>{1, 0, 0, 0}));
    tess.send(makeMessage(MsgBailAnswer, {0, 1, 0, 0, 0}));

    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "bailed.txt"); }, 20s)) << report();
    const std::string dialog = readAll(client / "bail.txt");
    EXPECT_NE(dialog.find("label: Bail out of jail:\n"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("label: Tess offers to pay:\n"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("label: If the deal is made you are caught with a chance of 0%"), std::string::npos)
        << dialog;
    EXPECT_NE(dialog.find("button: Send offer (enabled)\n"), std::string::npos) << dialog;
    const std::string after = readAll(client / "bailed.txt");
    EXPECT_NE(after.find("Tess tried to steal from you and was caught\n"), std::string::npos) << after;
    // One line for one event.
    EXPECT_NE(after.find("Your turn!\nYou bailed Tess out of jail\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("Alice bailed"), std::string::npos) << after;
    EXPECT_TRUE(waitUntil([&] { return !window->running(); }, 15s)) << report();
}

TEST_F(ScriptedTableTest, PersonBuildsPeeksStealsAndTrades) {
    // Five actions a turn; Tower, Harbor and Guild are free; a blind steal
    // from a player without Towers always succeeds and is never caught; the
    // bank takes no tax and $1 of shipping.
    start("actor", 2,
          "ActionsPerTurn 5\nCostGuild 0 0 0 0\nCostMarket 0 0 0 0\nCostTower 0 0 0 0\n"
          "BlindStealChance 100\nBustedChance 0\nTradeTax 0\nShippingCost 1\n");
    if (HasFatalFailure()) return;
    for (int turn = 0; turn < 2; ++turn) {
        ASSERT_TRUE(waitForTurn(tess, 0)) << report();
        tess.send(makeMessage(MsgEndTurn));
    }
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "actor.txt"); }, 30s)) << report();

    const std::string peek = readAll(client / "peek.txt");
    EXPECT_NE(peek.find("group: Spy on (0 left)\n"), std::string::npos) << peek;
    EXPECT_NE(peek.find("label: 3 / 0 / 0 / 0\n"), std::string::npos) << peek;  // Tess's stock
    EXPECT_NE(peek.find("button: Peek (disabled)\n"), std::string::npos) << peek;
    const std::string steal = readAll(client / "steal.txt");
    EXPECT_NE(steal.find("label: Success: 100.0 %\nlabel: Busted: 0.0 %\n"), std::string::npos) << steal;
    const std::string trade = readAll(client / "trade.txt");
    EXPECT_NE(trade.find("label: Balance: $0\nlabel: Shipping: $1\nlabel: Tax: $0 (0%)\n"), std::string::npos) << trade;
    const std::string after = readAll(client / "actor.txt");
    EXPECT_TRUE(std::regex_search(after, std::regex("label: Alice \\(you\\)\nlabel: \\$0\nlabel: Wood 1, Stone 1, "
                                                    "Clay 0, Iron 0\nlabel: Guild \\(1\\), Harbor \\(1\\), "
                                                    "Tower \\(1\\)\n")))
        << after;
    EXPECT_NE(after.find("You successfully stole Wood from Tess\n"), std::string::npos) << after;
    EXPECT_NE(after.find("You traded 3 Wood to the bank for 1 Stone\n"), std::string::npos) << after;
    // What the peek showed of Tess stays in the panel, marked as a peek's.
    EXPECT_NE(after.find("label: Tess\nlabel: $0\nlabel: Wood 3, Stone 0, Clay 0, Iron 0 (peeked)\n"),
              std::string::npos)
        << after;
    // Three Wood dealt, one stolen, three sold for a Stone.
    EXPECT_NE(after.find("label: Iron $3\nlabel: 1\nlabel: 1\nlabel: 0\nlabel: 0\n"), std::string::npos) << after;
    EXPECT_TRUE(waitUntil([&] { return !window->running(); }, 15s)) << report();
}

TEST_F(ScriptedTableTest, ServerGoingAwayMidGameIsToldAndEndsThePlay) {
    start("lost", 2);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitForTurn(tess, 0)) << report();
    tess.send(makeMessage(MsgEndTurn));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "playing.txt"); }, 30s)) << report();
    // The server ends without a goodbye.
    server->stop(SIGKILL, 5s);

    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "lost.txt"); }, 20s)) << report();
    const std::string box = readAll(client / "lost-box.txt");
    EXPECT_NE(box.find("message: The connection to 127.0.0.1:" + std::to_string(port) +
                       " (hosts.cfg line 1) was lost, so this game cannot go on."),
              std::string::npos)
        << box;
    const std::string after = readAll(client / "lost.txt");
    EXPECT_NE(after.find("label: Connection lost\n"), std::string::npos) << after;
    EXPECT_NE(after.find("The connection to the server was lost\n"), std::string::npos) << after;
    EXPECT_NE(after.find("group: Actions\n"), std::string::npos) << after;
    for (const char* button : {"Buy", "Auction", "Build", "Steal", "Peek", "Trade", "Bail out", "Conspire", "Done"})
        EXPECT_NE(after.find(std::string("button: ") + button + " (disabled)\n"), std::string::npos) << button;
    // Nothing runs any more, so the window closes without asking.
    EXPECT_TRUE(waitUntil([&] { return !window->running(); }, 15s)) << report();
    EXPECT_EQ(report().find("stage: leaving confirmed"), std::string::npos) << report();
}

// An installed client: the programs side by side in prefix/bin, the sample
// data in prefix/share/tolvane. The data is made quick (every building free,
// four actions a turn, no pauses), so a bot soon builds the Palace.
class PracticeGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& needed : {binDir() / "client_uitest", binDir() / "server", binDir() / "bot",
                                       fs::path(kXvfb), fs::path("/usr/bin/xdotool")})
            if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
        installQuickPractice(dir);
        dir.write("client/practice.scenario", "");
        // The practice game's folders go here, to be seen removed.
        fs::create_directories(temp);
        setenv("TMPDIR", temp.c_str(), 1);
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    std::string report() const { return readAll(client / "ui-report.txt"); }

    TempDir dir{"client-practice"};
    const fs::path client = dir.path() / "client";
    const fs::path temp = dir.path() / "tmp";
};

TEST_F(PracticeGameTest, PracticeGameFromTheMenuIsPlayedToTheEndAgainstABot) {
    VirtualDisplay display(dir.path());
    ASSERT_TRUE(display.process) << "no Xvfb display could be started";
    display.use();
    // No hosts.cfg: the client offers a practice game, which the person
    // takes (Tab moves from "Quit" to "Play against bots..."), against the
    // three bots offered.
    ChildProcess window(dir.path() / "prefix/bin/client_uitest", client, "client");
    const std::string takeOffer =
        "xdotool search --onlyvisible --name '^Connection error$' windowfocus --sync key --delay 250 Tab Return "
        ">/dev/null 2>&1";
    const std::string asked = "xdotool search --onlyvisible --name '^Play against bots$' >/dev/null 2>&1";
    ASSERT_TRUE(waitUntil([&] { return std::system(takeOffer.c_str()) == 0 && std::system(asked.c_str()) == 0; }, 20s));
    const std::string threeBots =
        "xdotool search --onlyvisible --name '^Play against bots$' windowfocus --sync key Return >/dev/null 2>&1";
    ASSERT_EQ(std::system(threeBots.c_str()), 0);

    // Then the person starts a game against one bot from the menu and plays it to its end.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "again.txt"); }, 90s)) << report();
    const std::string lobby = readAll(client / "lobby.txt");
    EXPECT_NE(lobby.find("No chat.xml was found: the chat has no lines to send\n"), std::string::npos) << lobby;
    EXPECT_NE(lobby.find("Starting a practice game against 3 bots on port "), std::string::npos) << lobby;
    const std::string first = readAll(client / "first-game.txt");
    EXPECT_NE(first.find("label: Alice (you)\n"), std::string::npos) << first;
    // Four rows with cash in the panel: the person and three bots.
    const std::regex cash("label: \\$[0-9]+\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(first.begin(), first.end(), cash), std::sregex_iterator()), 4)
        << first;
    const std::string lobby2 = readAll(client / "lobby2.txt");
    EXPECT_NE(lobby2.find("Starting a practice game against 1 bot on port "), std::string::npos) << lobby2;
    const std::string turn = readAll(client / "practice-turn.txt");
    EXPECT_NE(turn.find("label: Your turn: 4 actions left\n"), std::string::npos) << turn;
    // The own turn is in the title; the window keeps its width to the end.
    const std::string turnFacts = readAll(client / "facts-turn.txt");
    EXPECT_NE(turnFacts.find("title: Your turn - Tolvane\n"), std::string::npos) << turnFacts;

    // Game over: a summary names the winner and shows each player's
    // buildings, cash and turns, the winner first; the race panel shows the Palace.
    const std::string over = readAll(client / "game-over.txt");
    std::smatch winner;
    ASSERT_TRUE(std::regex_search(over, winner, std::regex("label: (You|[^\n]+) ha(ve|s) won the game\n"))) << over;
    EXPECT_NE(over.find("label: Player\nlabel: Buildings\nlabel: Cash\nlabel: Turns\n"), std::string::npos) << over;
    EXPECT_TRUE(std::regex_search(over, std::regex("label: Buildings\nlabel: Cash\nlabel: Turns\nlabel: [^\n]+\n"
                                                   "label: [0-9]+: [^\n]*Palace \\(1\\)\nlabel: \\$[0-9]+\n"
                                                   "label: [1-9][0-9]*\n")))
        << over;
    EXPECT_TRUE(std::regex_search(over, std::regex("label: The game lasted [0-9]+ turns?\\.\n"))) << over;
    EXPECT_NE(over.find("button: Play again (enabled)\nbutton: Leave (enabled)\n"), std::string::npos) << over;
    const std::string overFacts = readAll(client / "facts-over.txt");
    EXPECT_NE(overFacts.find("title: Tolvane\n"), std::string::npos) << overFacts;
    EXPECT_NE(overFacts.find(" | Has the Palace\n"), std::string::npos) << overFacts;
    std::smatch turnWidth, overWidth;
    ASSERT_TRUE(std::regex_search(turnFacts, turnWidth, std::regex("size: ([0-9]+)x")));
    ASSERT_TRUE(std::regex_search(overFacts, overWidth, std::regex("size: ([0-9]+)x")));
    EXPECT_EQ(turnWidth[1], overWidth[1]);
    // A second after the end the log of the game is still there to read.
    const std::string end = readAll(client / "practice.txt");
    EXPECT_TRUE(std::regex_search(end, std::regex("[^\n]+ built the Palace and won the game\n"))) << end;
    // "Play again" acknowledged the result: the next game started, and its
    // start cleared the log.
    const std::string again = readAll(client / "again.txt");
    EXPECT_TRUE(std::regex_search(again, std::regex("log:\n(Your|[^\n]+'s) turn!\n"))) << again;

    // Leaving ends the window, and with it the server and the bot: their
    // port is closed and their folder gone.
    std::smatch portText;
    ASSERT_TRUE(std::regex_search(lobby2, portText, std::regex("against 1 bot on port ([0-9]+)")));
    const auto practicePort = static_cast<std::uint16_t>(std::stoi(portText[1]));
    EXPECT_TRUE(waitUntil([&] { return !window.running(); }, 20s)) << report();
    EXPECT_TRUE(waitUntil([&] { return !listening(practicePort); }, 5s));
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST(ClientWindowTest, NoReachableServerShowsTheConnectionErrorAndEnds) {
    for (const fs::path& needed : {binDir() / "client", fs::path(kXvfb), fs::path("/usr/bin/xdotool")})
        if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
    TempDir dir("client-error");
    dir.write("hosts.cfg", "127.0.0.1:" + std::to_string(freePort()) + "\n");
    VirtualDisplay display(dir.path());
    ASSERT_TRUE(display.process) << "no Xvfb display could be started";
    display.use();

    ChildProcess client(binDir() / "client", dir.path(), "client");
    const std::string find = "xdotool search --onlyvisible --name '^Connection error$' >/dev/null 2>&1";
    ASSERT_TRUE(waitUntil([&] { return std::system(find.c_str()) == 0; }, 15s));
    EXPECT_TRUE(client.running());
    // The person reads the box and presses Enter on "OK".
    const std::string ok =
        "xdotool search --onlyvisible --name '^Connection error$' windowfocus --sync key Return >/dev/null 2>&1";
    ASSERT_EQ(std::system(ok.c_str()), 0);
    EXPECT_TRUE(waitUntil([&] { return !client.running(); }, 10s));
}

// Asked to stop by SIGTERM, the client ends in order whatever box is open:
// the desktop's own "Connection error" box, or a dialog of the toolkit's.
TEST(ClientWindowTest, SigtermEndsTheClientWhicheverBoxIsOpen) {
    for (const fs::path& needed : {binDir() / "client", fs::path(kXvfb), fs::path("/usr/bin/xdotool")})
        if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
    struct Case {
        const char* what;
        const char* keys;  // pressed in the "Connection error" box first; nullptr: none
        const char* open;  // the title of the box open when the signal comes
    };
    const Case cases[] = {
        {"the connection error box", nullptr, "Connection error"},
        // Tab moves from "Quit" to "Play against bots...", which asks how many.
        {"the number of bots asked", "Tab Return", "Play against bots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("client-sigterm");
        dir.write("hosts.cfg", "127.0.0.1:" + std::to_string(freePort()) + "\n");
        VirtualDisplay display(dir.path());
        ASSERT_TRUE(display.process) << "no Xvfb display could be started";
        display.use();
        ChildProcess client(binDir() / "client", dir.path(), "client");
        const auto shown = [](const std::string& title) {
            const std::string find = "xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1";
            return std::system(find.c_str()) == 0;
        };
        ASSERT_TRUE(waitUntil([&] { return shown("Connection error"); }, 15s));
        if (c.keys != nullptr) {
            const std::string press =
                "xdotool search --onlyvisible --name '^Connection error$' windowfocus --sync key "
                "--delay 250 " +
                std::string(c.keys) + " >/dev/null 2>&1";
            ASSERT_EQ(std::system(press.c_str()), 0);
        }
        ASSERT_TRUE(waitUntil([&] { return shown(c.open); }, 15s));
        const std::optional<int> status = client.stop(SIGTERM, 5s);
        ASSERT_TRUE(status.has_value()) << "still running with the box open";
        EXPECT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
}

TEST(ClientWindowTest, ExitInTheFileMenuClosesTheWindowAndSendsQuit) {
    for (const fs::path& needed : {binDir() / "client", fs::path(kXvfb), fs::path("/usr/bin/xdotool")})
        if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
    TempDir dir("client-exit");
    // This test is the server: it accepts the client and listens.
    auto listener = Listener::listenOn(0, 8, true);
    ASSERT_TRUE(listener.has_value());
    dir.write("hosts.cfg", "127.0.0.1:" + std::to_string(listener->port()) + "\n");
    VirtualDisplay display(dir.path());
    ASSERT_TRUE(display.process) << "no Xvfb display could be started";
    display.use();

    ChildProcess client(binDir() / "client", dir.path(), "client");
    std::optional<Connection> connection;
    ASSERT_TRUE(waitUntil([&] { return (connection = listener->accept()).has_value(); }, 15s));
    // A server speaks first; one that does not is left after a few seconds.
    ASSERT_TRUE(connection->send(makeMessage(MsgYourIndex, {0})));
    const std::string find = "xdotool search --onlyvisible --name '^Tolvane$' >/dev/null 2>&1";
    ASSERT_TRUE(waitUntil([&] { return std::system(find.c_str()) == 0; }, 15s));

    // F10 opens the menu bar; Down Down Down Down selects "Exit" in "File"
    // (below "Connect to server...", "Play against bots...", "Find a
    // table..." and a separator); Enter takes it. Keys that arrive before the menu is open fall on the
    // read-only log.
    const std::string exitByMenu =
        "xdotool search --onlyvisible --name '^Tolvane$' windowfocus --sync key --delay 250 F10 Down Down Down Down "
        "Return >/dev/null 2>&1";
    FrameReader reader;
    bool closed = false;
    for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
        std::system(exitByMenu.c_str());
        closed = waitUntil([&] { return connection->receive(reader) == Connection::ReadResult::Closed; }, 3s);
    }
    ASSERT_TRUE(closed);
    Message m;
    ASSERT_TRUE(reader.next(m));
    EXPECT_EQ(m.type(), MsgQuit);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(reader.buffered(), 0u);
    const auto status = client.stop(0, 10s);  // signal 0: only waits for the end
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // The window's size and place are kept for the next start.
    const std::string settings = readAll(dir.path() / "config" / "tolvane.conf");
    EXPECT_TRUE(std::regex_search(settings, std::regex("\nw=[0-9]+\nh=[0-9]+\n"))) << settings;
}

// File > Connect to server...: the person types a host name and a port, the
// window leaves its server for that one, and both servers that spoke are
// kept as recent ones, the latest first.
TEST(ClientWindowTest, ConnectToServerInTheFileMenuReachesATypedHostName) {
    for (const fs::path& needed : {binDir() / "client", fs::path(kXvfb), fs::path("/usr/bin/xdotool")})
        if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
    TempDir dir("client-connect");
    auto first = Listener::listenOn(0, 8, true);
    auto typed = Listener::listenOn(0, 8, true);
    ASSERT_TRUE(first && typed);
    dir.write("hosts.cfg", "127.0.0.1:" + std::to_string(first->port()) + "\n");
    VirtualDisplay display(dir.path());
    ASSERT_TRUE(display.process) << "no Xvfb display could be started";
    display.use();

    ChildProcess client(binDir() / "client", dir.path(), "client");
    std::optional<Connection> connection;
    ASSERT_TRUE(waitUntil([&] { return (connection = first->accept()).has_value(); }, 15s));
    ASSERT_TRUE(connection->send(makeMessage(MsgYourIndex, {0})));
    const fs::path settings = dir.path() / "config" / "tolvane.conf";
    const std::string firstText = "127.0.0.1:" + std::to_string(first->port());
    ASSERT_TRUE(waitUntil([&] { return readAll(settings).find(firstText) != std::string::npos; }, 15s))
        << readAll(settings);

    // F10 Down Return takes the first item of "File"; in the dialog the host
    // field has the focus and holds the latest server's host; Tab Tab passes
    // the list's button to the port field.
    const std::string openDialog =
        "xdotool search --onlyvisible --name '^Tolvane$' windowfocus --sync key --delay 250 F10 Down Return "
        ">/dev/null 2>&1";
    const std::string shown = "xdotool search --onlyvisible --name '^Connect to server$' >/dev/null 2>&1";
    bool opened = false;
    for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
        std::system(openDialog.c_str());
        opened = waitUntil([&] { return std::system(shown.c_str()) == 0; }, 3s);
    }
    ASSERT_TRUE(opened);
    const std::string fill =
        "xdotool search --onlyvisible --name '^Connect to server$' windowfocus --sync key "
        "--delay 100 ctrl+a BackSpace type --delay 50 localhost && xdotool key --delay 100 Tab Tab "
        "ctrl+a BackSpace && xdotool type --delay 50 " +
        std::to_string(typed->port()) + " && xdotool key Return >/dev/null 2>&1";
    ASSERT_EQ(std::system(fill.c_str()), 0);

    std::optional<Connection> second;
    ASSERT_TRUE(waitUntil([&] { return (second = typed->accept()).has_value(); }, 15s));
    // The first server hears the window leave.
    FrameReader reader;
    EXPECT_TRUE(waitUntil([&] { return connection->receive(reader) == Connection::ReadResult::Closed; }, 5s));
    ASSERT_TRUE(second->send(makeMessage(MsgYourIndex, {0})));
    const std::string typedText = "localhost:" + std::to_string(typed->port());
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string kept = readAll(settings);
            return kept.find("1=" + typedText + "\n2=" + firstText + "\n") != std::string::npos;
        },
        10s))
        << readAll(settings);
    client.stop(SIGTERM, 10s);
}

// The test stands in for a server that knows the queue and the rejoin
// messages: it speaks to the window over one accepted connection at a time.
class FakeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& needed : {binDir() / "client_uitest", binDir() / "client", fs::path(kXvfb)})
            if (!fs::exists(needed)) GTEST_SKIP() << needed << " is missing";
        listener = Listener::listenOn(0, 8, true);
        ASSERT_TRUE(listener.has_value());
        dir.write("client/hosts.cfg", "127.0.0.1:" + std::to_string(listener->port()) + "\n");
        display = std::make_unique<VirtualDisplay>(dir.path());
        ASSERT_TRUE(display->process) << "no Xvfb display could be started";
        display->use();
    }

    // Starts the test build of the client on `scenario` and takes its connection.
    void start(const std::string& scenario) {
        dir.write("client/" + scenario + ".scenario", "");
        window = std::make_unique<ChildProcess>(binDir() / "client_uitest", client, "client");
        ASSERT_TRUE(accept());
    }
    bool accept() {
        reader.clear();
        return waitUntil([&] { return (connection = listener->accept()).has_value(); }, 15s);
    }
    // The next message the window sends, if one comes within `timeout`.
    std::optional<Message> nextMessage(std::chrono::milliseconds timeout = 10s) {
        Message m;
        if (waitUntil(
                [&] {
                    connection->receive(reader);
                    return reader.next(m);
                },
                timeout))
            return m;
        return std::nullopt;
    }
    void send(const Message& m) { ASSERT_TRUE(connection->send(m)); }
    // What every player is sent when a game starts: the rules, the records
    // of Tess (0), Uli (1) and, for three, Alice (2), the start and the
    // first turn.
    void sendGame(int players, int firstTurn) {
        send(FrameBuilder(MsgRules).record(defaultConfig().rules));
        const char* names[] = {"Tess", "Uli", "Alice"};
        for (int i = 0; i < players; ++i) {
            PlayerRecord p;
            p.setName(names[i]);
            p.cash = static_cast<std::uint8_t>(10 + i);
            send(FrameBuilder(MsgPlayerInfo)
                     .byte(static_cast<std::uint8_t>(players))
                     .byte(static_cast<std::uint8_t>(i))
                     .record(p));
        }
        send(makeMessage(MsgGameStart));
        send(makeMessage(MsgTurnStart, {static_cast<std::uint8_t>(firstTurn)}));
    }
    std::string report() const { return readAll(client / "ui-report.txt"); }
    bool reached(const std::string& stage) const {
        return report().find("stage: " + stage + "\n") != std::string::npos;
    }

    TempDir dir{"client-fake-server"};
    const fs::path client = dir.path() / "client";
    std::optional<Listener> listener;
    std::optional<Connection> connection;
    FrameReader reader;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<ChildProcess> window;
};

// A window that arrives while a game runs asks to watch it, shows it with
// every action disabled and no dialog for another player's auction, and is
// seated at the next lobby like any newcomer.
TEST_F(FakeServerTest, QueuedDuringAGameWatchesItAndIsSeatedAtTheNextLobby) {
    start("watcher");
    if (HasFatalFailure()) return;
    send(makeMessage(MsgQueued, {1, 1}));
    const std::optional<Message> watch = nextMessage();
    ASSERT_TRUE(watch.has_value()) << report();
    EXPECT_EQ(watch->type(), MsgWatch);
    EXPECT_EQ(watch->length(), 0);

    sendGame(2, 0);
    AuctionRecord lot;
    lot.auctioneer = 0;
    lot.offers[0] = {2, 0, 0, 0};
    send(FrameBuilder(MsgAuctionOpen).record(lot));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "watching.txt"); }, 30s)) << report();
    const std::string watching = readAll(client / "watching.txt");
    EXPECT_NE(watching.find("label: Watching: you will be seated when this game ends\n"), std::string::npos)
        << watching;
    EXPECT_NE(watching.find("Tess's turn!\nTess is auctioning resources (2 Wood)\n"), std::string::npos) << watching;
    EXPECT_EQ(watching.find("(you)"), std::string::npos) << watching;
    EXPECT_NE(watching.find("label: Tess\nlabel: $10\n"), std::string::npos) << watching;
    for (const char* button : {"Buy", "Auction", "Build", "Steal", "Peek", "Trade", "Bail out", "Conspire", "Done"})
        EXPECT_NE(watching.find(std::string("button: ") + button + " (disabled)\n"), std::string::npos) << button;
    EXPECT_EQ(readAll(client / "dialogs.txt"), "");

    // The game ends; the next lobby seats the watcher as index 2.
    send(makeMessage(MsgGameOver, {1}));
    send(makeMessage(MsgYourIndex, {2}));
    send(makeMessage(MsgLobby));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "seated.txt"); }, 30s)) << report();
    const std::string seated = readAll(client / "seated.txt");
    EXPECT_NE(seated.find("Uli has won the game\n"), std::string::npos) << seated;
    EXPECT_NE(seated.find("label: In the lobby: press Ready to start\n"), std::string::npos) << seated;
    EXPECT_EQ(seated.find("Watching"), std::string::npos) << seated;
    window->stop(SIGTERM, 10s);
}

// The connection is cut during a game: the window counts down, reconnects,
// presents its token first and plays on with the state it is sent; started
// again after being killed, it asks for its seat back at once.
TEST_F(FakeServerTest, CutConnectionReconnectsWithTheTokenAndPlaysOn) {
    start("reconnect");
    if (HasFatalFailure()) return;
    std::vector<std::uint8_t> token(kRejoinTokenBytes);
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(0xA0 + i);
    send(makeMessage(MsgYourIndex, {2}));
    send(makeMessage(MsgRejoinToken, token));
    sendGame(3, 0);
    // The token is kept with the settings, beside the server's address.
    const fs::path settings = dir.path() / "config" / "tolvane.conf";
    const std::string ticket = "127.0.0.1:" + std::to_string(listener->port()) + " a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";
    ASSERT_TRUE(waitUntil([&] { return readAll(settings).find(ticket) != std::string::npos; }, 15s))
        << readAll(settings);
    ASSERT_TRUE(waitUntil([&] { return reached("playing"); }, 30s)) << report();

    connection.reset();  // cut, without a goodbye
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "reconnect-box.txt"); }, 20s)) << report();
    const std::string box = readAll(client / "reconnect-box.txt");
    EXPECT_TRUE(std::regex_search(box, std::regex("label: Reconnecting( in [0-9]+ s)?\\.\\.\\.\n"))) << box;
    EXPECT_NE(box.find("button: Reconnect now (enabled)\n"), std::string::npos) << box;
    EXPECT_NE(box.find("button: Leave (enabled)\n"), std::string::npos) << box;

    // The first try comes within a few seconds, and the token goes first.
    ASSERT_TRUE(accept()) << report();
    const std::optional<Message> rejoin = nextMessage();
    ASSERT_TRUE(rejoin.has_value()) << report();
    EXPECT_EQ(rejoin->type(), MsgRejoin);
    EXPECT_EQ(std::vector<std::uint8_t>(rejoin->payload(), rejoin->payload() + rejoin->length()), token);

    std::vector<std::uint8_t> fresh(kRejoinTokenBytes, 0x5C);
    send(makeMessage(MsgYourIndex, {2}));
    sendGame(3, 2);
    send(makeMessage(MsgActions, {ActionEndTurn, 2}));
    send(makeMessage(MsgRejoinToken, fresh));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "back.txt"); }, 20s)) << report();
    const std::string back = readAll(client / "back.txt");
    EXPECT_NE(back.find("You are back in the game\n"), std::string::npos) << back;
    EXPECT_NE(back.find("label: Your turn: 2 actions left\n"), std::string::npos) << back;
    EXPECT_NE(back.find("button: Done (enabled)\n"), std::string::npos) << back;
    // The log of the game before the cut is kept.
    EXPECT_LT(back.find("Tess's turn!\n"), back.find("You are back in the game\n")) << back;
    std::string freshTicket = "127.0.0.1:" + std::to_string(listener->port()) + " ";
    for (int i = 0; i < kRejoinTokenBytes; ++i) freshTicket += "5c";
    EXPECT_TRUE(waitUntil([&] { return readAll(settings).find(freshTicket) != std::string::npos; }, 10s))
        << readAll(settings);

    // Killed and started again, the client asks for its seat first.
    window->stop(SIGKILL, 10s);
    connection.reset();
    ChildProcess again(binDir() / "client", client, "client");
    ASSERT_TRUE(accept());
    const std::optional<Message> second = nextMessage();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->type(), MsgRejoin);
    EXPECT_EQ(std::vector<std::uint8_t>(second->payload(), second->payload() + second->length()), fresh);
    // Refused (a lobby answers), the ticket is forgotten.
    send(makeMessage(MsgYourIndex, {0}));
    send(makeMessage(MsgLobby));
    EXPECT_TRUE(waitUntil([&] { return readAll(settings).find(freshTicket) == std::string::npos; }, 10s))
        << readAll(settings);
    again.stop(SIGTERM, 10s);
}

// "Leave" in the countdown ends the play as a lost connection did before
// rejoining existed, and gives the seat up: the ticket is forgotten.
TEST_F(FakeServerTest, LeaveDuringTheCountdownEndsThePlayAndForgetsTheTicket) {
    start("leave");
    if (HasFatalFailure()) return;
    send(makeMessage(MsgYourIndex, {2}));
    send(makeMessage(MsgRejoinToken, std::vector<std::uint8_t>(kRejoinTokenBytes, 0x3E)));
    sendGame(3, 0);
    const fs::path settings = dir.path() / "config" / "tolvane.conf";
    ASSERT_TRUE(waitUntil([&] { return readAll(settings).find("3e3e") != std::string::npos; }, 15s))
        << readAll(settings);
    ASSERT_TRUE(waitUntil([&] { return reached("playing"); }, 30s)) << report();
    // The listener is closed too, so no try can reach it before the click.
    connection.reset();
    listener.reset();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(client / "lost.txt"); }, 30s)) << report();
    EXPECT_NE(readAll(client / "lost-box.txt").find("was lost, so this game cannot go on."), std::string::npos)
        << readAll(client / "lost-box.txt");
    const std::string after = readAll(client / "lost.txt");
    EXPECT_NE(after.find("The connection to the server dropped: trying to take your seat back\n"), std::string::npos)
        << after;
    EXPECT_NE(after.find("label: Connection lost\n"), std::string::npos) << after;
    EXPECT_EQ(readAll(settings).find("3e3e"), std::string::npos) << readAll(settings);
    window->stop(SIGTERM, 10s);
}

}  // namespace
}  // namespace tolvane::testing
