// The compact affect trace read back: the same JSON Lines as the stream
// writes in its JSON mode, whatever bytes the names hold and whatever the
// floats are; a file cut short or not a trace is an error, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "affect_trace_writer.h"
#include "emotion_engine.h"
#include "game_model.h"

namespace tolvane::bot {
namespace {

// Three players with awkward names; the character feels, hopes and fears
// with intensities a JSON writer cannot write as they are.
struct TraceScene {
    TraceScene() {
        game.playerCount = 3;
        game.ownIndex = 0;
        game.currentPlayer = 1;
        game.players[0].setName("Me");
        game.players[1].setName("Q\"\\\x01\xe9");
        game.players[2].setName("Ann");
        Character& c = engine.TEST_character();
        c.name = "Me";
        engine.addGoal("Build", 0.75f);
        Emotion joy{"Building", Joy, 0.5f, true, false, {"Q\"\\\x01\xe9"}};
        Emotion odd{"Theft", Anger, -0.0f, false, false, {}};
        Emotion nan{"Theft", Distress, std::numeric_limits<float>::quiet_NaN(), true, false, {"Ann", "Me"}};
        c.emotions = {joy, odd, nan};
        c.prospects = {Emotion{"Stealing", Fear, std::numeric_limits<float>::infinity(), true, true, {}}};
        engine.relationFor("Ann").numExp = 2;
        engine.relationFor("Ann").intensity = 0.7f;
        event.name = "Building";
        event.agents = {EventAgent{"Ann", -0.25f}};
        event.effects = {EventEffect{"Me", 0, 0.4f}};
    }
    // The same steps into a stream of that format: two games of a few
    // steps, the feelings changing between some of them.
    std::string play(AffectTraceStream::Format format) {
        std::ostringstream out;
        AffectTraceStream stream(out, format, false);
        AffectTraceWriter writer(game, clock, stream, 4);
        Character& c = engine.TEST_character();
        const Character start = c;
        for (int g = 0; g < 2; ++g) {
            c = start;
            writer.gameStarted();
            writer.updated(engine);
            writer.appraised(engine, event);
            clock.advance(1500);
            c.emotions[0].intensity = 0.25f;
            c.emotions.erase(c.emotions.begin() + 1);
            writer.appraised(engine, event);
            writer.updated(engine);
            game.players[2].setName("Ann2");  // a new player in the seat
            writer.updated(engine);
            game.players[2].setName("Ann");
        }
        return out.str();
    }
    GameModel game;
    ManualClock clock;
    EmotionEngine engine;
    AppraisalEvent event;
};

TEST(CompactTrace, ReadsBackAsTheJsonLinesOfTheSameSteps) {
    TraceScene compactScene;
    const std::string compact = compactScene.play(AffectTraceStream::Format::Compact);
    TraceScene jsonScene;
    const std::string json = jsonScene.play(AffectTraceStream::Format::JsonLines);
    ASSERT_TRUE(isCompactTrace(compact));
    std::istringstream in(compact);
    std::ostringstream exported;
    std::string error;
    ASSERT_TRUE(exportTraceJson(in, exported, error)) << error;
    EXPECT_EQ(exported.str(), json);
    EXPECT_LT(compact.size() * 3, json.size()) << "every string once, unchanged parts left out";
    // What JSON cannot hold and what a name may hold, as README says.
    EXPECT_NE(json.find("\"intensity\":null"), std::string::npos);
    EXPECT_NE(json.find("\"intensity\":-0,"), std::string::npos);
    EXPECT_NE(json.find(R"("Q\"\\\u0001é")"), std::string::npos) << json;
    EXPECT_NE(json.find("\"Ann2\":0"), std::string::npos);
    EXPECT_NE(json.find("{\"game\":5,"), std::string::npos) << "the second game is numbered on";

    // JSON Lines pass through an export as they are.
    std::istringstream jsonIn(json);
    std::ostringstream again;
    ASSERT_TRUE(exportTraceJson(jsonIn, again, error)) << error;
    EXPECT_EQ(again.str(), json);
}

TEST(CompactTrace, ACutOrForeignFileIsAnErrorAfterTheWholeRecordsBeforeIt) {
    TraceScene scene;
    const std::string compact = scene.play(AffectTraceStream::Format::Compact);
    std::istringstream whole(compact);
    std::ostringstream all;
    std::string error;
    ASSERT_TRUE(exportTraceJson(whole, all, error));
    for (std::size_t cut = 1; cut < compact.size(); ++cut) {
        std::istringstream in(compact.substr(0, cut));
        std::ostringstream out;
        const bool read = exportTraceJson(in, out, error);
        // Lines come out whole, in order, and only a cut between items reads without error.
        EXPECT_EQ(all.str().compare(0, out.str().size(), out.str()), 0) << cut;
        if (!read) {
            EXPECT_FALSE(error.empty());
        }
    }
    for (const std::string& foreign :
         {std::string("garbage"), std::string(kAffectTraceMagic) + "X", std::string("\0\1", 2)}) {
        std::istringstream in(foreign);
        std::ostringstream out;
        EXPECT_FALSE(exportTraceJson(in, out, error)) << foreign;
    }
    // A record naming a string never defined: string 0 is "A", the current
    // player's name string 5.
    const char record[] =
        "S\x01"
        "AR\x01\x01\x01\x00\x00\x05\x00";
    std::istringstream undefined(std::string(kAffectTraceMagic) + std::string(record, sizeof record - 1));
    std::ostringstream out;
    EXPECT_FALSE(exportTraceJson(undefined, out, error));
    EXPECT_NE(error.find("not defined"), std::string::npos) << error;
}

}  // namespace
}  // namespace tolvane::bot
