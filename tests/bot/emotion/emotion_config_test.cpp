// Reading "emoConfig.xml": good values are taken, anything else keeps its default.
#include "emotion_config.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tolvane::bot {
namespace {

// Config fixtures such as tuned.xml, malformed.xml and empty_root.xml sit in the config subfolder
// of the fixture folder.
const std::filesystem::path kFixtures = std::filesystem::path(TOLVANE_EMOTION_FIXTURES) / "config";

// A config built without a file holds the values the engine uses; every decay entry starts at 10.
TEST(EmotionConfig, DefaultsMatchTheEngine) {
    const EmotionConfig c;
    EXPECT_EQ(c.thresholdFactor, 1.0f);
    EXPECT_EQ(c.prospectEmotionFactor, 0.2f);
    EXPECT_EQ(c.extravertedEmotionIntensityFacMax, 2.0f);
    for (float d : c.decay) EXPECT_EQ(d, 10.0f);
}

TEST(EmotionConfig, ReadsValidValuesAndKeepsDefaultsForBadOnes) {
    EmotionConfig c;
    ASSERT_TRUE(loadEmotionConfig(c, kFixtures / "tuned.xml"));
    EXPECT_EQ(c.thresholdFactor, 1.5f);  // the second "threshold" is ignored
    EXPECT_EQ(c.prospectEmotionFactor, 0.3f);
    EXPECT_EQ(c.confirmFactor, 0.1f);
    EXPECT_EQ(c.disappointFactor, 0.05f);
    EXPECT_EQ(c.neuroticDesireInfl, 0.4f);
    EXPECT_EQ(c.agreeablePraiseInfl, 0.35f);
    EXPECT_EQ(c.conscientiousPraiseInfl, 0.25f);
    EXPECT_EQ(c.openOptiInfl, 0.35f);
    EXPECT_EQ(c.neuroticPessiInfl, 0.25f);
    EXPECT_EQ(c.extravertedThresholdInfl, -0.1f);
    EXPECT_EQ(c.extravertedProspectIntensityFacMin, 0.25f);
    EXPECT_EQ(c.extravertedProspectIntensityFacMax, 3.0f);
    EXPECT_EQ(c.extravertedEmotionIntensityFacMin, 0.5f);

    // Starts from an array with every decay at 10, then sets the three entries the tuned file
    // changes.
    std::array<float, kEmotionTypeCount> expected = EmotionConfig::filledDecays(10.0f);
    expected[FearsConfirmed] = 4.0f;
    expected[HappyFor] = 2.5f;
    expected[Shame] = 0.0f;        // a later element for the same name wins
    EXPECT_EQ(c.decay, expected);  // "joy", "Joy " and "Pride"'s "seven" change nothing
}

TEST(EmotionConfig, UnreadableFilesLeaveEveryDefault) {
    // Malformed and missing files return false. A file whose root is empty returns true but sets
    // nothing.
    for (const char* file : {"malformed.xml", "empty_root.xml", "missing.xml"}) {
        EmotionConfig c;
        // A value set before loading is not reset to its default by a load that fails or finds
        // nothing.
        c.decay[Joy] = 7.0f;  // whatever was set stays
        const bool read = loadEmotionConfig(c, kFixtures / file);
        EXPECT_EQ(read, std::string(file) == "empty_root.xml") << file;
        EmotionConfig expected;
        expected.decay[Joy] = 7.0f;
        EXPECT_EQ(c.decay, expected.decay) << file;
        EXPECT_EQ(c.thresholdFactor, 1.0f) << file;
    }
}

TEST(EmotionConfig, ReadsTheWorkingDirectoryByDefault) {
    testing::TempDir dir;
    dir.write("emoConfig.xml", "<cfg><threshold factor=\"0.5\"/></cfg>");
    const auto previous = std::filesystem::current_path();
    // The working directory is changed only for the call and put back before the checks, so later
    // tests see the original directory.
    std::filesystem::current_path(dir.path());
    EmotionConfig c;
    const bool read = loadEmotionConfig(c);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(read);
    EXPECT_EQ(c.thresholdFactor, 0.5f);
}

}  // namespace
}  // namespace tolvane::bot
