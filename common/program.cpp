// The command line every program shares and the search for its files.
#include "program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace tolvane {

namespace fs = std::filesystem;

namespace {

// The stop handler writes only this variable; a volatile sig_atomic_t can be set from a handler
// and read by the main loop.
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void onStopSignal(int sig) { caughtSignal = sig; }

}  // namespace

std::optional<fs::path> DataFolder::find(const fs::path& name) const {
    std::error_code error;
    // The program's own folder comes first, so its copy of a file wins over the shipped one. An
    // error from exists, such as a folder that cannot be searched, counts as absent and the search
    // goes on.
    for (const fs::path& folder : {dir_, shipped_}) {
        const fs::path candidate = folder / name;
        if (fs::exists(candidate, error)) return candidate;
    }
    return std::nullopt;
}

std::string programName(const char* argv0) {
    // A null argv0, or one whose file name part is empty, gets the name "tolvane".
    const std::string name = argv0 != nullptr ? fs::path(argv0).filename().string() : std::string();
    return name.empty() ? "tolvane" : name;
}

const char* tolvaneVersion() { return TOLVANE_VERSION; }

std::string systemReason(int error) { return std::strerror(error); }

std::optional<std::string> unreadableReason(const fs::path& path) {
    // Opening the file, rather than checking its mode bits, gives the reason the process itself
    // would meet. O_NONBLOCK keeps a FIFO from holding up the open. A folder opens read-only
    // without error, so fstat has to tell it apart.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return systemReason(errno);
    struct stat status {};
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    ::close(fd);
    if (folder) return systemReason(EISDIR);
    return std::nullopt;
}

std::optional<int> parseArguments(CLI::App& app, const std::string& name, int argc, const char* const* argv) {
    // One line, whatever the error; --help shows the options.
    app.failure_message(
        [name](const CLI::App*, const CLI::Error& e) { return name + ": " + e.what() + " (see --help)\n"; });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help, the version or the one-line error and returns CLI11's status;
        // every non-zero status becomes kExitBadUsage.
        const int status = app.exit(e);
        return status == 0 ? 0 : kExitBadUsage;
    }
    return std::nullopt;
}

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // sa_flags stays zero, so SA_RESTART is not set, and a blocking call interrupted by one of
    // these signals may fail with EINTR.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int stopSignal() { return caughtSignal; }

fs::path shippedDataDir() {
    std::error_code error;
    // /proc/self/exe exists only on Linux; where it cannot be read, the data folder compiled in is
    // used instead.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return TOLVANE_INSTALLED_DATA_DIR;
    // lexically_normal resolves "." and ".." steps in the text alone, without checking the disk,
    // so the folder it gives may not exist.
    return (self.parent_path() / TOLVANE_BIN_TO_DATA_DIR).lexically_normal();
}

CommandLine::CommandLine(const char* argv0, const std::string& summary)
    : name_(programName(argv0)), app_(summary, name_) {
    app_.set_version_flag("--version", name_ + " (Tolvane) " TOLVANE_VERSION, "Print the version and exit");
    app_.add_option("--dir", dir_,
                    "Folder the program reads its files from and writes its files to (default: the working folder)")
        ->type_name("DIR")
        ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
}

std::optional<int> CommandLine::parse(int argc, const char* const* argv) {
    return parseArguments(app_, name_, argc, argv);
}

int CommandLine::fail(const std::string& what) const {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), what.c_str());
    return kExitFailure;
}

int CommandLine::usage(const std::string& what) const {
    std::fprintf(stderr, "%s: %s (see --help)\n", name_.c_str(), what.c_str());
    return kExitBadUsage;
}

}  // namespace tolvane
