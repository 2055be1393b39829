// The bot's frame: hosts.cfg, connecting, the state stack and the pump,
// choosing the character, the result screen and the exit handler.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "bot_fixture.h"

namespace tolvane::testing {

using namespace tolvane::bot;
namespace {

// Feeds a string to parseHosts through a stream, so each test can write a hosts.cfg body inline.
std::vector<HostEntry> parse(const std::string& text) {
    std::istringstream in(text);
    return parseHosts(in);
}

// A word without a port takes the most recent port on the list: "localhost" gets 7000 from the
// line before it. The third field is true only for a dotted IPv4 address.
TEST(Hosts, EntriesKeepTheirLineAndNamesAreNoAddresses) {
    EXPECT_EQ(parse("10.0.0.1:7000\nlocalhost\n"),
              (std::vector<HostEntry>{{"10.0.0.1", 7000, true, "hosts.cfg line 1"},
                                      {"localhost", 7000, false, "hosts.cfg line 2"}}));
    // A refused word is left out, with a line that says why.
    std::istringstream in("127.0.0.1:70001 127.0.0.1");
    const BotHosts hosts = parseHostsFile(in);
    EXPECT_EQ(hosts.entries, (std::vector<HostEntry>{{"127.0.0.1", 8080, true, "hosts.cfg line 1"}}));
    EXPECT_EQ(
        hosts.problems,
        (std::vector<std::string>{"hosts.cfg line 1: port \"70001\" is not within 1-65535 (nor a TCP service name)"}));
    // These are refused: an octet above 255, five octets, an empty octet, a trailing space and an
    // octet of five digits.
    for (const char* bad : {"256.1.1.1", "1.2.3.4.5", "1..2.3", "1.2.3.4 ", "01234.1.1.1", ""})
        EXPECT_FALSE(isDottedIpv4(bad)) << bad;
    EXPECT_TRUE(isDottedIpv4("0.0.0.0"));
}

// A bot with its own hosts.cfg, not yet started.
struct LoneBot {
    // The hosts.cfg is written before the Bot is built, so the Bot finds it in its folder.
    explicit LoneBot(const std::string& hosts) {
        dir.write("hosts.cfg", hosts);
        BotSetup setup;
        setup.folder = dir.path();
        setup.log = &log;
        // The constructor does not tick, so no connection is tried until the test calls tick().
        bot = std::make_unique<Bot>(net, clock, setup);
    }
    TempDir dir;
    FakeTransport net;
    ManualClock clock;
    StringLog log;
    std::unique_ptr<Bot> bot;
};

// The fixture's first tick already reaches its server, so the bot is in the lobby.
TEST(Connect, TriesEveryAddressInOrderUntilOneAnswers) {
    BotFixture f;  // connects to 127.0.0.1:9000 during its first pass
    EXPECT_TRUE(f.bot->isCurrentState(f.bot->stateLobby));

    LoneBot b("127.0.0.1:7000\nserver.example:9000\n10.1.1.1\n127.0.0.1 127.0.0.3:9000\n");
    b.bot->tick();
    // The first tick works through the list until one answers: three failures, then the fourth
    // attempt succeeds.
    ASSERT_EQ(b.net.attempts.size(), 4u);  // host names are tried too
    EXPECT_EQ(b.net.attempts[0], (HostEntry{"127.0.0.1", 7000, true, "hosts.cfg line 1"}));
    EXPECT_EQ(b.net.attempts[1], (HostEntry{"server.example", 9000, false, "hosts.cfg line 2"}));
    EXPECT_EQ(b.net.attempts[2], (HostEntry{"10.1.1.1", 9000, true, "hosts.cfg line 3"}));
    EXPECT_EQ(b.net.attempts[3], (HostEntry{"127.0.0.1", 9000, true, "hosts.cfg line 4"}));
    EXPECT_TRUE(b.bot->isCurrentState(b.bot->stateLobby));
}

// No address answers, so the state stack keeps the connect state on top.
TEST(Connect, WithoutAnyServerTheBotStaysInTheConnectState) {
    LoneBot b("127.0.0.1:7000\n");
    for (int i = 0; i < 3; ++i) b.bot->tick();
    EXPECT_TRUE(b.bot->isCurrentState(b.bot->stateConnect));
    // While the manual clock stands still, later ticks do not repeat the failed pass over the
    // list.
    EXPECT_EQ(b.net.attempts.size(), 1u);
    // Nothing may be sent before a connection exists.
    EXPECT_TRUE(b.net.sent.empty());
}

// The bot waits to choose until every seat up to the last one has a name, so that it never takes a
// name already borne at the table.
TEST(Frame, CharacterIsChosenOnceTheLastPlayerRecordHasAName) {
    BotFixture f;
    f.dir.write("bots/cleo.xml",
                R"(<character name="Cleo"><personality extraversion="0.5"/><mood p="0.1" a="0" d="0"/></character>)");
    // Seat 1 of a two-player table belongs to this bot.
    f.deliver(makeMessage(MsgYourIndex, {1}));
    // Cleo's name is borne here, and seat 1 is still an empty record.
    f.deliver(playerInfo(2, 0, player("Cleo")));  // someone already bears that name
    f.deliver(playerInfo(2, 1, PlayerRecord{}));
    f.bot->tick();
    EXPECT_TRUE(f.net.sentOf(MsgName).empty());
    f.deliver(playerInfo(2, 0, player("Player 1")));
    f.bot->tick();
    // Seat 0 no longer bears Cleo, but seat 1 is still empty, so the choice keeps waiting.
    EXPECT_TRUE(f.net.sentOf(MsgName).empty()) << "the last record is still empty";
    f.deliver(playerInfo(2, 1, player("Player 2")));
    // The same record twice in one batch must still yield a single name message.
    f.deliver(playerInfo(2, 1, player("Player 2")));
    f.bot->tick();
    const auto names = f.net.sentOf(MsgName);
    ASSERT_EQ(names.size(), 1u);
    // The name goes out with its terminating NUL: four letters plus one byte gives a length of 5.
    EXPECT_EQ(names[0].length(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(names[0].payload()), 5), std::string("Cleo\0", 5));
    const auto ready = f.net.sentOf(MsgReady);
    ASSERT_EQ(ready.size(), 1u);
    // The ready payload's first byte is 1.
    EXPECT_EQ(ready[0].at(0), 1);
    EXPECT_EQ(f.bot->emotionEngine().character().name, "Cleo");
    EXPECT_FALSE(f.bot->gameModel().characterPending);
}

// Injected BotFiles and a Character replace every file the bot would otherwise load from or write
// to its folder.
TEST(Frame, ABotGivenItsFilesAndCharacterReadsNothingFromItsFolder) {
    auto files = std::make_shared<BotFiles>();
    files->emotion.thresholdFactor = 0.5f;
    ASSERT_TRUE(files->delays.loadText(R"(<delays><decision delay="700" variance="0"/></delays>)"));
    ASSERT_TRUE(files->chat.loadText(R"(<chat><chatChoice emotion="Joy" intensity="0.5">yay</chatChoice></chat>)"));
    // These entries give no line text, unlike parsed ones.
    files->hosts = {{"127.0.0.1", 7000, true}, {"127.0.0.1", 9000, true}};
    Character cleo;
    cleo.name = "Cleo";
    cleo.mood = {0.25f, -0.5f, 0.125f};
    cleo.relations["Ann"].numExp = 4;

    // The folder stays empty, so any read of a missing file or any write would show in the final
    // check.
    TempDir empty;  // no hosts.cfg, delays.xml, chat.xml, emoConfig.xml or bots/
    FakeTransport net;
    ManualClock clock;
    StringLog log;
    BotSetup setup;
    setup.folder = empty.path();
    setup.log = &log;
    setup.files = files;
    setup.character = cleo;
    Bot bot(net, clock, setup);
    bot.tick();
    // Both injected hosts are tried in order. 9000 answers, which puts the bot in the lobby.
    EXPECT_EQ(net.attempts, files->hosts);
    ASSERT_TRUE(bot.isCurrentState(bot.stateLobby));
    EXPECT_EQ(bot.emotionEngine().config().thresholdFactor, 0.5f);
    EXPECT_EQ(bot.delays()[DelayKind::Decision].delay, 700);
    // The single chat line is index 0 and matches Joy at 0.5.
    EXPECT_EQ(bot.chat().choose(Joy, 0.5f), std::optional<std::uint8_t>(0));

    net.incoming.push_back(makeMessage(MsgYourIndex, {1}));
    net.incoming.push_back(playerInfo(2, 0, player("Player 1")));
    net.incoming.push_back(playerInfo(2, 1, player("Player 2")));
    bot.tick();
    const auto names = net.sentOf(MsgName);
    ASSERT_EQ(names.size(), 1u);
    // Cleo is the injected character, so no bots/ folder is needed to send this name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(names[0].payload())), "Cleo");
    EXPECT_EQ(bot.emotionEngine().character().mood, cleo.mood);
    EXPECT_EQ(bot.emotionEngine().character().relations.at("Ann").numExp, 4);
    // Nothing was written after play either, so the folder is still empty: no lock or character
    // file was created.
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

// All messages taken in one tick go to the state that was current when the tick began, even if one
// of them changes the state.
TEST(Frame, MessagesOfABatchStayWithTheHandlerThatStartedIt) {
    BotFixture f;
    GameModel& g = f.bot->TEST_gameModel();
    g.rules = defaultConfig().rules;
    g.playerCount = 2;
    g.ownIndex = 0;
    g.currentPlayer = 1;
    // Player 1 is believed to hold 3 of each resource. The checks below read only this row.
    g.resourceBelief[1] = {3, 3, 3, 3};
    // In the lobby: the game starts and a build follows in the same batch.
    f.deliver(makeMessage(MsgGameStart));
    f.deliver(makeMessage(MsgBuild, {Guild}));
    f.bot->tick();
    EXPECT_TRUE(f.bot->isCurrentState(f.bot->statePlay));
    // The build arrived in the same batch as the game start, so the lobby's handler got it.
    EXPECT_EQ(g.resourceBelief[1], (Amounts{3, 3, 3, 3})) << "the lobby's handler ignores builds";
    f.deliver(makeMessage(MsgBuild, {Guild}));
    f.bot->tick();
    // Now the play state handles the build. The guild cost in the default rules lowers each
    // believed resource by one, from 3 to 2.
    EXPECT_EQ(g.resourceBelief[1], (Amounts{2, 2, 2, 2}));
}

// The bot sits at seat 0 as Cleo, next to Rex.
TEST(Frame, GameOverSavesTheCharacterAndGetsReadyAgain) {
    BotFixture f;
    f.dir.write("bots/cleo.xml", R"(<character name="Cleo"><personality/><mood p="0" a="0" d="0"/></character>)");
    f.deliver(playerInfo(2, 0, player("Cleo")));
    f.deliver(playerInfo(2, 1, player("Rex")));
    f.deliver(makeMessage(MsgGameStart));
    f.bot->tick();
    // The test sets the current player to Rex's seat before the game ends.
    f.bot->TEST_gameModel().currentPlayer = 1;
    f.net.sent.clear();
    // The game-over payload is a single byte, 1.
    f.deliver(makeMessage(MsgGameOver, {1}));
    f.bot->tick();
    EXPECT_TRUE(f.bot->isCurrentState(f.bot->stateResult));
    ASSERT_EQ(f.net.sentOf(MsgReady).size(), 1u);
    EXPECT_EQ(f.net.sentOf(MsgReady)[0].at(0), 1);
    const std::string saved = f.dir.read("bots/cleo.xml");
    // The relation with Rex is written back into the character file.
    EXPECT_NE(saved.find("with=\"Rex\""), std::string::npos) << saved;
    // Leaving the result state needs the server's lobby frame.
    f.deliver(makeMessage(MsgLobby));
    f.bot->tick();
    EXPECT_TRUE(f.bot->isCurrentState(f.bot->stateLobby));
}

// The exit handler sends the quit message and also writes the character file.
TEST(Frame, ExitHandlerQuitsAndSaves) {
    BotFixture f;
    f.dir.write("bots/cleo.xml", R"(<character name="Cleo"><personality/><mood p="0" a="0" d="0"/></character>)");
    f.deliver(playerInfo(1, 0, player("Player 1")));
    f.bot->tick();
    // The mood is changed after the character is chosen, so the saved file must show the in-memory
    // value and not the one loaded from disk.
    f.bot->TEST_emotionEngine().TEST_character().mood = {0.25f, 0, 0};
    f.bot->exitHandler();
    ASSERT_FALSE(f.net.sent.empty());
    EXPECT_EQ(f.net.sent.back().type(), MsgQuit);
    EXPECT_EQ(f.net.sent.back().length(), 0);
    // The mood is written with six decimals: 0.25 becomes "0.250000".
    EXPECT_NE(f.dir.read("bots/cleo.xml").find("p=\"0.250000\""), std::string::npos);
}

// Start-up registers goals in a fixed order and marks every belief entry as unknown (-1).
TEST(Frame, StartUpSetsGoalsAndForgetsBeliefs) {
    BotFixture f;
    EXPECT_EQ(f.bot->emotionEngine().goalIndex("Build"), 0);
    EXPECT_EQ(f.bot->emotionEngine().goalIndex("Win"), 1);
    for (const auto& row : f.bot->gameModel().resourceBelief) EXPECT_EQ(row, (Amounts{-1, -1, -1, -1}));
}

TEST(Frame, SurvivesAnyFrameInAnyState) {
    // Deterministic garbage: every message type, random payloads and lengths,
    // delivered in every state a game can put the bot in.
    Mt19937 gen(2024);
    BotFixture f;
    f.startGame({player("Me"), player("Ann"), player("Ben")}, 0);
    State* states[] = {&f.bot->stateLobby,         &f.bot->statePlay,  &f.bot->stateAuctionWait,
                       &f.bot->stateAuctionOffer,  &f.bot->stateBail,  &f.bot->stateBailOffer,
                       &f.bot->stateConspireOffer, &f.bot->stateResult};
    // There are 400 rounds. Each forces a state, queues eight random frames and ticks twice.
    for (int round = 0; round < 400; ++round) {
        // changeState replaces the current state directly, so the garbage reaches handlers that a
        // real game might never have active at that moment.
        f.bot->changeState(*states[randInt(gen, 7)]);
        for (int k = 0; k < 8; ++k) {
            Message m;
            // The type byte and the second byte are drawn apart from the rest of the payload.
            m.bytes[0] = static_cast<std::uint8_t>(randInt(gen, 40));
            m.bytes[1] = static_cast<std::uint8_t>(randInt(gen, 255));
            for (std::size_t i = 2; i < m.bytes.size(); ++i) m.bytes[i] = static_cast<std::uint8_t>(randInt(gen, 255));
            f.deliver(m);
        }
        // Drawing awaitingReply at random lets the decision step run in some rounds and stay idle
        // in others.
        f.bot->TEST_gameModel().awaitingReply = randInt(gen, 1) == 0;
        f.bot->tick();
        f.bot->tick();
        // Advancing 3000 ms each round lets timed delays fall due.
        f.clock.advance(3000);
        ASSERT_NE(f.bot->currentState(), nullptr);
    }
    // Whatever happened, the tables hold at most eight players.
    EXPECT_LE(f.bot->gameModel().count(), kMaxPlayers);
    // The own index stays inside the tables too, so frames such as an out-of-range index are
    // refused and do not wrap.
    EXPECT_LT(f.bot->gameModel().ownIndex, kMaxPlayers);
}

// The frames a newcomer gets on joining as the second of two players.
void joinAsSecond(BotFixture& f, const char* first = "Ann") {
    // The bot is told it sits at seat 1 of two.
    f.deliver(makeMessage(MsgYourIndex, {1}));
    f.deliver(playerInfo(2, 0, player(first)));
    // Seat 1 still shows its default name, so the character can be chosen once this record
    // arrives.
    f.deliver(playerInfo(2, 1, player("Player 2")));
    // The lobby frame comes last, after the records.
    f.deliver(makeMessage(MsgLobby));
    f.bot->tick();
}

// The server clears ready flags when it falls back to the lobby, so each MsgLobby must get a fresh
// ready.
TEST(Frame, EveryReturnToTheLobbyIsAnsweredWithReadyAgain) {
    BotFixture f;
    f.dir.write("bots/cleo.xml", R"(<character name="Cleo"><personality/></character>)");
    joinAsSecond(f);
    EXPECT_EQ(f.net.sentOf(MsgName).size(), 1u);
    // The name, the ready and the lobby frame in one batch give exactly one ready, not two.
    EXPECT_EQ(f.net.sentOf(MsgReady).size(), 1u) << "the greeting of a newcomer asks for nothing more";

    // A game, then too few players: the server falls back to the lobby and
    // clears every ready flag; and again while in the lobby.
    f.deliver(makeMessage(MsgGameStart));
    // This tick takes the game start. The loop then sends the bot back twice.
    f.bot->tick();
    for (std::size_t returns = 1; returns <= 2; ++returns) {
        f.deliver(makeMessage(MsgLobby));
        // The player count drops to one, with seat 0 now named Cleo.
        f.deliver(playerInfo(1, 0, player("Cleo")));
        f.bot->tick();
        EXPECT_TRUE(f.bot->isCurrentState(f.bot->stateLobby));
        const auto ready = f.net.sentOf(MsgReady);
        // Each return adds one ready to the count: two after the first return, three after the
        // second.
        ASSERT_EQ(ready.size(), 1 + returns);
        EXPECT_EQ(ready.back().at(0), 1);
    }
    // The name is sent once per seat. Returns to the lobby do not resend it.
    EXPECT_EQ(f.net.sentOf(MsgName).size(), 1u) << "the name stays with the seat";
}

// Each case leaves the bot with no character. It still sends ready under "Player 2", and its
// notice names the cause and that name.
TEST(Frame, WithoutAUsableCharacterTheBotPlaysUnderItsSeatsNameAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> prepare;
        const char* noticeHolds;
    } cases[] = {
        {"no bots/ folder", [](const TempDir&) {}, "cannot be listed"},
        {"a file called bots", [](const TempDir& d) { d.write("bots", "not a folder"); }, "cannot be listed"},
        {"truncated, empty and nameless files",
         [](const TempDir& d) {
             d.write("bots/cut.xml", R"(<character name="Cut"><personality extra)");
             d.write("bots/empty.xml", "");
             d.write("bots/blank.xml", R"(<character name=""/>)");
             d.write("bots/anonymous.xml", R"(<character><mood p="0.1"/></character>)");
         },
         "holds a character the server accepts"},
        {"only names of 19 bytes or more",
         [](const TempDir& d) {
             d.write("bots/long.xml", R"(<character name="NineteenBytesLong19"/>)");
             d.write("bots/longer.xml", R"(<character name="Twenty Bytes Long 20"/>)");
         },
         "holds a character the server accepts"},
    };
    // A fresh fixture for each case keeps the folder contents of one case from reaching the next.
    for (const Case& c : cases) {
        BotFixture f;
        c.prepare(f.dir);
        joinAsSecond(f);
        // No MsgName goes out, so the seat keeps the server's default name.
        EXPECT_TRUE(f.net.sentOf(MsgName).empty()) << c.what;
        const auto ready = f.net.sentOf(MsgReady);
        ASSERT_EQ(ready.size(), 1u) << c.what;
        EXPECT_EQ(ready[0].at(0), 1) << c.what;
        // The bot still plays, but characterChosen() stays false.
        EXPECT_FALSE(f.bot->characterChosen()) << c.what;
        EXPECT_NE(f.bot->characterNotice().find(c.noticeHolds), std::string::npos) << f.bot->characterNotice();
        EXPECT_NE(f.bot->characterNotice().find("playing as \"Player 2\""), std::string::npos)
            << f.bot->characterNotice();

        // A game ends, the bot leaves: no character file is written.
        std::set<std::filesystem::path> files;
        // The paths before play are recorded, so any file written by game over or exit shows as a
        // difference.
        for (const auto& e : std::filesystem::recursive_directory_iterator(f.dir.path())) files.insert(e.path());
        f.deliver(makeMessage(MsgGameStart));
        f.deliver(makeMessage(MsgGameOver, {0}));
        f.bot->tick();
        f.bot->exitHandler();
        std::set<std::filesystem::path> after;
        for (const auto& e : std::filesystem::recursive_directory_iterator(f.dir.path())) after.insert(e.path());
        // A bot without a character writes nothing at game over or at exit.
        EXPECT_EQ(after, files) << c.what;
    }
}

// The only character, Cleo, is borne by seat 0. The bot holds back its ready until that name is
// free.
TEST(Frame, WhileEveryFreeNameIsBorneTheBotWaitsAndSaysSo) {
    BotFixture f;
    f.dir.write("bots/cleo.xml", R"(<character name="Cleo"/>)");
    joinAsSecond(f, "Cleo");
    // No ready is sent, which keeps the table from starting with the bot unnamed.
    EXPECT_TRUE(f.net.sentOf(MsgReady).empty());
    EXPECT_NE(f.bot->characterNotice().find("waiting for a character"), std::string::npos);
    f.deliver(playerInfo(2, 0, player("Ann")));
    // Seat 0 is renamed to Ann, which frees Cleo on this tick.
    f.bot->tick();
    EXPECT_EQ(f.net.sentOf(MsgName).size(), 1u);
    EXPECT_EQ(f.net.sentOf(MsgReady).size(), 1u);
    // The notice is cleared once a character is chosen.
    EXPECT_EQ(f.bot->characterNotice(), "");
}

// Bots sharing one folder in one process, each with its own connection.
struct Neighbour {
    // The bot is built over the shared folder and ticks once to connect. Each Neighbour has its
    // own transport, clock and log.
    explicit Neighbour(const TempDir& dir) {
        BotSetup setup;
        setup.folder = dir.path();
        setup.log = &log;
        bot = std::make_unique<Bot>(net, clock, setup);
        bot->tick();
    }
    // Joins as the second of two players, next to a player not yet named.
    std::string join() {
        // Seat 0 is unnamed, so no table name blocks a character. Only the other bots' hold on the
        // files does.
        net.incoming.push_back(makeMessage(MsgYourIndex, {1}));
        net.incoming.push_back(playerInfo(2, 0, player("Player 1")));
        net.incoming.push_back(playerInfo(2, 1, player("Player 2")));
        bot->tick();
        // The name is empty when no character was chosen.
        return bot->emotionEngine().character().name;
    }
    FakeTransport net;
    ManualClock clock;
    StringLog log;
    std::unique_ptr<Bot> bot;
};

// Each bot holds the file of the character it plays. A bot that finds every file held goes without
// a character.
TEST(Frame, ABotHoldsItsCharacterFileSoAnotherTakesTheNextFreeOne) {
    TempDir dir;
    dir.write("hosts.cfg", "127.0.0.1:9000\n");
    dir.write("bots/a.xml", R"(<character name="Ada"/>)");
    dir.write("bots/b.xml", R"(<character name="Bea"/>)");
    auto first = std::make_unique<Neighbour>(dir);
    Neighbour second(dir);
    // Neither sees the other's name at its table: only the lock tells them apart.
    EXPECT_EQ(first->join(), "Ada");
    // Ada's file is held by the first bot, so the second takes Bea.
    EXPECT_EQ(second.join(), "Bea");
    // Both files are now held. The third bot gets no name but still sends ready.
    Neighbour third(dir);
    EXPECT_EQ(third.join(), "");
    EXPECT_NE(third.bot->characterNotice().find("played by another bot"), std::string::npos);
    EXPECT_EQ(third.net.sentOf(MsgReady).size(), 1u);

    // The first bot goes: its character is free for the next one.
    first.reset();
    // Destroying the first bot releases Ada's file, so the fourth bot can take it.
    Neighbour fourth(dir);
    EXPECT_EQ(fourth.join(), "Ada");
}

}  // namespace
}  // namespace tolvane::testing
