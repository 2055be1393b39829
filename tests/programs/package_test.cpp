// The Debian packages as scripts/package built them (package_build, a fixture
// run first): their control fields and contents; then the packages installed
// with dpkg into a scratch root, their maintainer scripts run outside a chroot
// with DPKG_ROOT set (as dpkg does for --force-script-chrootless). There the
// administrator's edits to /etc are taken, the server started as its systemd
// unit's command lines say plays a game of two bots that take the shipped
// data, the hall checks and starts; purging the packages then leaves nothing
// behind. systemd itself does not run: what it would do (the environment
// file, the state folder) the test does as the unit describes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "bot_table.h"
#include "program_run.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kPackageDir = TOLVANE_PACKAGE_DIR;

struct Shell {
    int status = -1;
    std::string out;  // standard output and standard error
};

Shell shell(const std::string& command) {
    Shell r;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void append(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::app);
    out << text;
}

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \n");
    return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(" \n") - b + 1);
}

// The one package of that name in kPackageDir.
std::optional<fs::path> packageFile(const std::string& name) {
    std::optional<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kPackageDir, error)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with(name + "_") && file.ends_with(".deb")) {
            if (found) return std::nullopt;  // more than one: which was built now is unclear
            found = entry.path();
        }
    }
    return found;
}

std::string field(const fs::path& deb, const std::string& name) {
    return trimmed(shell("dpkg-deb -f " + quoted(deb) + " " + name).out);
}

const std::vector<std::string> kPackages = {"tolvane-data", "tolvane-server", "tolvane-bot", "tolvane-client",
                                            "tolvane-sim"};

TEST(Packages, EachHoldsItsPartWithFittingFields) {
    const std::string arch = trimmed(shell("dpkg --print-architecture").out);
    struct Case {
        std::string package;
        bool archAll;
        std::vector<std::string> files;
        std::vector<std::string> depends;     // each in Depends
        std::vector<std::string> notDepends;  // none in Depends
    };
    const std::vector<Case> cases = {
        {"tolvane-data",
         true,
         {"./usr/share/tolvane/config.cfg", "./usr/share/tolvane/hall.cfg", "./usr/share/tolvane/emoConfig.xml",
          "./usr/share/tolvane/bots/greta.xml", "./usr/share/doc/tolvane-data/copyright"},
         {},
         {"libc6"}},
        {"tolvane-server",
         false,
         {"./usr/games/tolvane-server", "./usr/games/tolvane-hall", "./etc/tolvane/config.cfg",
          "./etc/tolvane/hall.cfg", "./etc/default/tolvane-server", "./etc/default/tolvane-hall",
          "./lib/systemd/system/tolvane-server.service", "./lib/systemd/system/tolvane-hall.service",
          "./usr/share/man/man6/tolvane-server.6.gz", "./usr/share/man/man6/tolvane-hall.6.gz"},
         {"tolvane-data (= ", "libc6", "libstdc++6", "libsqlite3", "libtinyxml2"},
         // A headless server: no toolkit, no display.
         {"wx", "gtk", "libx11", "tolvane-client"}},
        {"tolvane-bot",
         false,
         {"./usr/games/tolvane-bot", "./usr/share/man/man6/tolvane-bot.6.gz"},
         {"tolvane-data (= ", "libtinyxml2"},
         {"wx", "gtk"}},
        {"tolvane-client",
         false,
         {"./usr/games/tolvane-client", "./usr/share/applications/tolvane.desktop",
          "./usr/share/icons/hicolor/scalable/apps/tolvane.svg", "./usr/share/icons/hicolor/48x48/apps/tolvane.png",
          "./usr/share/man/man6/tolvane-client.6.gz"},
         {"tolvane-data (= ", "libwxgtk3.2"},
         {}},
        {"tolvane-sim",
         false,
         {"./usr/games/tolvane-sim", "./usr/share/man/man6/tolvane-sim.6.gz",
          "./usr/share/tolvane-sim/scripts/tournament", "./usr/share/tolvane-sim/scripts/plot-affect",
          "./usr/share/tolvane-sim/deploy/slurm/tournament.sbatch", "./usr/share/tolvane-sim/deploy/slurm/merge.sbatch",
          "./usr/share/tolvane-sim/deploy/slurm/example.study"},
         {"tolvane-data (= ", "python3"},
         {"wx", "gtk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        const std::optional<fs::path> deb = packageFile(c.package);
        ASSERT_TRUE(deb) << "no single " << c.package << "_*.deb in " << kPackageDir;
        EXPECT_EQ(field(*deb, "Architecture"), c.archAll ? "all" : arch);
        EXPECT_EQ(field(*deb, "Section"), "games");
        EXPECT_EQ(field(*deb, "Maintainer"), "Tolvane developers <dev@tolvane.org>");
        const std::string contents = shell("dpkg-deb -c " + quoted(*deb)).out;
        for (const std::string& f : c.files) EXPECT_NE(contents.find(" " + f + "\n"), std::string::npos) << f;
        // Programs only where the games section puts them.
        EXPECT_EQ(contents.find("/usr/bin/"), std::string::npos) << contents;
        const std::string depends = field(*deb, "Depends");
        for (const std::string& d : c.depends) EXPECT_NE(depends.find(d), std::string::npos) << d << " in " << depends;
        for (const std::string& d : c.notDepends)
            EXPECT_EQ(depends.find(d), std::string::npos) << d << " in " << depends;
    }
    // The configuration in /etc is the administrator's: conffiles, kept on upgrades.
    const std::optional<fs::path> server = packageFile("tolvane-server");
    ASSERT_TRUE(server);
    TempDir control("tolvane_control");
    ASSERT_EQ(shell("dpkg-deb -e " + quoted(*server) + " " + quoted(control.path() / "DEBIAN")).status, 0);
    const std::string conffiles = control.read("DEBIAN/conffiles");
    for (const char* f : {"/etc/tolvane/config.cfg", "/etc/tolvane/hall.cfg", "/etc/default/tolvane-server",
                          "/etc/default/tolvane-hall"})
        EXPECT_NE(conffiles.find(std::string(f) + "\n"), std::string::npos) << f << " in " << conffiles;
}

// A scratch root with an empty dpkg database of its own.
class ScratchRoot {
public:
    ScratchRoot() {
        fs::create_directories(admin() / "info");
        fs::create_directories(admin() / "updates");
        std::ofstream(admin() / "status").flush();
    }
    const fs::path& path() const { return dir_.path(); }
    fs::path admin() const { return dir_.path() / "var/lib/dpkg"; }
    fs::path operator/(const fs::path& absolute) const { return dir_.path() / absolute.relative_path(); }
    // dpkg on this root; the packages' dependencies outside this project are
    // not installed there, so they are not asked for.
    Shell dpkg(const std::string& args) const {
        return shell("dpkg --root=" + quoted(path()) + " --force-script-chrootless --force-depends " + args);
    }

private:
    TempDir dir_{"tolvane_dpkg_root"};
};

// A unit's command line as systemd runs it: ${NAME} is one word, $NAME is
// split at spaces; then every absolute path is taken inside `root`.
std::vector<std::string> commandOf(const std::string& unit, const std::string& key,
                                   const std::map<std::string, std::string>& env, const ScratchRoot& root) {
    std::istringstream lines(unit);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(key + "=")) continue;
        std::vector<std::string> words;
        std::istringstream in(line.substr(key.size() + 1));
        for (std::string w; in >> w;) {
            if (w.starts_with("${") && w.ends_with("}")) {
                words.push_back(env.at(w.substr(2, w.size() - 3)));
            } else if (w.starts_with("$")) {
                std::istringstream split(env.at(w.substr(1)));
                for (std::string part; split >> part;) words.push_back(part);
            } else {
                words.push_back(w);
            }
        }
        for (std::string& w : words)
            if (w.starts_with("/")) w = (root / w).string();
        return words;
    }
    return {};
}

// Environment= then EnvironmentFile= (KEY=VALUE lines, # comments).
std::map<std::string, std::string> environmentOf(const std::string& unit, const ScratchRoot& root) {
    std::map<std::string, std::string> env;
    const auto assign = [&](const std::string& text) {
        std::istringstream in(text);
        for (std::string word; in >> word;)
            if (const auto eq = word.find('='); eq != std::string::npos) env[word.substr(0, eq)] = word.substr(eq + 1);
    };
    std::istringstream lines(unit);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Environment=")) assign(line.substr(12));
        if (line.starts_with("EnvironmentFile=-")) {
            std::istringstream file(readAll(root / line.substr(17)));
            for (std::string l; std::getline(file, l);) {
                if (l.empty() || l.starts_with("#")) continue;
                const auto eq = l.find('=');
                if (eq == std::string::npos) continue;
                std::string value = l.substr(eq + 1);
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                env[l.substr(0, eq)] = value;
            }
        }
    }
    return env;
}

// Whether something listens on 127.0.0.1:port and nothing on any other
// address with that port (from /proc/net/tcp).
bool listensOnLoopbackOnly(std::uint16_t port) {
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", port);
    bool loopback = false;
    std::istringstream lines(readAll("/proc/net/tcp"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string slot, local, remote, state;
        in >> slot >> local >> remote >> state;
        if (state != "0A" || !local.ends_with(hex)) continue;
        if (local.starts_with("0100007F:"))
            loopback = true;
        else
            return false;
    }
    return loopback;
}

// What is left in the root but dpkg's own database: files and links, and
// folders of this project's name (empty folders such as /etc stay, as they
// would on a real system).
std::vector<std::string> leftOver(const ScratchRoot& root) {
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root.path()); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == root.admin()) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string relative = it->path().lexically_relative(root.path()).string();
        if (!it->is_directory() || it->is_symlink() || relative.find("tolvane") != std::string::npos)
            found.push_back(relative);
    }
    return found;
}

TEST(Packages, InstallPlayAGameFromEtcAndPurge) {
    ASSERT_EQ(geteuid(), 0u) << "dpkg installs files owned by root: the test runs as root";
    const fs::path hostLink = "/etc/systemd/system/multi-user.target.wants/tolvane-server.service";
    const bool hostHadLink = fs::exists(fs::symlink_status(hostLink));
    ScratchRoot root;
    std::string debs;
    for (const std::string& p : kPackages) {
        const std::optional<fs::path> deb = packageFile(p);
        ASSERT_TRUE(deb) << p;
        debs += " " + quoted(*deb);
    }
    const Shell installed = root.dpkg("-i" + debs);
    ASSERT_EQ(installed.status, 0) << installed.out;

    // The maintainer scripts enabled both services, in the scratch root only.
    for (const char* unit : {"tolvane-server.service", "tolvane-hall.service"})
        EXPECT_TRUE(fs::is_symlink(root / (std::string("/etc/systemd/system/multi-user.target.wants/") + unit)))
            << unit;
    EXPECT_EQ(fs::exists(fs::symlink_status(hostLink)), hostHadLink) << "the host's own systemd was touched";

    // The administrator's edits: the server on loopback and another port (in
    // /etc/default), and a short game (in /etc/tolvane/config.cfg: a later
    // line for the same key wins).
    const std::uint16_t port = freePort();
    const fs::path defaults = root / "/etc/default/tolvane-server";
    std::string text = readAll(defaults);
    ASSERT_NE(text.find("\nADDRESS=0.0.0.0\n"), std::string::npos) << text;
    text.replace(text.find("\nADDRESS=0.0.0.0\n"), 17, "\nADDRESS=127.0.0.1\n");
    ASSERT_NE(text.find("\nOPTIONS=\n"), std::string::npos) << text;
    text.replace(text.find("\nOPTIONS=\n"), 10, "\nOPTIONS=\"--port " + std::to_string(port) + "\"\n");
    std::ofstream(defaults) << text;
    std::string shortGame = shortGameConfig(port, 2);
    shortGame.erase(0, shortGame.find('\n') + 1);  // the port stays the file's (8080): OPTIONS overrides it
    append(root / "/etc/tolvane/config.cfg", "\n" + shortGame);

    // The unit as systemd would run it: its environment, its state folder,
    // the check first.
    const std::string unit = readAll(root / "/lib/systemd/system/tolvane-server.service");
    const std::map<std::string, std::string> env = environmentOf(unit, root);
    fs::create_directories(root / "/var/lib/tolvane");
    const std::vector<std::string> pre = commandOf(unit, "ExecStartPre", env, root);
    const std::vector<std::string> start = commandOf(unit, "ExecStart", env, root);
    ASSERT_GE(pre.size(), 2u) << unit;
    ASSERT_GE(start.size(), 2u) << unit;
    EXPECT_EQ(start.front(), (root / "/usr/games/tolvane-server").string());
    TempDir work("tolvane_unit");
    const RunResult check = runToEnd(pre.front(), {pre.begin() + 1, pre.end()}, work);
    ASSERT_TRUE(check.status.has_value());
    EXPECT_EQ(*check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("configuration: " + (root / "/etc/tolvane/config.cfg").string() + "\n"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("\nBuildingsNeeded 2\n"), std::string::npos) << check.out;

    {
        ChildProcess server(start.front(), work.path(), "server", {start.begin() + 1, start.end()});
        ASSERT_TRUE(
            waitUntil([&] { return work.read("server.out").find(" listening on port ") != std::string::npos; }, 10s))
            << work.read("server.out");
        EXPECT_TRUE(listensOnLoopbackOnly(port));
        // The bots' folder holds only their pauses (none, for a quick game);
        // characters, emotions and chat come from the shipped data.
        TempDir bots("tolvane_bots");
        bots.write("delays.xml", kNoDelays);
        std::vector<std::unique_ptr<ChildProcess>> players;
        for (int b = 0; b < 2; ++b)
            players.push_back(
                std::make_unique<ChildProcess>(root / "/usr/games/tolvane-bot", bots.path(), "bot" + std::to_string(b),
                                               std::vector<std::string>{"--dir", bots.path().string(), "--host",
                                                                        "127.0.0.1:" + std::to_string(port)}));
        EXPECT_TRUE(
            waitUntil([&] { return work.read("server.out").find(" game over: won by ") != std::string::npos; }, 60s))
            << work.read("server.out");
        for (auto& p : players) EXPECT_TRUE(p->stop(SIGTERM, 5s).has_value());
        EXPECT_TRUE(server.stop(SIGTERM, 5s).has_value());
        // Whichever bot comes first copies the shipped characters into the
        // folder they share.
        const std::string botLogs = bots.read("bot0.out") + bots.read("bot1.out");
        EXPECT_NE(botLogs.find("characters: copied from " + (root / "/usr/share/tolvane/bots").string()),
                  std::string::npos)
            << botLogs;
    }
    // The state file went where StateDirectory= puts it.
    EXPECT_TRUE(fs::is_regular_file(root / "/var/lib/tolvane/tolvane.db"));

    // The hall from its unit: its configuration checks (its characters taken
    // inside the scratch root, where the administrator points them), and it
    // listens where /etc/default says.
    {
        const std::uint16_t hallPort = freePort();
        const fs::path hallCfg = root / "/etc/tolvane/hall.cfg";
        const std::string hallText = readAll(hallCfg);
        EXPECT_NE(hallText.find("\nCharacters /usr/share/tolvane\n"), std::string::npos) << hallText;
        append(hallCfg, "\nCharacters " + (root / "/usr/share/tolvane").string() + "\nWebPort 0\n");
        append(root / "/etc/default/tolvane-hall",
               "ADDRESS=127.0.0.1\nOPTIONS=\"--port " + std::to_string(hallPort) + "\"\n");
        const std::string hallUnit = readAll(root / "/lib/systemd/system/tolvane-hall.service");
        const std::map<std::string, std::string> hallEnv = environmentOf(hallUnit, root);
        const std::vector<std::string> hallPre = commandOf(hallUnit, "ExecStartPre", hallEnv, root);
        const std::vector<std::string> hallStart = commandOf(hallUnit, "ExecStart", hallEnv, root);
        ASSERT_GE(hallPre.size(), 2u) << hallUnit;
        ASSERT_GE(hallStart.size(), 2u) << hallUnit;
        const RunResult hallCheck = runToEnd(hallPre.front(), {hallPre.begin() + 1, hallPre.end()}, work);
        ASSERT_TRUE(hallCheck.status.has_value());
        EXPECT_EQ(*hallCheck.status, 0) << hallCheck.out << hallCheck.err;
        ChildProcess hall(hallStart.front(), work.path(), "hall", {hallStart.begin() + 1, hallStart.end()});
        EXPECT_TRUE(
            waitUntil([&] { return work.read("hall.out").find("hall: listening on port ") != std::string::npos; }, 10s))
            << work.read("hall.out");
        EXPECT_TRUE(listensOnLoopbackOnly(hallPort));
        EXPECT_TRUE(hall.stop(SIGTERM, 5s).has_value());
    }
    EXPECT_TRUE(fs::is_regular_file(root / "/var/lib/tolvane/hall.db"));

    // Removed, the programs go and the edited configuration stays; purged,
    // nothing is left: not the configuration, the state or the links.
    const Shell removed = root.dpkg("--remove tolvane-server");
    ASSERT_EQ(removed.status, 0) << removed.out;
    EXPECT_FALSE(fs::exists(root / "/usr/games/tolvane-server"));
    EXPECT_TRUE(fs::is_regular_file(root / "/etc/tolvane/config.cfg"));
    const Shell purged = root.dpkg("--purge tolvane-server tolvane-bot tolvane-client tolvane-sim tolvane-data");
    ASSERT_EQ(purged.status, 0) << purged.out;
    const std::vector<std::string> left = leftOver(root);
    std::string listing;
    for (const std::string& f : left) listing += f + "\n";
    EXPECT_TRUE(left.empty()) << listing;
    EXPECT_EQ(fs::exists(fs::symlink_status(hostLink)), hostHadLink) << "the host's own systemd was touched";
}

}  // namespace
}  // namespace tolvane::testing
