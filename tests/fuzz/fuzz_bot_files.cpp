// Every file the bot reads, as arbitrary bytes. The first byte picks the
// kind (its value modulo 5): 0 hosts.cfg, 1 emoConfig.xml, 2 a character
// file, 3 delays.xml, 4 chat.xml; the rest is the file. Each is read as the
// bot reads it, from a file, and then used:
//   hosts.cfg: an entry counts as an address exactly when it is one, and
//     never has port 0;
//   emoConfig.xml: every parameter finite, and a character with emotions of
//     every type, appraised events and fifty turns under it stays within the
//     engine's safety bounds;
//   a character: loaded, it is within the bounds; saved into another file,
//     the file is well-formed XML within the bounds; loaded from there and
//     saved again, the file is the same;
//   delays.xml: every pause of every kind at every draw is computed;
//   chat.xml: a line chosen for any emotion fits a signed byte.
// A break aborts, with what broke on standard error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "character_checks.h"
#include "chat.h"
#include "delays.h"
#include "emotion_engine.h"
#include "hosts.h"
#include "scratch_folder.h"

using namespace tolvane;
using namespace tolvane::bot;

namespace {

using fuzzing::scratch;

[[noreturn]] void fail(const std::string& what) { fuzzing::fail("fuzz_bot_files", what); }

void hosts(const std::filesystem::path& file) {
    for (const HostEntry& h : readHostsFile(file)) {
        if (h.numeric != isDottedIpv4(h.address)) fail("an entry counted wrongly as an address: " + h.address);
        if (h.port == 0) fail("port 0 for " + h.address);
    }
}

void emotionConfig(const std::filesystem::path& file) {
    EmotionConfig config;
    loadEmotionConfig(config, file);
    const float parameters[] = {config.thresholdFactor,
                                config.prospectEmotionFactor,
                                config.confirmFactor,
                                config.disappointFactor,
                                config.neuroticDesireInfl,
                                config.agreeablePraiseInfl,
                                config.conscientiousPraiseInfl,
                                config.openOptiInfl,
                                config.neuroticPessiInfl,
                                config.extravertedThresholdInfl,
                                config.extravertedProspectIntensityFacMin,
                                config.extravertedProspectIntensityFacMax,
                                config.extravertedEmotionIntensityFacMin,
                                config.extravertedEmotionIntensityFacMax};
    for (float p : parameters)
        if (!std::isfinite(p)) fail("a parameter that is not finite");
    for (float d : config.decay)
        if (!std::isfinite(d)) fail("a decay that is not finite");

    // The configuration at work: the safety bounds hold whatever it says.
    EmotionEngine engine(config);
    engine.TEST_character().name = "Me";
    engine.TEST_character().personality = {1, -1, 1, -1, 1};
    engine.addGoal("Build", 0.75f);
    for (int turn = 0; turn < 50; ++turn) {
        for (int type = 0; type < kEmotionTypeCount; ++type) {
            AppraisalEvent event{
                "Event " + std::to_string(type % 3), {{"Other", 0}}, {{"Me", 0, 1.0f}, {"Other", 0, -1.0f}}};
            Emotion e;
            e.type = type;
            e.intensity = 1.0f;
            e.targets = {"Other"};
            engine.addEmotion(event, e);
            if (type == Hope || type == Fear) {
                e.reason = event.name;
                e.flag = true;
                engine.addProspect(e);
            }
            if (type % 4 == 0) engine.appraise(event);
        }
        engine.updateEmotions(1.0f);
        if (const auto problem = testing::characterProblem(engine.character())) fail(*problem);
    }
}

void character(const std::filesystem::path& file) {
    EmotionEngine engine;
    if (!engine.loadCharacter(file)) return;
    if (const auto problem = testing::characterProblem(engine.character())) fail("as loaded: " + *problem);
    engine.TEST_character().path = (scratch().path() / "saved.xml").string();
    if (!engine.character().wholeFile) {
        // What lies beside the character would be lost: such a file is never rewritten.
        if (engine.saveCharacter()) fail("a file not read whole was rewritten");
        return;
    }
    if (!engine.saveCharacter()) fail("the character could not be saved");
    const std::string saved = scratch().read("saved.xml");
    if (const auto problem = testing::characterFileProblem(saved)) fail("as saved: " + *problem + "\n" + saved);

    EmotionEngine again;
    if (!again.loadCharacter(scratch().path() / "saved.xml")) fail("the saved file cannot be loaded");
    if (!again.saveCharacter()) fail("the character could not be saved again");
    const std::string resaved = scratch().read("saved.xml");
    if (resaved != saved) fail("saved again, the file changed:\n" + saved + "\n---\n" + resaved);
}

void delays(const std::filesystem::path& file) {
    Delays d;
    d.loadDelays(file);
    volatile std::uint32_t sink = 0;
    for (int k = 0; k < kDelayKinds; ++k)
        for (int n = 0; n <= 1000; n += 100) sink = sink + d.pauseMs(static_cast<DelayKind>(k), n);
}

void chat(const std::filesystem::path& file) {
    ChatTable table;
    table.loadChat(file);
    for (int type = -1; type <= kEmotionTypeCount; ++type)
        for (float intensity : {-1.0f, 0.0f, 0.3f, 1.0f, 8.0f, NAN})
            if (const auto line = table.choose(type, intensity); line && *line > 127)
                fail("a chat line number that does not fit a signed byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || scratch().path().empty()) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0:
            hosts(scratch().write("hosts.cfg", text));
            break;
        case 1:
            emotionConfig(scratch().write("emoConfig.xml", text));
            break;
        case 2:
            character(scratch().write("bots/character.xml", text));
            break;
        case 3:
            delays(scratch().write("delays.xml", text));
            break;
        default:
            chat(scratch().write("chat.xml", text));
            break;
    }
    return 0;
}
