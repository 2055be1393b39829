// The console screen's text.
#include "console_screen.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvane::bot {
namespace {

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
    ASSERT_EQ(screen.redraw(engine), printScreen(engine)) << "the first pass draws";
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
        const std::optional<std::string> text = screen.redraw(engine);
        EXPECT_EQ(text.has_value(), k.redrawn);
        if (text) {
            EXPECT_EQ(*text, printScreen(engine));
        }
        EXPECT_EQ(screen.redraw(engine), std::nullopt) << "drawn once per change";
    }
}

}  // namespace
}  // namespace tolvane::bot
