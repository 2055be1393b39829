// The sample files we ship: emoConfig.xml states the defaults, and every
// character in data/bots loads, can be named on the server and is distinct.
#include <gtest/gtest.h>

#include <set>

#include "emotion_engine.h"

namespace tolvane::bot {
namespace {

namespace fs = std::filesystem;
// Path of the shipped data directory, which the build supplies through the TOLVANE_SHIPPED_DATA
// macro.
const fs::path kData = TOLVANE_SHIPPED_DATA;

TEST(ShippedData, EmotionConfigWritesOutTheDefaults) {
    EmotionConfig read;
    // Each field starts at -1, so any field that emoConfig.xml fails to set keeps -1 and fails its
    // comparison with the defaults.
    read.decay.fill(-1.0f);
    read.thresholdFactor = read.prospectEmotionFactor = read.confirmFactor = read.disappointFactor = -1.0f;
    read.neuroticDesireInfl = read.agreeablePraiseInfl = read.conscientiousPraiseInfl = -1.0f;
    read.openOptiInfl = read.neuroticPessiInfl = read.extravertedThresholdInfl = -1.0f;
    read.extravertedProspectIntensityFacMin = read.extravertedProspectIntensityFacMax = -1.0f;
    read.extravertedEmotionIntensityFacMin = read.extravertedEmotionIntensityFacMax = -1.0f;
    ASSERT_TRUE(loadEmotionConfig(read, kData / "emoConfig.xml"));
    // A default-built EmotionConfig holds the built-in values. The checks are exact, so each value
    // in the file must parse to the very same float.
    const EmotionConfig defaults;
    EXPECT_EQ(read.decay, defaults.decay);
    EXPECT_EQ(read.thresholdFactor, defaults.thresholdFactor);
    EXPECT_EQ(read.prospectEmotionFactor, defaults.prospectEmotionFactor);
    EXPECT_EQ(read.confirmFactor, defaults.confirmFactor);
    EXPECT_EQ(read.disappointFactor, defaults.disappointFactor);
    EXPECT_EQ(read.neuroticDesireInfl, defaults.neuroticDesireInfl);
    EXPECT_EQ(read.agreeablePraiseInfl, defaults.agreeablePraiseInfl);
    EXPECT_EQ(read.conscientiousPraiseInfl, defaults.conscientiousPraiseInfl);
    EXPECT_EQ(read.openOptiInfl, defaults.openOptiInfl);
    EXPECT_EQ(read.neuroticPessiInfl, defaults.neuroticPessiInfl);
    EXPECT_EQ(read.extravertedThresholdInfl, defaults.extravertedThresholdInfl);
    EXPECT_EQ(read.extravertedProspectIntensityFacMin, defaults.extravertedProspectIntensityFacMin);
    EXPECT_EQ(read.extravertedProspectIntensityFacMax, defaults.extravertedProspectIntensityFacMax);
    EXPECT_EQ(read.extravertedEmotionIntensityFacMin, defaults.extravertedEmotionIntensityFacMin);
    EXPECT_EQ(read.extravertedEmotionIntensityFacMax, defaults.extravertedEmotionIntensityFacMax);
}

TEST(ShippedData, CharactersAreUsableAndDistinct) {
    std::set<std::string> names;
    std::vector<Personality> personalities;
    // Only .xml entries count. Each one loads into an engine of its own, so no state carries over
    // from one character to the next.
    for (const auto& entry : fs::directory_iterator(kData / "bots")) {
        if (entry.path().extension() != ".xml") continue;
        EmotionEngine engine;
        ASSERT_TRUE(engine.loadCharacter(entry.path())) << entry.path();
        const Character& c = engine.character();
        // A name must stay under 19 bytes.
        EXPECT_LT(c.name.size(), 19u) << c.name;
        // insert returns false as its second value for a name already in the set.
        EXPECT_TRUE(names.insert(c.name).second) << "two characters named " << c.name;
        // A new character starts in the mood its personality rests in.
        const PadPoint base = baseMood(c.personality);
        EXPECT_NEAR(c.mood.p, base.p, 1e-5) << c.name;
        EXPECT_NEAR(c.mood.a, base.a, 1e-5) << c.name;
        EXPECT_NEAR(c.mood.d, base.d, 1e-5) << c.name;
        // Each personality is compared with every earlier one, so all of them must differ
        // pairwise.
        for (const Personality& other : personalities) EXPECT_NE(c.personality, other) << c.name;
        personalities.push_back(c.personality);
    }
    EXPECT_GE(names.size(), 7u);

    EmotionEngine chooser;
    // std::set orders names byte-wise, so *names.begin() is the first name in that order; the
    // index must list one entry for each character that loaded.
    EXPECT_EQ(chooser.chooseCharacter({}, -1, kData / "bots"), *names.begin());
    EXPECT_EQ(chooser.characterIndex().size(), names.size());
}

}  // namespace
}  // namespace tolvane::bot
