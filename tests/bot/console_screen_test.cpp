// The console screen's text.
#include "console_screen.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvane::bot {
namespace {

// The personality line shows three values derived from the traits, not the traits themselves. The
// mood word is "extremely" though each part is only 0.5, so its strength comes from the three
// together. Inactive emotions are left out, while prospects are listed whether active or not. The
// escape byte in a target name is printed as '?', so a name cannot clear the console.
TEST(ConsoleScreen, ShowsNameMoodActiveEmotionsAndEveryProspect) {
    EmotionEngine engine;
    Character& c = engine.TEST_character();
    c.name = "Vera";
    c.personality.extraversion = 0.5f;
    c.personality.agreeableness = 0.5f;
    c.mood = {-0.5f, 0.5f, 0.5f};
    Emotion anger;
    anger.type = Anger;
    anger.intensity = 0.456f;
    anger.reason = "Theft";
    anger.flag = true;
    anger.targets = {"Rex", "Bad\x1b[2Jname"};
    Emotion quiet = anger;
    quiet.flag = false;
    Emotion joy;
    joy.type = Joy;
    joy.intensity = 0.2f;
    joy.reason = "Building";
    joy.flag = true;
    c.emotions = {anger, quiet, joy};
    Emotion hope;
    hope.type = Hope;
    hope.intensity = 0.1f;
    hope.reason = "Stealing";
    hope.prospectActive = true;
    Emotion fear = hope;
    fear.type = Fear;
    fear.prospectActive = false;
    c.prospects = {hope, fear};
    EXPECT_EQ(printScreen(engine),
              "\x1b[H\x1b[2J"
              "Vera\n"
              "Personality: 0.40 / 0.15 / 0.14\n"
              "Mood: -0.50 / 0.50 / 0.50 (extremely hostile)\n"
              "Anger (0.46), reason: Theft\n"
              "Aimed at:\n"
              "\tRex\n"
              "\tBad?[2Jname\n"
              "\n"
              "Joy (0.20), reason: Building\n"
              "Aimed at:\n"
              "\n"
              "Hope (0.10, active), reason: Stealing\n"
              "Fear (0.10, inactive), reason: Stealing\n");
}

TEST(ConsoleScreen, QuietCharacterAndStrengthWords) {
    EmotionEngine engine;
    engine.TEST_character().name = "Sam";
    EXPECT_EQ(printScreen(engine),
              "\x1b[H\x1b[2JSam\nPersonality: 0.00 / 0.00 / 0.00\nMood: 0.00 / 0.00 / 0.00 (slightly anxious)\n");
    const std::pair<float, const char*> words[] = {
        {0.0f, "(slightly "}, {0.0999f, "(slightly "}, {0.1f, "(somewhat "},  {0.3f, "(moderately "},
        {0.5f, "(very "},     {0.6999f, "(very "},     {0.7f, "(extremely "}, {1.73f, "(extremely "},
    };
    for (const auto& [strength, word] : words) EXPECT_EQ(strengthWord(strength), word) << strength;
}

// Each case moves the clock on by a full interval, so only whether the shown text changed decides
// the redraw. Adding 0.001 to 0.32 still prints 0.32, and relations are not printed, so neither
// counts as a change.
TEST(ConsoleScreen, RedrawnOnlyWhenWhatItShowsChanged) {
    EmotionEngine engine;
    Character& c = engine.TEST_character();
    c.name = "Sam";
    c.mood = {0.32f, 0.41f, 0.27f};
    Emotion joy;
    joy.type = Joy;
    joy.intensity = 0.2f;
    joy.reason = "Building";
    joy.flag = true;
    c.emotions = {joy};
    ConsoleScreen screen;
    std::uint32_t now = 1000;
    ASSERT_EQ(screen.redraw(engine, now), printScreen(engine)) << "the first pass draws";
    struct Case {
        const char* name;
        std::function<void(Character&)> change;
        bool redrawn;
    };
    const Case cases[] = {
        {"nothing changed", [](Character&) {}, false},
        {"a relation, which the screen does not show", [](Character& k) { k.relations["Ann"].numExp = 3; }, false},
        {"the mood below the shown decimals", [](Character& k) { k.mood.p += 0.001f; }, false},
        {"the mood", [](Character& k) { k.mood.p = 0.25f; }, true},
        {"an emotion's intensity", [](Character& k) { k.emotions[0].intensity = 0.5f; }, true},
        {"an emotion turned inactive", [](Character& k) { k.emotions[0].flag = false; }, true},
        {"a prospect added", [](Character& k) { k.prospects.push_back(k.emotions[0]); }, true},
        {"the personality", [](Character& k) { k.personality.openness = 0.5f; }, true},
        {"the name", [](Character& k) { k.name = "Vera"; }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.change(c);
        now += kScreenIntervalMs;
        const std::optional<std::string> text = screen.redraw(engine, now);
        EXPECT_EQ(text.has_value(), k.redrawn);
        if (text) {
            EXPECT_EQ(*text, printScreen(engine));
        }
        // A second call one interval later, with nothing changed in between, must return nothing.
        EXPECT_EQ(screen.redraw(engine, now + kScreenIntervalMs), std::nullopt) << "drawn once per change";
    }
}

// The change at one ms before the interval is not drawn but is kept pending. At the interval the
// screen shows the latest mood, 0.75, not the 0.5 it skipped.
TEST(ConsoleScreen, DrawnAtMostOnceAnInterval) {
    EmotionEngine engine;
    Character& c = engine.TEST_character();
    c.name = "Sam";
    ConsoleScreen screen;
    ASSERT_TRUE(screen.redraw(engine, 0));
    c.mood.p = 0.5f;
    EXPECT_EQ(screen.redraw(engine, kScreenIntervalMs - 1), std::nullopt) << "too soon after the last screen";
    c.mood.p = 0.75f;
    const std::optional<std::string> later = screen.redraw(engine, kScreenIntervalMs);
    ASSERT_TRUE(later) << "the change waited, it was not lost";
    EXPECT_NE(later->find("Mood: 0.75"), std::string::npos);
    EXPECT_EQ(screen.redraw(engine, 3 * kScreenIntervalMs), std::nullopt) << "nothing changed since";
}

// However many emotions, prospects and targets a server makes the character
// hold, the screen shows a bounded part of them and says how many more there are.
TEST(ConsoleScreen, ShowsABoundedPartOfWhatTheCharacterFeels) {
    EmotionEngine engine;
    Character& c = engine.TEST_character();
    c.name = std::string(18, '\xE9');  // each byte two once printable
    Emotion e;
    e.type = Gratification;
    e.intensity = 7.99f;
    e.reason = "Conspiration";
    e.flag = true;
    for (int t = 0; t < 12; ++t) e.targets.push_back(std::string(19, static_cast<char>('\xC0' + t)));
    c.emotions.assign(50, e);
    Emotion p = e;
    p.type = Hope;
    c.prospects.assign(30, p);
    const std::string text = printScreen(engine);
    EXPECT_LT(text.size(), 5u * 1024u);
    EXPECT_NE(text.find("and 42 more emotions\n"), std::string::npos);
    EXPECT_NE(text.find("and 22 more prospects\n"), std::string::npos);
    EXPECT_NE(text.find("\tand 4 more\n"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::bot
