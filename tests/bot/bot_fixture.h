// A bot driven in-process: a fake connection that records what the bot sends
// and feeds it frames, a manual clock, and a temporary folder for its files.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bot.h"
#include "test_support.h"

namespace tolvane::testing {

using namespace tolvane::bot;

class FakeTransport final : public Transport {
public:
    bool connect(const HostEntry& host) override {
        attempts.push_back(host);
        if (!accepting || !host.numeric || host.address != acceptingAddress || host.port != acceptingPort) return false;
        ended = false;
        return true;
    }
    void send(const Message& m) override { sent.push_back(m); }
    bool closed() const override { return ended; }
    bool receive(Message& out) override {
        if (incoming.empty()) return false;
        out = incoming.front();
        incoming.pop_front();
        return true;
    }

    // Sent frames of one type, in order.
    std::vector<Message> sentOf(std::uint8_t type) const {
        std::vector<Message> out;
        for (const auto& m : sent)
            if (m.type() == type) out.push_back(m);
        return out;
    }

    std::string acceptingAddress = "127.0.0.1";
    std::uint16_t acceptingPort = 9000;
    bool accepting = true;  // false: no server answers (a server stopped)
    bool ended = false;     // the connection has ended, as closed() tells
    std::vector<HostEntry> attempts;
    std::deque<Message> incoming;
    std::vector<Message> sent;
};

inline Message playerInfo(int count, int index, const PlayerRecord& record) {
    std::array<std::uint8_t, 2 + PlayerRecord::kSize> payload{};
    payload[0] = static_cast<std::uint8_t>(count);
    payload[1] = static_cast<std::uint8_t>(index);
    record.encode(payload.data() + 2);
    return makeMessage(MsgPlayerInfo, payload);
}

inline Message amountsMessage(std::uint8_t type, std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> payload;
    for (int b : bytes) payload.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(b)));
    return makeMessage(type, payload);
}

inline PlayerRecord player(const char* name, std::array<std::uint8_t, 4> res = {},
                           std::array<std::uint8_t, 7> bld = {}) {
    PlayerRecord p;
    p.setName(name);
    p.res = res;
    p.bld = bld;
    return p;
}

// A started bot (connected, in the lobby) whose game model tests fill by hand.
// `files` (name, text) are written to its folder before it reads them.
struct BotFixture {
    explicit BotFixture(std::initializer_list<std::pair<const char*, std::string>> files = {},
                        std::uint32_t reconnectMinutes = kDefaultReconnectMinutes,
                        const std::function<void(BotSetup&)>& adjust = {}) {
        dir.write("hosts.cfg", "127.0.0.1:9000\n");
        for (const auto& [name, text] : files) dir.write(name, text);
        BotSetup setup;
        setup.folder = dir.path();
        setup.delaySeed = 7;
        setup.log = &log;
        setup.reconnectMinutes = reconnectMinutes;
        if (adjust) adjust(setup);
        bot = std::make_unique<Bot>(net, clock, setup);
        bot->tick();
    }

    // Puts the bot in a running game with these players, as `own`, with default rules.
    void startGame(std::vector<PlayerRecord> players, int own) {
        GameModel& g = bot->TEST_gameModel();
        g.rules = defaultConfig().rules;
        g.playerCount = static_cast<std::uint8_t>(players.size());
        g.ownIndex = static_cast<std::uint8_t>(own);
        for (std::size_t i = 0; i < players.size(); ++i) g.players[i] = players[i];
        g.characterPending = false;
        bot->TEST_emotionEngine().TEST_character().name =
            std::string(players[static_cast<std::size_t>(own)].nameView());
        bot->changeState(bot->statePlay);
    }

    void deliver(const Message& m) { net.incoming.push_back(m); }

    TempDir dir{"tolvane_bot"};
    FakeTransport net;
    ManualClock clock;
    StringLog log;
    std::unique_ptr<Bot> bot;
};

}  // namespace tolvane::testing
