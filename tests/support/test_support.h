// Helpers for integration tests: temporary folders, child processes of the
// real binaries, free loopback ports and a small frame-level test client.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "net.h"
#include "protocol.h"

namespace tolvane::testing {

// Folder of the built programs and of the shipped sample data.
std::filesystem::path binDir();
std::filesystem::path dataDir();

// A fresh folder under the system's temporary folder, removed on destruction
// unless TOLVANE_KEEP_TEMP is set in the environment.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tolvane");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes a text file relative to the folder, creating parent folders.
    void write(const std::filesystem::path& relative, const std::string& text) const;
    std::string read(const std::filesystem::path& relative) const;

private:
    std::filesystem::path path_;
};

// A child process running in `workDir`; stdout and stderr go to files there
// ("<name>.out"). Killed (SIGTERM, then SIGKILL) on destruction.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::filesystem::path& workDir, const std::string& name,
                 std::vector<std::string> args = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Sends a signal and waits up to `timeout` for the process to end.
    // Returns the exit status as waitpid reports it, or nothing.
    std::optional<int> stop(int signal, std::chrono::milliseconds timeout);
    std::filesystem::path outputPath() const { return output_; }

private:
    pid_t pid_ = -1;
    std::filesystem::path output_;
    std::optional<int> status_;
};

// An Xvfb server on a display number it picks itself (-displayfd), so tests
// running side by side never share a display. Xvfb's output file mixes the
// number with whatever it says on standard error (a display already taken by
// another test: "server already running"), so only a whole line of digits is
// taken as the number. It never resets: by default it would whenever its
// last client leaves, and a client opening the display during the reset
// fails ("Unable to initialize GTK+"). `process` is empty when no display
// could be started (or Xvfb is missing).
struct VirtualDisplay {
    std::unique_ptr<ChildProcess> process;
    std::string name;  // ":N"

    // The display's output goes to `dir`, and the windows started on it keep
    // their settings (size and place) in `dir`/config (XDG_CONFIG_HOME).
    explicit VirtualDisplay(const std::filesystem::path& dir, const std::string& screen = "1024x768x24");
    // Points DISPLAY at this display.
    void use() const;
};

// The display number Xvfb wrote into `output`: the first complete line that
// holds only digits, or nothing.
std::optional<std::string> displayNumberIn(const std::string& output);

// A client's side of a flood: whole frames of a type no program knows (99),
// each with a random payload of random length, written as fast as the
// socket takes them. No server may take them for a quit or a request, and
// a frame is never cut between two writes.
class JunkFlood {
public:
    explicit JunkFlood(std::uint32_t seed) : random_(seed) {}
    // Writes what the socket takes without waiting; the bytes written.
    std::size_t writeTo(int fd);

private:
    void refill();
    std::mt19937 random_;
    std::vector<std::uint8_t> bytes_;
    std::size_t sent_ = 0;  // of bytes_
};

// A loopback port that nothing listened on a moment ago.
std::uint16_t freePort();

// Repeats `condition` every 10 ms until it holds or `timeout` passes (or
// `deadline` comes).
bool waitUntil(const std::function<bool()>& condition, std::chrono::steady_clock::time_point deadline);
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// A player program reduced to frames: connect, send, and wait for frames.
class TestClient {
public:
    // Retries the connection until `timeout` (the server may still be starting).
    bool connect(std::uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool send(const Message& m);
    bool sendRaw(const std::vector<std::uint8_t>& bytes);
    // The next frame, waiting up to `timeout`.
    std::optional<Message> receive(std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // Skips frames until one of type `type` arrives; the skipped ones are kept
    // in skipped() for inspection.
    std::optional<Message> receiveType(std::uint8_t type, std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // Every frame that arrives within `window` (for checking that nothing came).
    std::vector<Message> drain(std::chrono::milliseconds window);
    // True when the server closed the connection within `timeout`.
    bool closedByPeer(std::chrono::milliseconds timeout);
    const std::vector<Message>& skipped() const { return skipped_; }
    void close() { conn_.close(); }
    Connection& connection() { return conn_; }

private:
    Connection conn_;
    FrameReader reader_;
    std::vector<Message> skipped_;
};

}  // namespace tolvane::testing
