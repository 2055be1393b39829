// The bot agent: one player program's whole logic, driven one pass at a time
// by its owner. It reaches the outside world only through a Transport (the
// connection), a Clock (time and sleeping) and the files of its folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "bot_states.h"
#include "chat.h"
#include "clock.h"
#include "decision_log.h"
#include "delays.h"
#include "emotion_engine.h"
#include "game_model.h"
#include "random.h"
#include "ratings.h"
#include "transport.h"

namespace tolvane::bot {

inline constexpr std::uint32_t kWaitPeriodMs = 2500;
inline constexpr int kAuctionWaitRounds = 5;
inline constexpr int kBailWaitRounds = 5;
inline constexpr int kRoundsAfterBid = 2;

struct BotSetup {
    // Where hosts.cfg, delays.xml, chat.xml, emoConfig.xml, bots/ and the log live.
    std::filesystem::path folder = ".";
    // Seed of the generator behind the human-like pauses.
    std::uint32_t delaySeed = 0;
    // When set, decisions are written here instead of a new "log%d.txt".
    DecisionLog* log = nullptr;
    // When false, the character file is only read, never rewritten (games
    // played in memory leave the folder as they found it).
    bool saveCharacter = true;
};

class Bot {
public:
    Bot(Transport& transport, Clock& clock, BotSetup setup = {});
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // The first pass runs the start-up sequence; call it once per main-loop pass.
    void tick();
    // True once a character has been chosen (the console screen shows it).
    bool characterChosen() const { return engine.character.loaded(); }
    // Tells the server the bot quits, saves the character, closes the log.
    void exitHandler();
    // Rewrites the character file, unless the setup keeps the folder untouched.
    void saveCharacter();
    // Milliseconds until the next tick has timed work to do (the end of a
    // waiting period; 0 when it would act at once), or nothing when only
    // arriving frames can move the bot on. A driver on a manual clock uses it
    // to skip time in which nothing would happen.
    std::optional<std::uint32_t> msUntilDue() const;

    // State stack.
    void pushState(State& state);
    void popState();
    void changeState(State& state);
    bool isCurrentState(const State& state) const { return !stack_.empty() && stack_.back() == &state; }
    State* currentState() const { return stack_.empty() ? nullptr : stack_.back(); }

    void sendMessage(std::uint8_t type, std::initializer_list<std::uint8_t> payload = {});
    void sendMessage(std::uint8_t type, std::span<const std::uint8_t> payload);
    void sendAmounts(std::uint8_t type, const Amounts& a);
    void sendIndexAndAmounts(std::uint8_t type, std::uint8_t index, const Amounts& a);

    // Message handlers of the pump.
    void handleCommonMessage(const Message& m);
    void handlePlayMessage(const Message& m);
    // The next whole frame that has arrived, if any; a frame whose bytes are
    // still on the way waits for a later pass.
    bool receiveMessage(Message& out) { return transport_.receive(out); }
    // The message pump: every frame that has arrived goes to `handler`, also
    // when the handler changes the state in the middle of the batch.
    template <typename Handler>
    void pump(Handler handler) {
        Message m;
        while (receiveMessage(m)) handler(m);
    }

    // Sleeps a freshly drawn pause of that kind.
    void pause(DelayKind kind);
    // Sends the chat line that fits an emotion that just became active.
    void chatCallback(const Emotion& emotion);

    // Turn decisions.
    void decisionStep();
    bool carryOut(int code);
    void startBailDeal(int p);
    // L(p): how much the character likes player p.
    float likingOfPlayer(int p);
    GameView view() const;
    Amounts spare() const { return spareFor(model, ratings.chosenBuilding); }

    void startUp();
    void connect();

    Clock& clock() { return clock_; }
    DecisionLog& log() { return *log_; }
    const BotSetup& setup() const { return setup_; }

    GameModel model;
    Ratings ratings;
    EmotionEngine engine;
    Delays delays;
    ChatTable chat;
    int buildGoal = -1;
    int winGoal = -1;

    _StateInit stateInit{*this};
    _StateConnect stateConnect{*this};
    _StateLobby stateLobby{*this};
    _StatePlay statePlay{*this};
    _StateAuctionWait stateAuctionWait{*this};
    _StateAuctionOffer stateAuctionOffer{*this};
    _StateBail stateBail{*this};
    _StateBailOffer stateBailOffer{*this};
    _StateConspireOffer stateConspireOffer{*this};
    _StateResult stateResult{*this};

private:
    Transport& transport_;
    Clock& clock_;
    BotSetup setup_;
    std::unique_ptr<FileLog> fileLog_;
    NullLog nullLog_;
    DecisionLog* log_;
    Mt19937 delayRandom_;
    std::vector<State*> stack_;
};

}  // namespace tolvane::bot
