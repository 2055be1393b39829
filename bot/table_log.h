// The bot program's log lines, read off the frames as they pass between the
// bot and its connection: the server it reached, the character it plays, who
// joins, leaves or takes a new name, the start of each game, every turn, and
// the end of each game with its winner.
#pragma once

#include <array>
#include <map>
#include <string>

#include "log_lines.h"
#include "records.h"
#include "transport.h"

namespace tolvane::bot {

class LoggingTransport final : public Transport {
public:
    // Passes everything on to `inner` and writes to `lines`; both are held
    // by reference and must outlive it.
    LoggingTransport(Transport& inner, LogLines& lines) : inner_(inner), lines_(lines) {}

    bool connect(const HostEntry& host) override;
    void send(const Message& message) override;
    bool receive(Message& out) override;

private:
    void noteReceived(const Message& m);
    void notePlayerInfo(const Message& m);
    // "Greta (slot 1)"; "slot 9" for a slot nobody holds.
    std::string who(int slot) const;

    Transport& inner_;
    LogLines& lines_;
    int count_ = 0;
    int own_ = -1;
    std::array<PlayerRecord, kMaxPlayers> players_{};
    // How many players bear each name among the first count_ slots, as last
    // logged; a slot whose name is still empty counts for nobody.
    std::map<std::string, int> seated_;
};

}  // namespace tolvane::bot
