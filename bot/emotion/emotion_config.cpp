// Reading "emoConfig.xml": engine parameters and the decay of each emotion type.
#include "emotion_config.h"

#include <tinyxml2.h>

#include <string>

#include "xml_values.h"

namespace tolvane::bot {

bool loadEmotionConfig(EmotionConfig& config, const std::filesystem::path& path) {
    tinyxml2::XMLDocument doc;
    // A file that cannot be loaded or parsed returns false before any field of config is touched.
    if (doc.LoadFile(path.string().c_str()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.RootElement();
    // The root element's name is not checked, so any top-level element is read as the
    // configuration.
    if (root == nullptr) return false;

    const tinyxml2::XMLElement* threshold = root->FirstChildElement("threshold");
    readFloat(threshold, "factor", config.thresholdFactor);

    // Each section is looked up separately. The fields are read in place into the config the
    // caller passed.
    const tinyxml2::XMLElement* prospect = root->FirstChildElement("prospect");
    readFloat(prospect, "emotionFactor", config.prospectEmotionFactor);
    readFloat(prospect, "confirmFactor", config.confirmFactor);
    readFloat(prospect, "disappointFactor", config.disappointFactor);

    const tinyxml2::XMLElement* personality = root->FirstChildElement("personality");
    readFloat(personality, "neuroticDesireInfl", config.neuroticDesireInfl);
    readFloat(personality, "agreeablePraiseInfl", config.agreeablePraiseInfl);
    readFloat(personality, "conscientiousPraiseInfl", config.conscientiousPraiseInfl);
    readFloat(personality, "openOptiInfl", config.openOptiInfl);
    readFloat(personality, "neuroticPessiInfl", config.neuroticPessiInfl);
    readFloat(personality, "extravertedThresholdInfl", config.extravertedThresholdInfl);
    readFloat(personality, "extravertedProspectIntensityFacMin", config.extravertedProspectIntensityFacMin);
    readFloat(personality, "extravertedProspectIntensityFacMax", config.extravertedProspectIntensityFacMax);
    readFloat(personality, "extravertedEmotionIntensityFacMin", config.extravertedEmotionIntensityFacMin);
    readFloat(personality, "extravertedEmotionIntensityFacMax", config.extravertedEmotionIntensityFacMax);

    // Only emotion elements that carry a name are read. A name that emotionTypeFromName does not
    // know is skipped. Two elements naming one type are both read into the same slot, the later
    // one last.
    for (const tinyxml2::XMLElement* e = root->FirstChildElement("emotion"); e != nullptr;
         e = e->NextSiblingElement("emotion")) {
        const char* name = e->Attribute("name");
        if (name == nullptr) continue;
        if (const auto type = emotionTypeFromName(name)) {
            readFloat(e, "decay", config.decay[static_cast<std::size_t>(*type)]);
        }
    }
    // This returns true whenever the document parsed and has a root, even if none of its sections
    // are present.
    return true;
}

}  // namespace tolvane::bot
