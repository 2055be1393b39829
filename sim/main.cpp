// The sim program: a thin shell over the study library. It reads the command
// line, plays the games (or joins shard files), writes the CSV rows and
// prints the summary, with a progress line when its output is a terminal.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "affect_trace_format.h"
#include "commit.h"
#include "program.h"
#include "results.h"
#include "signature.h"
#include "study.h"
#include "study_command.h"
#include "study_file.h"

namespace {

using namespace tolvane;
using namespace tolvane::sim;
namespace fs = std::filesystem;

// Returned by run and merge when the summary counts any stalled game. This keeps it apart from
// kExitFailure and kExitBadUsage.
constexpr int kExitStalled = 3;  // every game was played, but some stalled

// The name the program was started by, which opens its messages.
std::string invokedAs = "sim";

// One line on standard error, as for any bad file.
int fail(const std::string& what) {
    // Every message is prefixed with the name the program was invoked by.
    std::fprintf(stderr, "%s: %s\n", invokedAs.c_str(), what.c_str());
    return kExitFailure;
}

// One line on standard error for a bad combination of options.
int badUsage(const std::string& what) {
    // Prints through fail but returns the bad-usage status rather than the failure status.
    fail(what + " (see --help)");
    return kExitBadUsage;
}

// "games done, games/s, time left", redrawn in place at most five times a
// second; only drawn when standard output is a terminal.
class Progress {
public:
    // Whether to draw is decided once, from whether standard output is a terminal.
    explicit Progress(std::uint64_t total) : total_(total), shown_(isatty(STDOUT_FILENO) != 0) {}

    void gameDone() {
        ++done_;
        if (!shown_) return;
        const auto now = Clock::now();
        // Redraws at most every 200 ms, but the last game always draws so the final count is seen.
        // drawn_ starts at the clock's epoch, so the first game draws too.
        if (done_ != total_ && now - drawn_ < std::chrono::milliseconds(200)) return;
        drawn_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
        // Time left uses the mean rate since start: 300 games in 10 s is 30 games/s, so 600 still
        // to play gives 20 s.
        const double left = rate > 0 ? static_cast<double>(total_ - done_) / rate : 0.0;
        // \r returns to the start of the line and ESC[K clears the rest, so a shorter line leaves
        // no leftover characters.
        std::printf("\r%llu/%llu games, %.0f games/s, %.0f s left\x1b[K", static_cast<unsigned long long>(done_),
                    static_cast<unsigned long long>(total_), rate, left);
        std::fflush(stdout);
    }
    // Clears the line before the summary.
    void finish() {
        // Clears only if something may have been drawn. The stall message in run calls this too,
        // and the next gameDone redraws below it.
        if (shown_ && done_ > 0) std::printf("\r\x1b[K");
    }

private:
    using Clock = std::chrono::steady_clock;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    bool shown_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
};

// Joins the cast's names with ", " and no leading separator.
std::string castLine(const Study& study) {
    std::string line;
    for (const auto& c : study.cast) line += (line.empty() ? "" : ", ") + c.name;
    return line;
}

struct RunOptions {
    StudyOptions study;
    std::uint64_t games = 100;
    std::uint64_t seed = 1;
    unsigned jobs = 1;
    std::string shard = "0/1";
    std::string out;
    std::string trace;
    bool keepCharacters = false;
    bool saveCharacters = false;
    std::uint64_t maxSteps = kDefaultMaxSteps;
};

// Steps run in this order: check the options, load the study, apply the command-line seed and step
// limit, prepare the traces and CSV, play, close, optionally save characters, then print. Any
// early failure returns before a game is played.
int run(const RunOptions& o, bool jobsGiven) {
    const std::optional<Shard> shard = parseShard(o.shard);
    if (!shard) return badUsage("--shard takes i/n with 0 <= i < n, not \"" + o.shard + "\"");
    // Carried characters need one sequence of games. jobsGiven separates an explicit --jobs from
    // the hardware-concurrency default, so that default alone does not trip this check; the study
    // is then run with one job anyway.
    if (o.keepCharacters && (shard->count > 1 || (jobsGiven && o.jobs > 1)))
        return badUsage("--keep-characters plays the games one after another: no --shard, and --jobs 1");
    Study study;
    try {
        study = loadStudy(o.study);
    } catch (const StudyError& e) {
        return fail(e.what());
    }
    // The command line's seed and step limit override whatever the loaded study held.
    study.seed = o.seed;
    study.maxSteps = o.maxSteps;
    if (!o.trace.empty()) {
        std::error_code error;
        fs::create_directories(o.trace, error);
        if (error) return fail(o.trace + ": " + error.message());
        // Checked here: a game's trace is opened on a job's thread, where a
        // failure could not end the program with one line.
        const fs::path first = traceFile(o.trace, shard->index);
        // Opening in append mode checks that the file is writable without emptying a trace already
        // there.
        if (!std::ofstream(first, std::ios::binary | std::ios::app))
            return fail(first.string() + ": cannot be written");
        study.traces = o.trace;
    }
    std::ofstream csv;
    if (!o.out.empty()) {
        csv.open(o.out, std::ios::binary | std::ios::trunc);
        if (!csv) return fail(o.out + ": cannot be written");
        // The header is written before any game, so the file has it even if no row follows.
        csv << csvHeader(study.seats());
    }

    // Counts this shard's games: index, index + count, ... below games. Shard 1/3 of 10 games
    // plays 1, 4 and 7, so 3 games. The progress total and the summary line use this count.
    std::uint64_t mine = 0;
    for (std::uint64_t g = shard->index; g < o.games; g += shard->count) ++mine;
    Progress progress(mine);
    Summary summary;
    // runStudy gets a pointer to carried only with --keep-characters. Otherwise carried stays the
    // loaded cast, and it is saved only under --save-characters, which needs --keep-characters.
    std::vector<bot::Character> carried = study.cast;
    const auto sink = [&](const GameRow& row) {
        if (csv.is_open()) csv << csvRow(row);
        summary.add(row);
        // The progress line is cleared first, so the stall message on standard error is not
        // printed over it.
        if (row.ending == Ending::Stalled) {
            progress.finish();
            std::fprintf(stderr, "%s: game %llu stalled (seed %llu): not ended after %llu steps\n", invokedAs.c_str(),
                         static_cast<unsigned long long>(row.game), static_cast<unsigned long long>(row.seed),
                         static_cast<unsigned long long>(row.steps));
        }
        progress.gameDone();
    };
    runStudy(study, o.games, *shard, o.keepCharacters ? 1 : o.jobs, sink, o.keepCharacters ? &carried : nullptr);
    progress.finish();
    if (csv.is_open()) {
        csv.close();
        // Closing flushes the stream, so a write that fails only at the end is still caught here.
        if (!csv) return fail(o.out + ": write failed");
    }
    if (o.saveCharacters) {
        for (const bot::Character& c : carried) {
            // Characters without a path are skipped; only those with one are written back.
            if (c.path.empty()) continue;  // a baseline's copy
            bot::EmotionEngine engine;
            engine.adoptCharacter(c);
            if (!engine.saveCharacter()) return fail(c.path + ": cannot be written");
        }
    }
    std::printf("seed %llu, %llu games of %d bots (%s)\n", static_cast<unsigned long long>(o.seed),
                static_cast<unsigned long long>(mine), study.seats(), castLine(study).c_str());
    std::fputs(summary.text().c_str(), stdout);
    return summary.stalled() > 0 ? kExitStalled : 0;
}

// Reads every input first, stopping at the first one that cannot be read or parsed. Then it writes
// the merged header and lines and summarises the merged rows. The exit status follows run's rule
// for stalls.
int merge(const std::vector<std::string>& inputs, const std::string& out) {
    std::vector<RowFile> files;
    for (const std::string& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail(path + ": cannot be read");
        std::string error;
        auto file = readRowFile(in, error);
        if (!file) return fail(path + ": " + error);
        files.push_back(std::move(*file));
    }
    std::string error;
    const auto merged = mergeRowFiles(std::move(files), error);
    if (!merged) return fail(error);
    std::ofstream csv(out, std::ios::binary | std::ios::trunc);
    if (!csv) return fail(out + ": cannot be written");
    csv << merged->header;
    for (const std::string& line : merged->lines) csv << line;
    csv.close();
    if (!csv) return fail(out + ": write failed");
    Summary summary;
    for (const GameRow& row : merged->rows) summary.add(row);
    std::printf("%zu games from %zu files\n", merged->rows.size(), inputs.size());
    std::fputs(summary.text().c_str(), stdout);
    return summary.stalled() > 0 ? kExitStalled : 0;
}

// Writes to the --out file, or to standard output when none is given. Inputs are converted in the
// given order and the first bad one ends the export. The stream is checked after flushing, so a
// late write failure is reported.
int exportTraces(const std::vector<std::string>& inputs, const std::string& out) {
    std::ofstream file;
    if (!out.empty()) {
        file.open(out, std::ios::binary | std::ios::trunc);
        if (!file) return fail(out + ": cannot be written");
    }
    std::ostream& json = out.empty() ? std::cout : file;
    for (const std::string& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail(path + ": cannot be read");
        std::string error;
        if (!bot::exportTraceJson(in, json, error)) return fail(path + ": " + error);
    }
    json.flush();
    if (!json) return fail((out.empty() ? std::string("standard output") : out) + ": write failed");
    return 0;
}

// Prints one digest line per part (bots and games), then the combined signature. A study error
// ends it with one line.
int signature(const SignatureOptions& options) {
    Signature result;
    try {
        result = behaviourSignature(options);
    } catch (const StudyError& e) {
        return fail(e.what());
    }
    for (const SignaturePart& part : result.parts)
        std::printf("%d bots, %llu games: %s\n", part.bots, static_cast<unsigned long long>(part.games),
                    hex64(part.digest).c_str());
    std::printf("signature %s\n", hex64(result.digest).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Plays whole games of bots against each other in memory, on a virtual clock, and writes one CSV row "
        "per game and a summary per character."};
    // When the version macro is empty, the version prints as "0".
    app.set_version_flag("--version", std::string("sim (Tolvane) ") + (*TOLVANE_VERSION ? TOLVANE_VERSION : "0"));

    RunOptions o;
    // hardware_concurrency may return 0, so at least one job is used. Setting it before the
    // options are added makes it the shown default.
    o.jobs = std::max(1u, std::thread::hardware_concurrency());
    app.add_option("--games", o.games, "Games to play")->capture_default_str()->check(CLI::NonNegativeNumber);
    auto* bots = app.add_option("--bots", o.study.bots, "Bots at the table (2 to 8): the first characters by name")
                     ->capture_default_str()
                     ->check(CLI::Range(2, 8));
    app.add_option("--characters", o.study.characters,
                   "The characters that play, one bot each: A,B,C; NAME:flat plays NAME with emotions that bend "
                   "nothing, NAME:random draws every decision uniformly among the actions it may take")
        ->delimiter(',')
        ->excludes(bots);
    app.add_option("--config", o.study.config, "Rules (config.cfg); default: DIR/config.cfg, else built in")
        ->check(CLI::ExistingFile);
    app.add_option("--data", o.study.data, "Folder with emoConfig.xml, delays.xml, chat.xml and bots/")
        ->capture_default_str()
        ->check(CLI::ExistingDirectory);
    app.add_option("--seed", o.seed, "Seed of the run; game n plays with a seed drawn from it and n")
        ->capture_default_str();
    auto* jobs = app.add_option("--jobs", o.jobs, "Games played at once, each on its own thread")
                     ->capture_default_str()
                     ->check(CLI::Range(1u, 1024u));
    app.add_option("--shard", o.shard, "Play only every n-th game, from game i: i/n")->capture_default_str();
    app.add_option("--out", o.out, "CSV file for one row per game");
    auto* keep = app.add_flag("--keep-characters", o.keepCharacters,
                              "Each character carries what it felt from game to game, in memory");
    app.add_flag("--save-characters", o.saveCharacters, "With --keep-characters: write the characters back at the end")
        ->needs(keep);
    app.add_option("--trace", o.trace,
                   "Folder for the affect traces, one compact file per game (game-N.trace; export-trace makes JSON "
                   "Lines of them)");
    app.add_option("--max-steps", o.maxSteps, "Steps after which a game that has not ended is a stall")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);

    std::string schedule;
    app.add_option("--seats", o.study.seats, "Players at a table of a round robin or gauntlet (2 to 8)")
        ->check(CLI::Range(2, 8));
    app.add_option("--schedule", schedule,
                   "Seats drawn from each game's seed (drawn), every table of --seats characters in turn with the "
                   "seats rotated (round_robin), or only the tables with one character (\"gauntlet NAME\")");
    StudyCommand studyCommand;
    auto* studyFile = app.add_option("--study", studyCommand.file,
                                     "A study file: who plays, rules, data, games, seed, schedule, vary lines (the "
                                     "options above come from it; --jobs and --out still apply)")
                          ->check(CLI::ExistingFile);
    app.add_option("--json", studyCommand.json, "With --study: the summary also as JSON, with its provenance")
        ->needs(studyFile);
    app.add_option("--until-significant", studyCommand.untilSignificant,
                   "With --study: stop once two characters (A,B), or one character between two variants, differ "
                   "or are shown alike, at the study's error rates")
        ->delimiter(',')
        ->needs(studyFile);

    std::vector<std::string> inputs;
    std::string mergedOut;
    CLI::App* mergeCommand = app.add_subcommand("merge", "Join CSV files of shards into one, rows in game order");
    mergeCommand->add_option("files", inputs, "Shard files")->required()->check(CLI::ExistingFile);
    mergeCommand->add_option("--out", mergedOut, "The joined CSV file")->required();

    std::vector<std::string> traceInputs;
    std::string traceOut;
    CLI::App* exportCommand = app.add_subcommand(
        "export-trace", "Write affect traces (--trace's game-N.trace files) as JSON Lines, one object per record");
    exportCommand->add_option("files", traceInputs, "Trace files, in order")->required()->check(CLI::ExistingFile);
    exportCommand->add_option("--out", traceOut, "The JSON Lines file (standard output by default)");

    SignatureOptions signatureOptions;
    // This copy is taken before parsing. A top-level --jobs therefore does not reach the signature
    // subcommand; only its own --jobs changes it.
    signatureOptions.jobs = o.jobs;
    CLI::App* signatureCommand = app.add_subcommand(
        "signature",
        "Print the behaviour signature: one digest of the rows and affect traces of 200 seeded games each of 2, 4 "
        "and 8 bots. A change that leaves how games play alone leaves it alone.");
    signatureCommand
        ->add_option("--data", signatureOptions.data,
                     "Folder with config.cfg, emoConfig.xml, delays.xml, chat.xml and bots/")
        ->capture_default_str()
        ->check(CLI::ExistingDirectory);
    signatureCommand->add_option("--jobs", signatureOptions.jobs, "Games played at once (the digest is the same)")
        ->capture_default_str()
        ->check(CLI::Range(1u, 1024u));

    // Set before parsing so that parse errors already carry the invoked name.
    invokedAs = programName(argv[0]);
    if (const std::optional<int> status = parseArguments(app, invokedAs, argc, argv)) return *status;
    // Subcommands are handled first; the run options given with them are then not used.
    if (*mergeCommand) return merge(inputs, mergedOut);
    if (*signatureCommand) return signature(signatureOptions);
    if (*exportCommand) return exportTraces(traceInputs, traceOut);
    // A schedule that cannot be parsed ends with the failure status, not the bad-usage one.
    if (!schedule.empty() && !parseSchedule(schedule, o.study))
        return fail("--schedule takes drawn, round_robin or \"gauntlet NAME\", not \"" + schedule + "\"");
    // --seats without --schedule means a round robin.
    if (o.study.seats != 0 && schedule.empty()) o.study.schedule = Schedule::RoundRobin;
    // With --study, only --jobs and --out are passed from the command line, along with the version
    // and commit, and the study file supplies the rest.
    if (*studyFile) {
        studyCommand.jobs = o.jobs;
        studyCommand.out = o.out;
        studyCommand.version = *TOLVANE_VERSION ? TOLVANE_VERSION : "0";
        studyCommand.commit = TOLVANE_COMMIT;
        return runStudyCommand(studyCommand);
    }
    // jobs->count() tells whether --jobs was actually given, which run's --keep-characters check
    // needs.
    return run(o, jobs->count() > 0);
}
