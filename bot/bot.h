// The bot agent: one player program's whole logic, driven one pass at a time
// by its owner. It reaches the outside world only through a Transport (the
// connection), a Clock (time and sleeping) and the files of its folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "bot_observer.h"
#include "bot_states.h"
#include "chat.h"
#include "clock.h"
#include "decision.h"
#include "decision_log.h"
#include "delays.h"
#include "emotion_engine.h"
#include "game_model.h"
#include "hosts.h"
#include "messages.h"
#include "random.h"
#include "ratings.h"
#include "transport.h"

namespace tolvane::bot {

inline constexpr std::uint32_t kWaitPeriodMs = 2500;
inline constexpr int kAuctionWaitRounds = 5;
inline constexpr int kBailWaitRounds = 5;
inline constexpr int kRoundsAfterBid = 2;
// The waits between rounds of tries after a lost connection: the first, and
// the longest that doubling reaches.
inline constexpr std::uint32_t kReconnectFirstWaitMs = 1000;
inline constexpr std::uint32_t kReconnectLongestWaitMs = 30'000;
// How long a bot that lost its connection keeps trying (0: for ever).
inline constexpr std::uint32_t kDefaultReconnectMinutes = 30;

// The files a bot reads from its folder before it plays: emoConfig.xml,
// delays.xml, chat.xml and hosts.cfg. A driver that starts many bots reads
// them once and lets every bot share them.
struct BotFiles {
    EmotionConfig emotion;
    Delays delays;
    ChatTable chat;
    std::vector<HostEntry> hosts;
};

class AffectTraceStream;

struct BotSetup {
    // Where hosts.cfg, delays.xml, chat.xml, emoConfig.xml, bots/ and the log live.
    std::filesystem::path folder = ".";
    // Seed of the generator behind the human-like pauses.
    std::uint32_t delaySeed = 0;
    // When set, decisions are written here instead of a new "log%d.txt" (made
    // once the bot is connected, at most kLogBytesPerWindow a window). The
    // log is not owned: it must outlive the Bot (exitHandler does not close it).
    DecisionLog* log = nullptr;
    // When false, the character file is only read, never rewritten (games
    // played in memory leave the folder as they found it).
    bool saveCharacter = true;
    // When set, taken instead of the files of the folder; never changed.
    std::shared_ptr<const BotFiles> files;
    // When set, the bot plays this character instead of choosing a free one
    // from bots/; whoever sets it sees that no other player bears its name.
    std::optional<Character> character;
    // When set, the affect trace goes here; not owned, it must outlive the
    // Bot. Its games are numbered from `traceGame`.
    AffectTraceStream* trace = nullptr;
    std::uint64_t traceGame = 1;
    // Minutes without a connection after which a bot that lost its server
    // gives up (gaveUp()); 0: it never does.
    std::uint32_t reconnectMinutes = kDefaultReconnectMinutes;
    // When set, the table of a hall to sit at: a hall greets every connection
    // with MsgHall, which the bot answers by asking for this table
    // (MsgJoinTable). A server whose first frame is anything else runs one
    // table; the bot plays there as if no table had been named and tells its
    // observers so once. At most kNameFieldSize - 1 bytes travel.
    std::string table;
    // When every character of bots/ is played by another bot, play a copy of
    // one that no other player at the table bears and never save it, rather
    // than playing without a character (many bots sharing a small folder).
    bool shareCharacters = false;
    // How the bot chooses (decision.h): its emotions bending its choices, or
    // a baseline. Baseline::Random draws its decisions from a generator
    // seeded with `choiceSeed`, apart from the pauses.
    Baseline baseline = Baseline::None;
    std::uint32_t choiceSeed = 0;
};

class AffectTraceWriter;

class Bot {
public:
    // The Bot keeps references to `transport` and `clock` (and to setup.log)
    // for its whole life: they must outlive it. Nothing is read or sent before
    // the first tick().
    Bot(Transport& transport, Clock& clock, BotSetup setup = {});
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // The first pass runs the start-up sequence; call it once per main-loop pass.
    void tick();
    // True once a character has been chosen (the console screen shows it).
    bool characterChosen() const { return engine.character().loaded(); }
    // Why the bot plays without a character, or waits for one: one line for
    // the console, empty while nothing is amiss. A bot with no usable
    // character plays under the name the server gave its seat, is ready like
    // any other, and saves nothing.
    const std::string& characterNotice() const { return characterNotice_; }
    // Adds one more who hears what the bot does (bot_observer.h); not owned,
    // it must outlive the bot. The affect trace of the setup is the first.
    void addObserver(BotObserver& observer) { observers_.push_back(&observer); }
    // Tells the server the bot quits, saves the character, closes the log.
    void exitHandler();
    // True once the bot, having lost its connection, was without one for the
    // setup's reconnectMinutes; it then tries no more and has closed its log.
    bool gaveUp() const { return gaveUp_; }
    // Rewrites the character file, unless the setup keeps the folder untouched.
    void saveCharacter();
    // Why the last save did not write the character file (a full disk, a
    // folder the bot may not write, a file that holds more than its
    // character): one line for the console, the same after every game until
    // a save succeeds; empty while saves succeed.
    const std::string& saveNotice() const { return saveNotice_; }
    // Why the bot has no seat yet (waitingForASeat), for the console; empty
    // once it is seated.
    const std::string& waitingNotice() const { return waitingNotice_; }
    // The reason (HallRefusal, as received) the hall gave for not seating the
    // bot at the table of the setup; the bot then does nothing more and its
    // driver ends it.
    std::optional<std::uint8_t> hallRefusal() const { return hallRefusal_; }
    // Milliseconds until the next tick has timed work to do (the end of a
    // waiting period; 0 when it would act at once), or nothing when only
    // arriving frames can move the bot on. A driver on a manual clock uses it
    // to skip time in which nothing would happen.
    std::optional<std::uint32_t> msUntilDue() const;

    // State stack.
    void pushState(State& state);
    void popState();
    void changeState(State& state);
    bool isCurrentState(const State& state) const { return top_ == &state; }
    // The state on top of the stack; null while the stack is empty.
    State* currentState() const { return top_; }

    // Sends a frame composed with the frame builders (frames.h).
    void send(const Message& frame);
    // Sends a request of the current player and waits for its MsgActions.
    void sendRequest(const Message& frame);

    // Message handlers of the pump: each hands the frame to the handler of
    // its type. The play handler takes the frames of a running game and
    // passes every other frame to the common handler, which the lobby and the
    // result screen use alone. Unknown types are ignored.
    void handleCommonMessage(const Message& m);
    void handlePlayMessage(const Message& m);
    // The lobby's: the common handler, except for the frames that follow the
    // MsgGameStart of a seat given back (MsgRejoin) in the same batch, which
    // belong to the running game (open deals).
    void handleLobbyMessage(const Message& m);
    // The next whole frame that has arrived, if any; a frame whose bytes are
    // still on the way waits for a later pass.
    bool receiveMessage(Message& out) { return transport_.receive(out); }
    // The message pump: every frame that has arrived goes to `handler`, also
    // when the handler changes the state in the middle of the batch, except a
    // frame whose payload is shorter than its type needs: that one is dropped
    // here, the one place the bot reads a frame against the catalogue. The
    // frame handed over is valid until the handler returns. Nothing is taken
    // after a refusal of the hall.
    template <typename Handler>
    void pump(Handler handler) {
        while (!hallRefusal_ && receiveMessage(inbox_))
            if (!payloadTooShort(inbox_, Direction::ToPlayer)) handler(inbox_);
    }

    // Sleeps a freshly drawn pause of that kind.
    void pause(DelayKind kind);
    // Sends the chat line that fits an emotion that just became active (a
    // baseline says nothing).
    void chatCallback(const Emotion& emotion);

    // Turn decisions.
    void decisionStep();
    // The plan of the best rated action the bot carries out now. An action
    // the bot never starts itself (a conspiracy) and a request the server
    // refused in this very position are rated out, and the next best is
    // taken; nothing when no action is left worth taking.
    std::optional<ActionPlan> nextPlan();
    // Pauses, then carries out the plan. False when there is none or the
    // action ends the turn; the caller then ends the turn.
    bool carryOut(const std::optional<ActionPlan>& plan);
    // Offers bail to the jailed player p for what the bot lacks, trimmed to
    // what freedom is worth to p; nothing when p is outside the player
    // tables (0..7) or the bot lacks nothing worth asking for.
    void startBailDeal(int p);
    // L(p): how much the character likes player p (positive: liked; 0 for an
    // index outside the player tables, and for a baseline, whose deals feel
    // nothing). Creates an empty relation for a new name.
    float likingOfPlayer(int p);
    GameView view() const;
    // Own stock less the cost of the building chosen at the last decision
    // (positive: spare, negative: missing).
    Amounts stockLessCost() const { return tolvane::bot::stockLessCost(model, basis.chosenBuilding); }

    // What the bot knows of the game, and its character.
    const GameModel& gameModel() const { return model; }
    const EmotionEngine& emotionEngine() const { return engine; }
    const Delays& delays() const { return delays_; }
    const ChatTable& chat() const { return chat_; }

    // For tests only: the game copy and the character to be set up in place,
    // and the building the next decision's bookkeeping starts from.
    GameModel& TEST_gameModel() { return model; }
    EmotionEngine& TEST_emotionEngine() { return engine; }
    void TEST_chooseBuilding(int building) { basis = basisFor(model, building); }

    void startUp();
    void connect();
    // One round of tries after a lost connection; true once connected, with
    // MsgRejoin sent first when the bot holds a rejoin token.
    bool reconnect();
    // Gives up reconnecting (see gaveUp()).
    void giveUp();

    Clock& clock() { return clock_; }
    DecisionLog& log() { return *log_; }
    const BotSetup& setup() const { return setup_; }

    _StateInit stateInit{*this};
    _StateConnect stateConnect{*this};
    _StateReconnect stateReconnect{*this};
    _StateLobby stateLobby{*this};
    _StatePlay statePlay{*this};
    _StateAuctionWait stateAuctionWait{*this};
    _StateAuctionOffer stateAuctionOffer{*this};
    _StateBail stateBail{*this};
    _StateBailOffer stateBailOffer{*this};
    _StateConspireOffer stateConspireOffer{*this};
    _StateResult stateResult{*this};

private:
    friend class State;  // the states reach the game copy and the character through it

    // One try of every server listed, in order; true once one accepted.
    bool tryHosts();
    // The connection ended: saves the character, forgets the game copy and
    // starts reconnecting.
    void connectionLost();
    // Names the bot after its character, when it has one, and declares it ready.
    void introduce();
    // The first frame on a connection of a bot that names a table: true when
    // it was the hall's greeting, now answered with the table asked for.
    bool answerHallGreeting(const Message& m);
    // The server answered MsgRejoin: the seat given back, or a newcomer's welcome.
    void answerRejoin(bool seated);
    void closeLog();
    // Bookkeeping and sending of a planned action, after its pause.
    void perform(const ActionPlan& plan);
    // Opens "log%d.txt" in the folder, unless the setup gives a log.
    void openOwnLog();
    // Chooses the character (or takes the one of the setup), names the bot
    // and declares it ready; or, with no character to be had, declares it
    // ready under its seat's name; or waits while every free character's
    // name is borne by another player.
    void settleCharacter();

    // One handler per frame type, for the pumps above.
    void onPlayerInfo(const Message& m);
    void onGameStart(const Message& m);
    void onTurnStart(const Message& m);
    void onYourIndex(const Message& m);
    void onRules(const Message& m);
    void onActions(const Message& m);
    void onGameOver(const Message& m);
    void onLobby(const Message& m);
    void onBuild(const Message& m);
    void onAuctionOpen(const Message& m);
    void onAuctionBid(const Message& m);
    void onAuctionClose(const Message& m);
    void onSteal(const Message& m);
    void onBailOffer(const Message& m);
    void onCounterOffer(const Message& m);
    void onBailAnswer(const Message& m);
    void onConspiracyOpen(const Message& m);
    void onConspiracyPledge(const Message& m);
    void onConspiracyDecide(const Message& m);

    GameModel model;
    Ratings ratings;
    DecisionBasis basis;  // of the last decision
    RefusedRequests refused_;
    EmotionEngine engine;
    Delays delays_;
    ChatTable chat_;
    Transport& transport_;
    Clock& clock_;
    BotSetup setup_;
    // "log%d.txt" in the folder, made once the bot is connected (a bot that
    // never reaches a server leaves none behind), and written within its budget.
    std::unique_ptr<FileLog> fileLog_;
    std::unique_ptr<BudgetedLog> budgetedLog_;
    NullLog nullLog_;
    DecisionLog* log_;
    Mt19937 delayRandom_;                  // seeded once, from setup.delaySeed; nothing draws before startUp
    std::optional<Mt19937> choiceRandom_;  // Baseline::Random's, made at its first decision
    // The pump's frame, kept between passes: the transport overwrites it
    // whole with every frame, so no pass needs a fresh zeroed buffer.
    Message inbox_;
    std::vector<State*> stack_;
    // stack_.back(), or null: read three times a pass and by msUntilDue, so it
    // is kept here; pushState and popState, the only writers of stack_, set it.
    State* top_ = nullptr;
    std::string characterNotice_;
    std::string saveNotice_;
    std::string waitingNotice_;
    // The first MsgLobby greets the newcomer; every later one is a return to
    // the lobby, which clears every ready flag.
    bool greeted_ = false;
    // Back on a server after a lost connection: the first MsgLobby seats the
    // bot as a newcomer, who names itself at once if it has a character.
    bool returning_ = false;
    // MsgRejoin was sent and the server has not answered yet: MsgGameStart
    // is the seat given back, MsgLobby or MsgQueued a newcomer's welcome.
    bool rejoining_ = false;
    // The seat was given back in the lobby's current batch of frames.
    bool resumedInBatch_ = false;
    bool gaveUp_ = false;
    // The connection is new and the setup names a table: its first frame
    // tells a hall (MsgHall) from a server of one table.
    bool hallGreetingDue_ = false;
    bool toldNotAHall_ = false;  // observers heard once that the server is no hall
    bool tableAsked_ = false;    // MsgJoinTable went out on this connection
    std::optional<std::uint8_t> hallRefusal_;
    // The character is a copy of one another bot plays: it is never saved.
    bool sharedCharacter_ = false;
    // The last rejoin token the server gave, kept only in memory and void
    // once sent.
    std::optional<RejoinToken> rejoinToken_;
    std::unique_ptr<AffectTraceWriter> trace_;  // null when no trace is written
    std::vector<BotObserver*> observers_;
    template <typename Call>
    void notify(Call call) {
        for (BotObserver* o : observers_) call(*o);
    }
};

}  // namespace tolvane::bot
