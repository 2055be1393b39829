// A server started from the built binary in a fresh folder with its own
// config.cfg and a free port, and players that talk to it frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "records.h"
#include "test_support.h"

namespace tolvane::testing {

class ServerProcess {
public:
    explicit ServerProcess(const std::string& config) : port_(freePort()) {
        dir_.write("config.cfg", "Port " + std::to_string(port_) + "\n" + config);
        process_ = std::make_unique<ChildProcess>(binDir() / "server", dir_.path(), "server");
    }
    std::uint16_t port() const { return port_; }
    std::string output() const { return dir_.read("server.out"); }
    bool running() { return process_->running(); }
    pid_t pid() const { return process_->pid(); }

private:
    TempDir dir_{"tolvane_server"};
    std::uint16_t port_;
    std::unique_ptr<ChildProcess> process_;
};

// Connects and reads the joining frames up to MsgLobby; returns its index.
inline int joinServer(TestClient& c, std::uint16_t port) {
    if (!c.connect(port)) return -1;
    auto index = c.receiveType(MsgYourIndex);
    if (!index || !c.receiveType(MsgLobby)) return -1;
    return index->at(0);
}

inline PlayerRecord recordIn(const Message& playerInfo) { return PlayerRecord::decode(playerInfo.payload() + 2); }

}  // namespace tolvane::testing
