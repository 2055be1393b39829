// Digests of the files a study read, with the program's version and commit.
#include "provenance.h"

#include <fstream>
#include <set>

#include "signature.h"

namespace tolvane::sim {

namespace fs = std::filesystem;

std::string fileDigest(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened still gets an entry, marked "unreadable", rather than failing
    // the whole provenance.
    if (!in) return "unreadable";
    Fnv1a64 digest;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) digest.add(buffer, static_cast<std::size_t>(in.gcount()));
    return hex64(digest.value());
}

Provenance studyProvenance(const std::string& version, const std::string& commit, const StudyOptions& options,
                           const Study& study, const fs::path& studyFile) {
    Provenance p;
    p.version = version;
    p.commit = commit;
    const auto add = [&](const std::string& role, const fs::path& path) {
        // Only the path that is shown is normalized; the digest is read through the path as given.
        p.files.push_back({role, path.lexically_normal().string(), fileDigest(path)});
    };
    if (!studyFile.empty()) add("study", studyFile);
    fs::path rules = options.config;
    // An explicit rules file wins; otherwise data/config.cfg is listed only if it exists, and with
    // neither no "rules" entry is added.
    if (rules.empty() && fs::exists(options.data / "config.cfg")) rules = options.data / "config.cfg";
    if (!rules.empty()) add("rules", rules);
    // These three are listed even when missing, and then their digest reads "unreadable".
    for (const char* name : {"emoConfig.xml", "delays.xml", "chat.xml"}) add("data", options.data / name);
    std::set<std::string> seen;
    for (const bot::Character& c : study.cast)
        if (seen.insert(c.path).second) add("character", c.path);
    Fnv1a64 rulesText;
    // The digest is taken over the configuration as the study holds it, so it can differ from the
    // rules file's digest when study settings change the rules.
    rulesText.add(configText(study.config));
    p.rulesInEffect = hex64(rulesText.value());
    return p;
}

std::string Provenance::text() const {
    std::string out = "# sim " + version + ", commit " + commit + "\n";
    out += "# rules in effect " + rulesInEffect + "; files read (FNV-1a 64):\n";
    for (const File& f : files) out += "#   " + f.digest + "  " + f.role + "  " + f.path + "\n";
    return out;
}

nlohmann::json Provenance::json() const {
    nlohmann::json files_ = nlohmann::json::array();
    for (const File& f : files) files_.push_back({{"role", f.role}, {"path", f.path}, {"fnv1a64", f.digest}});
    return {{"version", version}, {"commit", commit}, {"rules_in_effect_fnv1a64", rulesInEffect}, {"files", files_}};
}

}  // namespace tolvane::sim
