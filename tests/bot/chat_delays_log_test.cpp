// Chat lines chosen by emotion, pauses from delays.xml, and the log file.
#include <gtest/gtest.h>

#include <fstream>

#include "bot_fixture.h"

namespace tolvane::testing {

using namespace tolvane::bot;
namespace {

constexpr const char* kAngerLines = R"(<chat>
    <chatChoice emotion="Anger" intensity="0.25">calm down</chatChoice>
    <chatChoice emotion="Joy" intensity="0.5">yay</chatChoice>
    <chatChoice emotion="Anger" intensity="0.75">grr</chatChoice>
    <chatChoice emotion="anger" intensity="0.5">never sent</chatChoice>
    <ignored/>
    <chatChoice emotion="Pride">same intensity as the line before</chatChoice>
</chat>)";

// Anger has lines at 0.25 (#0) and 0.75 (#2). 0.5 is 0.25 from both, so the lower one, #0, wins.
// 0.51 is nearer 0.75, so #2. Values past either end take the end line. Shame has no line, so
// nothing is chosen.
TEST(Chat, NearestIntensityWinsTiesGoToTheLowerOne) {
    ChatTable chat;
    ASSERT_TRUE(chat.loadText(kAngerLines));
    struct Case {
        int type;
        float intensity;
        std::optional<std::uint8_t> line;
    };
    const Case cases[] = {
        {Anger, 0.5f, 0}, {Anger, 0.51f, 2},           {Anger, 0.0f, 0}, {Anger, 2.0f, 2},
        {Joy, 0.9f, 1},   {Shame, 0.5f, std::nullopt}, {Pride, 0.1f, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chat.choose(c.type, c.intensity), c.line) << emotionTypeName(c.type) << " " << c.intensity;
    EXPECT_EQ(chat.linesFor(kNoEmotion).size(), 1u) << "the misspelt name lands in the catch-all";
    EXPECT_EQ(chat.linesFor(Pride).begin()->first, 0.5f);
}

TEST(Chat, CopiesShareTheirLinesUntilOneLoadsMore) {
    ChatTable first;
    ASSERT_TRUE(first.loadText(kAngerLines));
    // The copy is made before the second load; the checks below show that loading into `second`
    // leaves `first` unchanged.
    ChatTable second = first;
    ASSERT_TRUE(second.loadText(R"(<chat><chatChoice emotion="Shame" intensity="0.5">oops</chatChoice></chat>)"));
    // The Shame line is #0 in its own text, so the returned number is the same as Anger's "calm
    // down". A number only tells which line within its emotion's own file.
    EXPECT_EQ(second.choose(Shame, 0.5f), 0) << "numbered by its place in its own file";
    EXPECT_EQ(second.choose(Anger, 0.51f), 2) << "a second load adds to the lines already there";
    EXPECT_EQ(first.choose(Shame, 0.5f), std::nullopt) << "the table it was copied from keeps its lines";
    EXPECT_EQ(first.linesFor(Shame).size(), 0u);
    // An unterminated element makes the load fail, and the Shame line loaded before must still be
    // chosen afterwards.
    EXPECT_FALSE(second.loadText("<chat><chatChoice"));
    EXPECT_EQ(second.choose(Shame, 0.5f), 0) << "a broken file leaves the table as it was";
    EXPECT_EQ(ChatTable().linesFor(Joy).size(), 0u);
}

TEST(Chat, BrokenFileMeansNoChatAndLineNumbersAboveASignedByteAreNeverSent) {
    ChatTable broken;
    EXPECT_FALSE(broken.loadText("<chat><chatChoice emotion=\"Joy\""));
    EXPECT_EQ(broken.choose(Joy, 0.5f), std::nullopt);
    EXPECT_FALSE(broken.loadChat("/nonexistent/chat.xml"));

    // Builds 130 lines: Joy #0..#128 at intensities 0.000..0.128, then one Hope line as #129.
    std::string xml = "<chat>";
    for (int i = 0; i < 130; ++i)
        xml += "<chatChoice emotion=\"" + std::string(i < 129 ? "Joy" : "Hope") + "\" intensity=\"" +
               std::to_string(i / 1000.0) + "\">x</chatChoice>";
    xml += "</chat>";
    ChatTable many;
    ASSERT_TRUE(many.loadText(xml.c_str()));
    // 0.127 lands exactly on line #127, the highest that fits a signed byte, so it is chosen.
    EXPECT_EQ(many.choose(Joy, 0.127f), 127);
    // The nearest line is #128, whose number is too big to send. The result is no line, not the
    // next-nearest #127.
    EXPECT_EQ(many.choose(Joy, 0.128f), std::nullopt);
    EXPECT_EQ(many.choose(Hope, 0.5f), std::nullopt);
}

// Through the bot: only the Anger line is sent, as a one-byte MsgChat payload holding the line
// number 2. Shame has no line, so it adds no frame.
TEST(Chat, AnEmotionThatBecomesActiveSendsItsLine) {
    BotFixture f({{"chat.xml", kAngerLines}});
    Emotion anger;
    anger.type = Anger;
    anger.intensity = 0.51f;
    f.bot->chatCallback(anger);
    Emotion shame;
    shame.type = Shame;
    shame.intensity = 0.5f;
    f.bot->chatCallback(shame);
    ASSERT_EQ(f.net.sent.size(), 1u);
    EXPECT_EQ(f.net.sent[0].type(), MsgChat);
    EXPECT_EQ(f.net.sent[0].length(), 1);
    EXPECT_EQ(f.net.sent[0].at(0), 2);
}

// The root element's name is not checked. A later element of the same kind sets only the
// attributes it has, so Build keeps delay 100 and takes variance 50. An unreadable delay leaves 0
// while the variance beside it still counts.
TEST(Delays, FileOverridesPerKind) {
    Delays d;
    ASSERT_TRUE(d.loadText(R"(<anything>
        <decision delay="1000" variance="0"/>
        <build delay="100" variance="1000"/>
        <build variance="50"/>
        <steal delay="abc" variance="7"/>
        <Peek delay="999"/>
    </anything>)"));
    EXPECT_EQ(d[DelayKind::Decision].delay, 1000);
    EXPECT_EQ(d[DelayKind::Build].delay, 100);
    EXPECT_EQ(d[DelayKind::Build].variance, 50);
    EXPECT_EQ(d[DelayKind::Steal].delay, 0);
    EXPECT_EQ(d[DelayKind::Steal].variance, 7);
    EXPECT_EQ(d[DelayKind::Peek].delay, 0) << "names are case-sensitive";
    // A table whose load failed gives a zero pause whatever the draw.
    Delays none;
    EXPECT_FALSE(none.loadDelays("/nonexistent/delays.xml"));
    EXPECT_FALSE(none.loadText("<delays><decision delay=\"5\">"));
    EXPECT_EQ(none.pauseMs(DelayKind::Decision, 1000), 0u);
}

// The second argument is the draw. With variance 0 it has no effect, so each draw gives 1000. With
// variance 1000, draws 0, 1 and 1000 give 100, 101 and 1100. Trade's -500 plus at most 100 is
// still negative and comes out as 0.
TEST(Delays, PausesStayWithinDelayAndDelayPlusVariance) {
    const char* const text = R"(<d><decision delay="1000" variance="0"/><build delay="100" variance="1000"/>
                  <trade delay="-500" variance="100"/></d>)";
    Delays d;
    d.loadText(text);
    for (int n : {0, 1, 500, 999, 1000}) EXPECT_EQ(d.pauseMs(DelayKind::Decision, n), 1000u);
    EXPECT_EQ(d.pauseMs(DelayKind::Build, 0), 100u);
    EXPECT_EQ(d.pauseMs(DelayKind::Build, 1), 101u);
    EXPECT_EQ(d.pauseMs(DelayKind::Build, 1000), 1100u);
    EXPECT_EQ(d.pauseMs(DelayKind::Trade, 1000), 0u) << "a negative pause is no pause";

    // The bot's own draws on the manual clock.
    BotFixture f({{"delays.xml", text}});
    // Each pause moves the manual clock on by the drawn amount, so the clock's difference is the
    // pause. Across 200 draws from the fixture's seed, at least one must differ from the bare
    // delay of 100.
    std::uint32_t before = f.clock.nowMs();
    bool varied = false;
    for (int i = 0; i < 200; ++i) {
        f.bot->pause(DelayKind::Build);
        const std::uint32_t took = f.clock.nowMs() - before;
        EXPECT_GE(took, 100u);
        EXPECT_LE(took, 1100u);
        varied = varied || took != 100u;
        before = f.clock.nowMs();
    }
    EXPECT_TRUE(varied);
}

// log0 and log1 already exist, so the first free number is 2. The test then checks that neither
// old file was opened for writing.
TEST(DecisionLogFile, FirstFreeNumberAndExistingLogsUntouched) {
    TempDir dir;
    dir.write("log0.txt", "old zero");
    dir.write("log1.txt", "old one");
    auto log = openFirstFreeLog(dir.path());
    ASSERT_TRUE(log);
    EXPECT_EQ(log->path().filename(), "log2.txt");
    log->printf("Build %s: %f", "Guild", 0.5);
    log->printf(" -> %f\n", 0.75);
    // Unbuffered: the text is on disk before the file is closed.
    EXPECT_EQ(dir.read("log2.txt"), "Build Guild: 0.500000 -> 0.750000\n");
    EXPECT_EQ(dir.read("log0.txt"), "old zero");
    EXPECT_EQ(dir.read("log1.txt"), "old one");
    EXPECT_EQ(logFileName(99), "log99.txt");
    EXPECT_EQ(logFileName(100), "log100.tx");
}

// Each case uses a log that only records what reaches write(). printf must format and pass the
// text on only when enabled() is true, so the disabled case records an empty string.
TEST(DecisionLog, OnlyALogThatKeepsTextIsWrittenTo) {
    struct Case {
        const char* name;
        bool enabled;
        std::string text;
    };
    const Case cases[] = {
        {"kept", true, "Steal (Ann, Clay): 0.250000"},
        {"thrown away", false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Records what it is given, and says whether it keeps it.
        struct Recording final : DecisionLog {
            void write(std::string_view text) override { written += text; }
            bool enabled() const override { return keeps; }
            bool keeps = true;
            std::string written;
        } log;
        log.keeps = k.enabled;
        log.printf("Steal (%s, %s): %f", "Ann", "Clay", 0.25);
        EXPECT_EQ(log.written, k.text);
    }
    EXPECT_FALSE(NullLog().enabled());
    EXPECT_TRUE(StringLog().enabled());
}

TEST(DecisionLogFile, GivesUpWhenNoFileCanBeCreated) {
    TempDir dir;
    // A folder that does not exist lets no file be made, so the result is null, not an exception.
    EXPECT_EQ(openFirstFreeLog(dir.path() / "missing-folder"), nullptr);
    for (int n = 0; n < 3; ++n) dir.write(logFileName(n), "");
    // With log0..log2 present and a limit of 3 tries, every candidate is taken, and the search
    // stops instead of going on to log3.
    EXPECT_EQ(openFirstFreeLog(dir.path(), 3), nullptr) << "the search is bounded";
}

// The decision log takes at most kLogBytesPerWindow in a window; what comes
// after is counted, never written in part, and summed up when the window is
// over. 100 lines of 200 bytes: 81 fit in 16 KiB (16,200 bytes), and a line
// written in two pieces has its first half of the 82nd written too; with the
// line held once the window is nearly over, 20 are held.
TEST(DecisionLog, WritesAtMostItsBudgetAWindow) {
    // 81 whole lines make 16,200 bytes. An 82nd would make 16,400, over 16,384. In pieces, the
    // 82nd line's first 100 bytes still fit (16,300). Its rest is held, so the summary opens with
    // a newline that ends the cut line.
    struct Case {
        const char* what;
        std::vector<std::string> pieces;  // of one line
        std::size_t written;              // bytes in the window
        std::string summary;
    };
    const Case cases[] = {
        {"whole lines", {std::string(199, 'x') + "\n"}, 16'200, "20 more lines in the last 10 s, not written\n"},
        {"lines in two pieces, the last cut",
         {std::string(100, 'x'), std::string(99, 'y') + "\n"},
         16'300,
         "\n20 more lines in the last 10 s, not written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock(5000);
        StringLog sink;
        BudgetedLog log(sink, clock);
        for (int line = 0; line < 100; ++line)
            for (const std::string& piece : c.pieces) log.write(piece);
        EXPECT_EQ(sink.text().size(), c.written);
        // The clock started at 5000, so one ms short of a full window later the window is still
        // open and "held too" is counted, not written. One more ms closes it, and the next write
        // puts the summary before its own text.
        clock.advance(kLogWindowMs - 1);
        log.write("held too\n");
        EXPECT_EQ(sink.text().size(), c.written) << "the window is not over";
        clock.advance(1);
        log.write("Building\n");
        ASSERT_GT(sink.text().size(), c.written);
        EXPECT_EQ(sink.text().substr(c.written), c.summary + "Building\n");
    }
}

TEST(DecisionLog, ASummaryIsWrittenWhenTheLogIsClosed) {
    ManualClock clock;
    StringLog sink;
    BudgetedLog log(sink, clock);
    log.summarise();
    EXPECT_EQ(sink.text(), "") << "nothing held, nothing to say";
    // kLogBytesPerWindow+1 one-byte lines: exactly the budget is written and the last one is held,
    // so summarise() has one line to report.
    for (std::size_t n = 0; n <= kLogBytesPerWindow; ++n) log.write("\n");
    clock.advance(2000);
    log.summarise();
    EXPECT_EQ(sink.text(), std::string(kLogBytesPerWindow, '\n') + "1 more lines in the last 10 s, not written\n");
}

// A bot of the folder `dir` that knows one server, 127.0.0.1:9000.
BotSetup setupIn(const TempDir& dir) {
    // Hands the bot its host list in memory, so this folder needs no hosts.cfg. The entry is
    // marked numeric, which FakeTransport requires before it accepts a connection.
    auto files = std::make_shared<BotFiles>();
    files->hosts = {HostEntry{"127.0.0.1", 9000, true}};
    BotSetup setup;
    setup.folder = dir.path();
    setup.files = files;
    return setup;
}

// The bot's own "log%d.txt" is made once it reaches a server: a bot that
// never does leaves no file behind.
TEST(DecisionLogFile, MadeOnlyOnceTheBotIsConnected) {
    struct Case {
        const char* what;
        std::uint16_t answering;
        bool made;
    };
    const Case cases[] = {
        {"a server answers", 9000, true},
        {"nobody answers", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FakeTransport net;
        net.acceptingPort = c.answering;
        ManualClock clock;
        BotSetup setup = setupIn(dir);
        setup.saveCharacter = false;
        Bot bot(net, clock, setup);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "log0.txt")) << "nothing before the first pass";
        // One tick makes the connection attempt. exitHandler then ends the bot, and any log file
        // made by then is on disk to check.
        bot.tick();
        bot.exitHandler();
        EXPECT_EQ(std::filesystem::exists(dir.path() / "log0.txt"), c.made);
    }
}

// A save that fails says why, in the same words after every game (the
// program writes a notice once each time it changes), until one succeeds.
TEST(SaveNotice, SaidOnceUntilASaveSucceeds) {
    TempDir dir;
    FakeTransport net;
    ManualClock clock;
    BotSetup setup = setupIn(dir);
    setup.character.emplace();
    setup.character->name = "Greta";
    // The path points into bots/, which does not exist yet, so the first saves must fail to open
    // the file.
    setup.character->path = (dir.path() / "bots" / "Greta.xml").string();  // no bots/ folder yet
    Bot bot(net, clock, setup);
    bot.tick();
    // After the first tick has connected, these two frames give the bot its index and a one-player
    // list. The second tick then chooses a character, which saving needs.
    net.incoming.push_back(makeMessage(MsgYourIndex, {0}));
    net.incoming.push_back(playerInfo(1, 0, player("Player 1")));
    bot.tick();
    ASSERT_TRUE(bot.characterChosen());
    EXPECT_EQ(bot.saveNotice(), "") << "nothing saved yet";
    bot.saveCharacter();
    const std::string notice = bot.saveNotice();
    // The notice joins the path with the system's error text for the missing folder.
    EXPECT_EQ(notice, "cannot save the character to " + setup.character->path + ": No such file or directory");
    bot.saveCharacter();
    EXPECT_EQ(bot.saveNotice(), notice) << "the same words: told once";
    // Once the folder exists the same call succeeds, the file appears, and the notice is cleared.
    std::filesystem::create_directory(dir.path() / "bots");
    bot.saveCharacter();
    EXPECT_EQ(bot.saveNotice(), "");
    EXPECT_TRUE(std::filesystem::exists(setup.character->path));
}

}  // namespace
}  // namespace tolvane::testing
