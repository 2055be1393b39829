// The bot fed a server's byte stream in any state: a Bot on a fake
// connection and a manual clock, playing a character whose file lies in a
// scratch folder. After every chunk of bytes and the passes that follow it,
// the character must be within the engine's safety bounds, the game copy's
// counts within the tables, and the character saved to its file well-formed
// XML within the bounds.
//
// Input layout (tests/fuzz/bot_seeds.py writes seeds in it):
//   [0] bits 0-1: the bot's seat (0..2; 3 counts as 1); bit 2: the bot
//       chooses its character from bots/ instead of being given one
//   then chunks, each starting with a byte b: the next b & 63 bytes arrive
//   from the server; then, by b >> 6, one pass, or one, three or eight
//   passes each followed by 2.5 s of clock time (a waiting period).
// The character files are written afresh for every input, so a run does
// not depend on the runs before it. With FUZZ_BOT_REPORT set in the
// environment, each run prints the states the bot was in, so that a seed can
// be shown to reach what it was written for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bot.h"
#include "character_checks.h"
#include "scratch_folder.h"

using namespace tolvane;
using namespace tolvane::bot;

namespace {

using fuzzing::scratch;

[[noreturn]] void fail(const std::string& what) { fuzzing::fail("fuzz_bot_stream", what); }

// The server's end of the connection: bytes in, whole frames out.
class StreamTransport final : public Transport {
public:
    bool connect(const HostEntry&) override { return true; }
    void send(const Message&) override {}
    bool receive(Message& out) override { return reader.next(out); }
    FrameReader reader;
};

std::shared_ptr<const BotFiles> files() {
    static const std::shared_ptr<const BotFiles> shared = [] {
        auto f = std::make_shared<BotFiles>();
        f->chat.loadText(R"(<chat><chatChoice emotion="Joy" intensity="0.5">Ha</chatChoice>
            <chatChoice emotion="Anger" intensity="0.2">Grr</chatChoice></chat>)");
        f->hosts = {{"127.0.0.1", 9000, true}};
        return f;
    }();
    return shared;
}

constexpr const char* kCleo = R"(<character name="Cleo">
    <personality agreeableness="-0.5" conscientiousness="0.2" extraversion="1" neuroticism="1" openness="-1"/>
    <mood p="0.1" a="-0.2" d="0.3"/>
    <relation with="Ann" numExp="3" intensity="0.4" totalIntensity="1.2" p="-0.6" a="0.6" d="0.3"/>
</character>
)";
constexpr const char* kDora = R"(<character name="Dora"><personality extraversion="-1" neuroticism="-1"/></character>
)";

const char* const kStateNames[] = {"lobby",        "play",           "own auction", "others' auction",
                                   "bail offered", "bail to jailed", "conspiracy",  "result"};

void check(Bot& bot, const char* when) {
    if (const auto problem = testing::characterProblem(bot.emotionEngine().character()))
        fail(std::string(when) + ": " + *problem);
    if (bot.gameModel().count() > kMaxPlayers || bot.gameModel().ownIndex >= kMaxPlayers)
        fail(std::string(when) + ": seats");
    if (!bot.characterChosen()) return;
    if (!bot.emotionEngine().saveCharacter()) fail(std::string(when) + ": the character could not be saved");
    const std::string saved = scratch().read(bot.emotionEngine().character().path);  // an absolute path
    if (const auto problem = testing::characterFileProblem(saved))
        fail(std::string(when) + ": as saved: " + *problem + "\n" + saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || scratch().path().empty()) return 0;
    const std::filesystem::path cleo = scratch().write("bots/cleo.xml", kCleo);
    scratch().write("bots/dora.xml", kDora);

    StreamTransport transport;
    ManualClock clock;
    NullLog log;
    BotSetup setup;
    setup.folder = scratch().path();
    setup.log = &log;
    setup.files = files();
    if ((data[0] & 4) == 0) {
        EmotionEngine reader;
        if (!reader.loadCharacter(cleo)) fail("the seed character does not load");
        setup.character = reader.character();
    }
    const int seat = (data[0] & 3) == 3 ? 1 : data[0] & 3;
    Bot bot(transport, clock, setup);
    bot.tick();  // start-up: connected, in the lobby
    bot.TEST_gameModel().ownIndex = static_cast<std::uint8_t>(seat);

    State* const states[] = {&bot.stateLobby, &bot.statePlay,      &bot.stateAuctionWait,   &bot.stateAuctionOffer,
                             &bot.stateBail,  &bot.stateBailOffer, &bot.stateConspireOffer, &bot.stateResult};
    unsigned reached = 0;
    std::size_t i = 1;
    while (i < size) {
        const std::uint8_t b = data[i++];
        const std::size_t n = std::min<std::size_t>(b & 63, size - i);
        transport.reader.append(data + i, n);
        i += n;
        static constexpr int kPasses[] = {1, 1, 3, 8};
        for (int pass = 0; pass < kPasses[b >> 6]; ++pass) {
            bot.tick();
            if ((b >> 6) != 0) clock.advance(kWaitPeriodMs);
            for (unsigned s = 0; s < std::size(states); ++s)
                if (bot.isCurrentState(*states[s])) reached |= 1u << s;
        }
        check(bot, "after a chunk");
    }
    bot.exitHandler();
    check(bot, "on leaving");

    if (std::getenv("FUZZ_BOT_REPORT") != nullptr) {
        std::string line;
        for (unsigned s = 0; s < std::size(states); ++s)
            if (reached & (1u << s)) line += std::string(line.empty() ? "" : ", ") + kStateNames[s];
        std::printf("reached: %s\n", line.c_str());
    }
    return 0;
}
