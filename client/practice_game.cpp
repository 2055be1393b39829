// Child programs of the client: started with fork and exec in their own
// folder, their output in a file there, and asked by the kernel to stop
// should the client end without stopping them.
#include "practice_game.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace tolvane::client {

namespace fs = std::filesystem;

namespace {

#ifndef TOLVANE_SOURCE_DATA_DIR
#define TOLVANE_SOURCE_DATA_DIR ""
#endif

// A loopback port nothing listens on now; the server takes it a moment later.
std::uint16_t freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Runs `program` in `dir` with its output in dir/output.txt; -1 when no
// process could be made. Only async-signal-safe calls happen in the child.
pid_t spawn(const fs::path& program, const fs::path& dir) {
    const std::string programText = program.string();
    const std::string dirText = dir.string();
    const std::string outputText = (dir / "output.txt").string();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the client ended before the line above
    if (chdir(dirText.c_str()) != 0) _exit(127);
    const int out = open(outputText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    if (in >= 0) dup2(in, STDIN_FILENO);
    // The bots' and server's folders are their working folders.
    char* const argv[] = {const_cast<char*>(programText.c_str()), nullptr};
    execv(programText.c_str(), argv);
    _exit(127);
}

// Asks the processes to end together, and ends those that have not within
// a second.
void stopAll(const std::vector<pid_t>& pids) {
    using namespace std::chrono;
    std::vector<pid_t> running;
    for (pid_t pid : pids)
        if (pid > 0 && kill(pid, SIGTERM) == 0) running.push_back(pid);
    const auto deadline = steady_clock::now() + seconds(1);
    while (!running.empty() && steady_clock::now() < deadline) {
        std::erase_if(running, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
        std::this_thread::sleep_for(milliseconds(20));
    }
    for (pid_t pid : running) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace

std::optional<PracticeGame::Setup> PracticeGame::locate(const fs::path& exeDir, std::string& error) {
    const char* path = std::getenv("PATH");
    const auto server = findProgram(exeDir, "server", path != nullptr ? path : "");
    const auto bot = findProgram(exeDir, "bot", path != nullptr ? path : "");
    const auto data = findSampleData(exeDir, TOLVANE_SOURCE_DATA_DIR);
    if (!server || !bot) {
        error = "The server and bot programs were not found beside the client (" + exeDir.string() +
                ") nor as tolvane-server and tolvane-bot on the PATH.";
        return std::nullopt;
    }
    if (!data) {
        error = "The sample data (config.cfg and bots/) was not found in " +
                (exeDir.parent_path() / "share" / "tolvane").string() + ".";
        return std::nullopt;
    }
    return Setup{*server, *bot, *data};
}

std::unique_ptr<PracticeGame> PracticeGame::start(const Setup& setup, int bots, std::string& error) {
    std::string pattern = (fs::temp_directory_path() / "tolvane-practice-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "No temporary folder could be made for the practice game.";
        return nullptr;
    }
    const std::uint16_t port = freeLoopbackPort();
    std::unique_ptr<PracticeGame> game(new PracticeGame(setup, pattern, port, bots));
    if (port == 0) {
        error = "No free local port was found for the practice game.";
        return nullptr;
    }
    const std::uint32_t seed = std::random_device{}();
    if (std::string failed = preparePracticeFolders(game->root_, setup.data, port, bots, seed); !failed.empty()) {
        error = "The practice game could not be set up: " + failed;
        return nullptr;
    }
    game->server_ = spawn(setup.server, game->root_ / "server");
    if (game->server_ < 0) {
        error = "The server program could not be started: " + setup.server.string();
        return nullptr;
    }
    return game;
}

bool PracticeGame::startBots(std::string& error) {
    for (int i = 1; i <= bots_; ++i) {
        const pid_t pid = spawn(setup_.bot, root_ / ("bot" + std::to_string(i)));
        if (pid < 0) {
            error = "The bot program could not be started: " + setup_.bot.string();
            return false;
        }
        botPids_.push_back(pid);
    }
    return true;
}

bool PracticeGame::serverRunning() {
    if (server_ > 0 && waitpid(server_, nullptr, WNOHANG) != 0) server_ = -1;
    return server_ > 0;
}

PracticeGame::~PracticeGame() {
    // The bots first: they save their characters and leave while the server
    // still runs.
    stopAll(botPids_);
    stopAll({server_});
    std::error_code error;
    fs::remove_all(root_, error);
}

}  // namespace tolvane::client
