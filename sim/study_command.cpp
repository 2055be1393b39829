// Playing a study file and printing what it answers.
#include "study_command.h"

#include <cstdio>
#include <fstream>
#include <optional>

#include "answers.h"
#include "provenance.h"
#include "study_file.h"

namespace tolvane::sim {

namespace fs = std::filesystem;

namespace {

// Prints the message to stderr after a "sim: " prefix and returns 1, the status the command uses
// for a study or file that cannot be used.
int fail(const std::string& what) {
    std::fprintf(stderr, "sim: %s\n", what.c_str());
    return 1;
}

// The sink's way of ending the run once the sequential test has decided.
struct Decided {};

// With one variant the path is used as given; otherwise ".vK" (K counting from 1) goes before the
// extension, so "out/rows.csv" for the first of three variants becomes "out/rows.v1.csv", and
// "rows" with no extension becomes "rows.v1".
std::string variantFile(const std::string& out, std::size_t variant, std::size_t variants) {
    if (variants == 1) return out;
    const fs::path p(out);
    return (p.parent_path() / (p.stem().string() + ".v" + std::to_string(variant + 1) + p.extension().string()))
        .string();
}

// A round robin of 6 tables of 4 seats has a cycle of 24, so 50 games leave 50 % 24 = 2 over and
// get the note. It is called with the games actually played, which can fall short of the planned
// count when a sequential test stops early.
std::string scheduleLine(const Study& study, std::uint64_t games) {
    if (study.schedule == Schedule::Drawn) return "seats drawn from each game's seed";
    std::string line = std::string(study.schedule == Schedule::Gauntlet ? "gauntlet" : "round robin") + " of " +
                       std::to_string(study.tables.size()) + (study.tables.size() == 1 ? " table" : " tables") +
                       ", seats rotated, even every " + std::to_string(study.cycle()) + " games";
    if (games % study.cycle() != 0) line += " (not a whole number of them here: seats not exactly even)";
    return line;
}

}  // namespace

// Every variant is loaded as its own Study, with the file's seed and step limit, before any game
// is played. The variants therefore share seeds, and a broken variant fails the command before any
// output.
int runStudyCommand(const StudyCommand& command) {
    StudyFile file;
    std::vector<Variant> variants;
    std::vector<Study> studies;
    try {
        file = readStudyFile(command.file);
        // The command line's characters replace the file's after readStudyFile has validated them,
        // so they are checked again against the variant count below.
        if (!command.untilSignificant.empty()) file.untilSignificant = command.untilSignificant;
        variants = studyVariants(file);
        for (const Variant& v : variants) {
            Study study = loadStudy(variantOptions(file, v));
            study.seed = file.seed;
            study.maxSteps = file.maxSteps;
            studies.push_back(std::move(study));
        }
    } catch (const StudyError& e) {
        return fail(e.what());
    }
    // studyVariants always yields at least one variant, because each vary line keeps at least one
    // non-empty value, so front() has an element; the cast names come from the first variant.
    const Study& first = studies.front();
    std::vector<std::string> cast;
    for (const bot::Character& c : first.cast) cast.push_back(c.name);
    const auto inCast = [&](const std::string& name) {
        return std::find(cast.begin(), cast.end(), name) != cast.end();
    };

    // The sequential stop: two characters, or one between two variants.
    const std::vector<std::string>& until = file.untilSignificant;
    // Accepted shapes are two characters with no vary lines, or one character with exactly two
    // variants; an empty list means no sequential stop.
    if (until.size() > 2 || (until.size() == 1 && variants.size() != 2) || (until.size() == 2 && variants.size() != 1))
        return fail("--until-significant takes two characters, or one character of a study with two variants");
    for (const std::string& name : until)
        if (!inCast(name)) return fail("--until-significant: \"" + name + "\" does not play in this study");
    std::optional<SequentialTest> sequential;
    if (!until.empty()) sequential.emplace(file.alpha, file.beta, file.effect);

    // Whose wins the variants compare: the characters a trait is varied of,
    // else everyone.
    std::vector<std::string> focus;
    // A trait target such as "Ilse.extraversion" gives "Ilse", the text before the last dot; each
    // name is kept once.
    for (const Vary& v : file.vary)
        if (v.kind == Setting::Kind::Trait) {
            const std::string name = v.target.substr(0, v.target.rfind('.'));
            if (std::find(focus.begin(), focus.end(), name) == focus.end()) focus.push_back(name);
        }
    if (focus.empty()) focus = cast;
    VariantComparison comparison(variants.size(), focus);

    // Streams stay unopened without an output path, and the sink and the closing loop test
    // is_open, so rows are then only tallied.
    std::vector<std::ofstream> csv(variants.size());
    if (!command.out.empty())
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const std::string path = variantFile(command.out, v, variants.size());
            csv[v].open(path, std::ios::binary | std::ios::trunc);
            if (!csv[v]) return fail(path + ": cannot be written");
            csv[v] << csvHeader(first.seats());
        }
    std::vector<Tally> tallies(variants.size());
    // Counts the games that reached the sink, which is less than file.games when the sequential
    // test decides first; the reports use this count.
    std::uint64_t played = 0;
    // Gets one row per variant for the same game, in study order, on the calling thread.
    const auto sink = [&](const std::vector<GameRow>& rows) {
        ++played;
        for (std::size_t v = 0; v < rows.size(); ++v) {
            if (csv[v].is_open()) csv[v] << csvRow(rows[v]);
            tallies[v].add(rows[v]);
            if (rows[v].ending == Ending::Stalled)
                std::fprintf(stderr, "sim: game %llu stalled (seed %llu): not ended after %llu steps\n",
                             static_cast<unsigned long long>(rows[v].game),
                             static_cast<unsigned long long>(rows[v].seed),
                             static_cast<unsigned long long>(rows[v].steps));
        }
        if (variants.size() > 1) comparison.add(rows);
        if (!sequential) return;
        // Gives the name in the winning seat, or an empty string when winnerSeat is negative (no
        // winner), which never equals a cast name.
        const auto winner = [](const GameRow& row) {
            return row.winnerSeat >= 0 ? row.seats[static_cast<std::size_t>(row.winnerSeat)] : std::string();
        };
        // Only games won by one of the two characters are counted, with true when the first won;
        // games won by anyone else or by no one add nothing.
        if (until.size() == 2) {
            const std::string w = winner(rows[0]);
            if (w == until[0] || w == until[1]) sequential->add(w == until[0]);
        } else {
            // A game counts only when neither variant stalled and the character won under exactly
            // one of them; true means it won under variant 1 only.
            const bool a = winner(rows[0]) == until[0];
            const bool b = winner(rows[1]) == until[0];
            if (rows[0].ending != Ending::Stalled && rows[1].ending != Ending::Stalled && a != b) sequential->add(a);
        }
        // Throwing ends runVariants early; the catch below swallows it, and played and the tallies
        // keep every game up to the deciding one.
        if (sequential->decision() != SequentialTest::Decision::Open) throw Decided{};
    };
    try {
        runVariants(studies, file.games, command.jobs, sink);
    } catch (const Decided&) {
    } catch (const StudyError& e) {
        return fail(e.what());
    }
    // Closing flushes the buffered rows, so write errors show only after close.
    for (std::size_t v = 0; v < csv.size(); ++v) {
        if (!csv[v].is_open()) continue;
        csv[v].close();
        if (!csv[v]) return fail(variantFile(command.out, v, variants.size()) + ": write failed");
    }

    std::string castLine;
    for (const std::string& name : cast) castLine += (castLine.empty() ? "" : ", ") + name;
    std::string text = "study " + fs::path(command.file).filename().string() + ": seed " + std::to_string(file.seed) +
                       ", " + std::to_string(played) + " games of " + std::to_string(first.seats()) + " bots (" +
                       castLine + "), " + scheduleLine(first, played) + "\n";
    nlohmann::json json;
    json["study"] = {{"file", command.file},
                     {"seed", file.seed},
                     {"games", played},
                     {"games_planned", file.games},
                     {"seats", first.seats()},
                     {"characters", cast},
                     {"schedule", first.schedule == Schedule::Drawn
                                      ? "drawn"
                                      : (first.schedule == Schedule::Gauntlet ? "gauntlet" : "round_robin")},
                     {"cycle", first.cycle()}};
    json["variants"] = nlohmann::json::array();
    // Any stalled game under any variant turns the exit status into 3.
    bool stalled = false;
    std::vector<std::string> labels;
    for (std::size_t v = 0; v < variants.size(); ++v) {
        const Tally& t = tallies[v];
        labels.push_back(variants[v].label);
        if (variants.size() > 1)
            text += "\nvariant " + std::to_string(v + 1) + " of " + std::to_string(variants.size()) + ": " +
                    variants[v].label + "\n";
        text += t.summary().text() + "\n" + seatText(t) + "\n" + ratingText(t.rating()) + "\n" +
                headToHeadText(t.headToHead());
        nlohmann::json entry = tallyJson(t);
        entry["label"] = variants[v].label;
        json["variants"].push_back(std::move(entry));
        stalled = stalled || t.summary().stalled() > 0;
    }
    if (variants.size() > 1) {
        const std::vector<VariantPair> table = comparison.table();
        text += "\n" + variantText(table, labels);
        json["variant_tests"] = variantJson(table);
    }
    if (sequential) {
        const bool two = until.size() == 2;
        const std::string a = two ? until[0] : until[0] + " under variant 1";
        const std::string b = two ? until[1] : until[0] + " under variant 2";
        const SequentialTest::Decision d = sequential->decision();
        // Open means the planned games ran out before the test reached a decision.
        std::string verdict = d == SequentialTest::Decision::FirstBetter    ? a + " wins more often"
                              : d == SequentialTest::Decision::SecondBetter ? b + " wins more often"
                              : d == SequentialTest::Decision::NoDifference
                                  ? "no difference of the effect or more"
                                  : "no decision within the study's " + std::to_string(file.games) + " games";
        char line[512];
        std::snprintf(line, sizeof line,
                      "\nsequential test (Wald SPRT, two-sided; alpha %.3g, beta %.3g, effect %.3g): %s against %s\n"
                      "  after %llu games, %llu decisive (%llu to %llu): %s\n",
                      file.alpha, file.beta, file.effect, a.c_str(), b.c_str(), static_cast<unsigned long long>(played),
                      static_cast<unsigned long long>(sequential->firstWins() + sequential->secondWins()),
                      static_cast<unsigned long long>(sequential->firstWins()),
                      static_cast<unsigned long long>(sequential->secondWins()), verdict.c_str());
        text += line;
        json["sequential"] = {{"first", a},
                              {"second", b},
                              {"alpha", file.alpha},
                              {"beta", file.beta},
                              {"effect", file.effect},
                              {"games", played},
                              {"first_wins", sequential->firstWins()},
                              {"second_wins", sequential->secondWins()},
                              {"decision", decisionName(d)}};
    }
    // The provenance describes the first variant's options only.
    const Provenance provenance =
        studyProvenance(command.version, command.commit, variantOptions(file, variants.front()), first, command.file);
    text += "\n" + provenance.text();
    json["provenance"] = provenance.json();
    std::fputs(text.c_str(), stdout);
    // The JSON is written after the text is already printed, so a failure here returns 1 even
    // though the summary went out.
    if (!command.json.empty()) {
        std::ofstream out(command.json, std::ios::binary | std::ios::trunc);
        out << json.dump(2) << '\n';
        out.close();
        if (!out) return fail(command.json + ": cannot be written");
    }
    return stalled ? 3 : 0;
}

}  // namespace tolvane::sim
