// A practice game running on this machine: the server and the bots started
// as child programs in a temporary folder, each in its own folder written by
// preparePracticeFolders. Destroying the object stops them (the bots first,
// so they can save, then the server) and removes the folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "practice_setup.h"

namespace tolvane::client {

class PracticeGame {
public:
    // Where the programs and the data were found.
    struct Setup {
        std::filesystem::path server;
        std::filesystem::path bot;
        std::filesystem::path data;
    };
    // The programs and data for a client started from `exeDir`, or the
    // sentence that says what is missing (left in `error`).
    static std::optional<Setup> locate(const std::filesystem::path& exeDir, std::string& error);

    // Writes the folders and starts the server on a free loopback port;
    // nothing, and the reason in `error`, when that fails.
    static std::unique_ptr<PracticeGame> start(const Setup& setup, int bots, std::string& error);
    ~PracticeGame();
    PracticeGame(const PracticeGame&) = delete;
    PracticeGame& operator=(const PracticeGame&) = delete;

    std::uint16_t port() const { return port_; }
    // Starts the bots; call once the server takes connections.
    bool startBots(std::string& error);
    // False once the server program has ended.
    bool serverRunning();

private:
    PracticeGame(Setup setup, std::filesystem::path root, std::uint16_t port, int bots)
        : setup_(std::move(setup)), root_(std::move(root)), port_(port), bots_(bots) {}

    Setup setup_;
    std::filesystem::path root_;
    std::uint16_t port_;
    int bots_;
    pid_t server_ = -1;
    std::vector<pid_t> botPids_;
};

}  // namespace tolvane::client
