/*
 * Helpers the tests share: temporary folders removed when destroyed, child processes run in a work
 * folder with their output in a file, a flood of random frames sent without blocking, a virtual X
 * display found from Xvfb's output, polling waits, and a test client that reads messages.
 * waitUntil is the poll behind most of them: it checks a condition every 10 ms until a deadline.
 * ChildProcess::running keeps the exit status once waitpid reaps the child, so stop and later
 * calls report it without waiting again. TestClient keeps unread bytes in its reader between
 * calls.
 */
#include "test_support.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace tolvane::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path binDir() { return TOLVANE_BIN_DIR; }
fs::path dataDir() { return TOLVANE_DATA_DIR; }

// Tries up to 100 names made of the prefix, the process id and a random number below 1000000;
// create_directory fails on a name that already exists, so a clash moves on to the next try, and
// after 100 failures the constructor throws.
TempDir::TempDir(const std::string& prefix) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() /
                     (prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(rd() % 1000000));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// With TOLVANE_KEEP_TEMP set, the folder stays for inspection; removal errors go into ec, so the
// destructor never throws.
TempDir::~TempDir() {
    if (std::getenv("TOLVANE_KEEP_TEMP")) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::write(const fs::path& relative, const std::string& text) const {
    const fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string TempDir::read(const fs::path& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ChildProcess::ChildProcess(const fs::path& program, const fs::path& workDir, const std::string& name,
                           std::vector<std::string> args)
    : output_(workDir / (name + ".out")) {
    const std::string out = output_.string();
    const std::string dir = workDir.string();
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    // In the child: exit code 126 when chdir or reopening stdout fails, 127 when execv returns;
    // dup2 sends stderr into the same output file.
    if (pid_ == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        FILE* f = std::freopen(out.c_str(), "w", stdout);
        if (!f) ::_exit(126);
        ::dup2(::fileno(stdout), 2);
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
}

// Asks a running child to end with SIGTERM, and kills it only if no status came within two
// seconds.
ChildProcess::~ChildProcess() {
    if (running() && !stop(SIGTERM, 2s)) stop(SIGKILL, 2s);
}

bool ChildProcess::running() {
    // pid_ of zero or below means fork failed; a kept status means the child was already reaped,
    // so waitpid is not called twice.
    if (pid_ <= 0 || status_) return false;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::stop(int signal, std::chrono::milliseconds timeout) {
    if (running()) ::kill(pid_, signal);
    waitUntil([this] { return !running(); }, timeout);
    // Empty when the child still runs at the timeout.
    return status_;
}

// Each frame is type 99, a length byte and that many random bytes; frames are appended until the
// buffer holds at least 4096 bytes.
void JunkFlood::refill() {
    bytes_.clear();
    sent_ = 0;
    while (bytes_.size() < 4096) {
        const std::size_t length = random_() % (kMaxPayload + 1);
        bytes_.push_back(99);
        bytes_.push_back(static_cast<std::uint8_t>(length));
        for (std::size_t k = 0; k < length; ++k) bytes_.push_back(static_cast<std::uint8_t>(random_()));
    }
}

// A new buffer is made only once the old one is fully sent; a full socket or an error returns 0
// and keeps the position, so the next call resumes there.
std::size_t JunkFlood::writeTo(int fd) {
    if (sent_ == bytes_.size()) refill();
    const ssize_t n = ::send(fd, bytes_.data() + sent_, bytes_.size() - sent_, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) return 0;
    sent_ += static_cast<std::size_t>(n);
    return static_cast<std::size_t>(n);
}

std::uint16_t freePort() {
    // Port 0 lets the system choose a free port; 0 is returned when listening fails.
    auto l = Listener::listenOn(0, 1, true);
    return l ? l->port() : 0;
}

// Returns the first whole line of digits only, so "x\n12\n" gives "12"; a last line without its
// newline is not read, so a half-written number is never taken.
std::optional<std::string> displayNumberIn(const std::string& output) {
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return line;
    }
    return std::nullopt;
}

VirtualDisplay::VirtualDisplay(const fs::path& dir, const std::string& screen) {
    const fs::path xvfb = "/usr/bin/Xvfb";
    // Without Xvfb, name stays empty and no process is kept.
    if (!fs::exists(xvfb)) return;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    auto p = std::make_unique<ChildProcess>(
        xvfb, dir, "xvfb",
        std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    std::optional<std::string> number;
    const auto read = [&] {
        std::ifstream in(p->outputPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // The display is kept only when a number was read and Xvfb still runs; otherwise p is
    // destroyed, which stops the child.
    if (waitUntil([&] { return (number = displayNumberIn(read())) || !p->running(); }, 10s) && number && p->running()) {
        name = ":" + *number;
        process = std::move(p);
    }
}

void VirtualDisplay::use() const { setenv("DISPLAY", name.c_str(), 1); }

bool waitUntil(const std::function<bool()>& condition, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // The condition is checked before the deadline, so one already true succeeds even with a
        // past deadline.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return waitUntil(condition, std::chrono::steady_clock::now() + timeout);
}

// Retries until the timeout; the reader is cleared so bytes from an earlier connection never mix
// into this one.
bool TestClient::connect(std::uint16_t port, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            auto c = Connection::connectTo("127.0.0.1", port, 500);
            if (!c) return false;
            conn_ = std::move(*c);
            reader_.clear();
            return true;
        },
        timeout);
}

bool TestClient::send(const Message& m) { return conn_.send(m); }

bool TestClient::sendRaw(const std::vector<std::uint8_t>& bytes) { return conn_.sendBytes(bytes.data(), bytes.size()); }

std::optional<Message> TestClient::receive(std::chrono::milliseconds timeout) {
    Message m;
    bool got = false;
    waitUntil(
        [&] {
            // A message already buffered is returned before reading more.
            if (reader_.next(m)) return got = true;
            conn_.receive(reader_);
            return got = reader_.next(m);
        },
        timeout);
    if (!got) return std::nullopt;
    return m;
}

std::optional<Message> TestClient::receiveType(std::uint8_t type, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto m = receive(left);
        if (!m) return std::nullopt;
        if (m->type() == type) return m;
        // Messages of other types are kept in skipped_; each receive gets only the time left.
        skipped_.push_back(*m);
    }
}

std::vector<Message> TestClient::drain(std::chrono::milliseconds window) {
    std::vector<Message> out;
    const auto end = std::chrono::steady_clock::now() + window;
    // Reads for the whole window even after messages arrive.
    while (std::chrono::steady_clock::now() < end) {
        conn_.receive(reader_);
        Message m;
        while (reader_.next(m)) out.push_back(m);
        std::this_thread::sleep_for(10ms);
    }
    return out;
}

bool TestClient::closedByPeer(std::chrono::milliseconds timeout) {
    return waitUntil([&] { return conn_.receive(reader_) == Connection::ReadResult::Closed; }, timeout);
}

}  // namespace tolvane::testing
