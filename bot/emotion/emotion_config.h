// Process-wide parameters of the emotion engine and their reader for
// "emoConfig.xml". Every value the file does not give keeps its default.
#pragma once

#include <array>
#include <filesystem>

#include "emotion_types.h"

namespace tolvane::bot {

struct EmotionConfig {
    float thresholdFactor = 1.0f;
    float prospectEmotionFactor = 0.2f;
    float confirmFactor = 0.1f;
    float disappointFactor = 0.1f;
    float neuroticDesireInfl = 0.3f;
    float agreeablePraiseInfl = 0.35f;
    float conscientiousPraiseInfl = 0.25f;
    float openOptiInfl = 0.35f;
    float neuroticPessiInfl = 0.25f;
    float extravertedThresholdInfl = 0.25f;
    float extravertedProspectIntensityFacMin = 0.5f;
    float extravertedProspectIntensityFacMax = 2.0f;
    float extravertedEmotionIntensityFacMin = 0.5f;
    float extravertedEmotionIntensityFacMax = 2.0f;
    // Decay of each emotion type, by type index.
    std::array<float, kEmotionTypeCount> decay = filledDecays(10.0f);

    static constexpr std::array<float, kEmotionTypeCount> filledDecays(float value) {
        std::array<float, kEmotionTypeCount> d{};
        d.fill(value);
        return d;
    }
};

// Reads the parameters from an XML file ("emoConfig.xml" in the working
// directory by default). Returns false when the file is missing or not
// well-formed; the configuration is then unchanged.
bool loadEmotionConfig(EmotionConfig& config, const std::filesystem::path& path = "emoConfig.xml");

}  // namespace tolvane::bot
