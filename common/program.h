// What the three programs share around their command line: --help,
// --version and --dir, one line on standard error for a bad option or file,
// and the installed sample data that stands in for a file missing from the
// program's folder.
#pragma once

#include <CLI/CLI.hpp>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

namespace tolvane {

// Every program ends with one of these (sim adds its status 3 for a run
// whose games were all played but some stalled).
inline constexpr int kExitFailure = 1;   // a file missing or unreadable, a port that cannot be opened
inline constexpr int kExitBadUsage = 2;  // an unknown option or a bad option value: "(see --help)"

// The name a program was started by (`argv0` without its folder), which
// starts each of its messages.
std::string programName(const char* argv0);

// The version of the programs, as --version prints it after the name.
const char* tolvaneVersion();

// The system's reason for a failed call, as in "Address already in use".
std::string systemReason(int error);
// Why `path` cannot be read as a file ("No such file or directory", "Is a
// directory", "Permission denied"), or nothing when it can.
std::optional<std::string> unreadableReason(const std::filesystem::path& path);

// Parses `app`'s arguments with the programs' conventions: a bad option is
// one line "name: what (see --help)" on standard error and kExitBadUsage,
// whatever status CLI11 would give it; --help and --version end with 0.
// Nothing when the program should run.
std::optional<int> parseArguments(CLI::App& app, const std::string& name, int argc, const char* const* argv);

// The folder a program reads and writes its files in, and the installed
// sample data it falls back on for files it only reads.
class DataFolder {
public:
    DataFolder(std::filesystem::path dir, std::filesystem::path shipped)
        : dir_(std::move(dir)), shipped_(std::move(shipped)) {}

    const std::filesystem::path& dir() const { return dir_; }
    // May not exist (a program run from its build folder has no shipped data).
    const std::filesystem::path& shipped() const { return shipped_; }
    // `name` in the folder when it is there, else in the shipped data when it
    // is there; nothing when neither holds it.
    std::optional<std::filesystem::path> find(const std::filesystem::path& name) const;

private:
    std::filesystem::path dir_;
    std::filesystem::path shipped_;
};

// The sample data installed with the running program: share/tolvane beside
// the bin folder it was started from, so an installed program finds it under
// any prefix, also in a package unpacked into some other root. Falls back on
// the folder compiled in when the program's own path cannot be read.
std::filesystem::path shippedDataDir();

// From now on SIGINT, SIGTERM and SIGHUP only record their number, which
// stopSignal() then returns, so the main loop can end in order; SIGPIPE is
// ignored, so a closed connection shows as a failed write.
void catchStopSignals();
// The last stop signal caught, or 0.
int stopSignal();

// A command line with --help, --version and --dir; each program adds its own
// options to app() before calling parse().
class CommandLine {
public:
    // The program's name, which starts every message, is the file name it
    // was started by (`argv0`); `summary` heads --help.
    CommandLine(const char* argv0, const std::string& summary);

    CLI::App& app() { return app_; }
    const std::string& name() const { return name_; }

    // Parses the arguments. Returns the exit status when the program is done
    // already: 0 after --help or --version (printed on standard output),
    // kExitBadUsage after a bad option (one line on standard error).
    // Nothing when the program should run; --dir is then an existing folder.
    std::optional<int> parse(int argc, const char* const* argv);

    // The folder given with --dir (the working folder by default) and the shipped data.
    DataFolder folder() const { return DataFolder(dir_, shippedDataDir()); }

    // One line "name: what" on standard error; returns kExitFailure.
    int fail(const std::string& what) const;
    // One line "name: what (see --help)" on standard error; returns kExitBadUsage.
    int usage(const std::string& what) const;

private:
    std::string name_;
    CLI::App app_;
    std::string dir_ = ".";
};

}  // namespace tolvane
