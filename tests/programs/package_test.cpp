// The Debian package as CPack built it from this build: unpacked into a
// temporary root with dpkg-deb, it holds the programs, the sample data, the
// manual pages, the service unit and the client's desktop files, and its
// programs run from there: the server checks the shipped configuration, and
// three bots play a game, taking from the shipped data what their folder lacks.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bot_table.h"
#include "program_run.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where CPack left the package, and the prefix it installs under.
const fs::path kPackageDir = TOLVANE_PACKAGE_DIR;
const fs::path kPrefix = fs::path(TOLVANE_INSTALL_PREFIX).relative_path();

std::optional<fs::path> thePackage() {
    std::optional<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kPackageDir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("tolvane_") && name.ends_with(".deb")) {
            if (found) return std::nullopt;  // more than one: which was built now is unclear
            found = entry.path();
        }
    }
    return found;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class Package : public ::testing::Test {
protected:
    void SetUp() override {
        const std::optional<fs::path> deb = thePackage();
        ASSERT_TRUE(deb) << "no single tolvane_*.deb in " << kPackageDir;
        deb_ = *deb;
        ASSERT_EQ(std::system(("dpkg-deb -x " + quoted(deb_) + " " + quoted(root_.path())).c_str()), 0);
        prefix_ = root_.path() / kPrefix;
    }
    std::string field(const std::string& name) {
        TempDir out("tolvane_field");
        const std::string command = "dpkg-deb -f " + quoted(deb_) + " " + name + " > " + quoted(out.path() / "f");
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out.read("f");
    }

    TempDir root_{"tolvane_root"};
    fs::path deb_;
    fs::path prefix_;
};

TEST_F(Package, HoldsWhatAnInstallationNeeds) {
    EXPECT_EQ(field("Package"), "tolvane\n");
    const std::string depends = field("Depends");
    for (const char* library : {"libc6", "libstdc++6", "libtinyxml2", "libsqlite3"})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    std::vector<fs::path> files = {"bin/tolvane-server",
                                   "bin/tolvane-bot",
                                   "share/tolvane/config.cfg",
                                   "share/tolvane/hosts.cfg",
                                   "share/tolvane/delays.xml",
                                   "share/tolvane/chat.xml",
                                   "share/tolvane/emoConfig.xml",
                                   "share/tolvane/bots/greta.xml",
                                   "share/man/man6/tolvane-server.6.gz",
                                   "share/man/man6/tolvane-bot.6.gz",
                                   "lib/systemd/system/tolvane-server.service"};
    if (TOLVANE_HAS_CLIENT) {
        EXPECT_NE(depends.find("libwxgtk3.2"), std::string::npos) << depends;
        for (const char* f :
             {"bin/tolvane-client", "share/man/man6/tolvane-client.6.gz", "share/applications/tolvane.desktop",
              "share/icons/hicolor/scalable/apps/tolvane.svg", "share/icons/hicolor/48x48/apps/tolvane.png"})
            files.push_back(f);
    }
    for (const fs::path& f : files) EXPECT_TRUE(fs::is_regular_file(prefix_ / f)) << f;
    const std::string unit = readAll(prefix_ / "lib/systemd/system/tolvane-server.service");
    EXPECT_NE(unit.find("ExecStart=" + (fs::path("/") / kPrefix / "bin/tolvane-server").string() + " --dir "),
              std::string::npos)
        << unit;
}

TEST_F(Package, TheServerChecksTheShippedConfiguration) {
    TempDir empty("tolvane_check");
    const RunResult r = runToEnd(prefix_ / "bin/tolvane-server", {"--check"}, empty);
    ASSERT_TRUE(r.status.has_value());
    EXPECT_EQ(*r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("configuration: " + (prefix_ / "share/tolvane/config.cfg").string() + "\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nTradeTax 10000\n"), std::string::npos) << r.out;
}

TEST_F(Package, ThreeBotsPlayAGameFromTheShippedData) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    TempDir table("tolvane_table");
    TempDir bots("tolvane_bots");
    const std::uint16_t port = freePort();
    table.write("config.cfg", shortGameConfig(port, 3));
    // Only the pauses are the bots' own, so the game is quick; the rest is shipped.
    bots.write("delays.xml", kNoDelays);
    const fs::path log = table.path() / "server.log";
    ChildProcess server(prefix_ / "bin/tolvane-server", table.path(), "server",
                        {"--dir", table.path().string(), "--log", log.string()});
    // A bot that finds no server ends at once: the server must listen first.
    ASSERT_TRUE(
        waitUntil([&] { return table.read("server.log").find(" listening on port ") != std::string::npos; }, 10s))
        << table.read("server.out");
    const auto named = [&] {
        const std::string text = table.read("server.log");
        std::size_t n = 0;
        for (std::size_t at = text.find(" is now "); at != std::string::npos; at = text.find(" is now ", at + 1)) ++n;
        return n;
    };
    std::vector<std::unique_ptr<ChildProcess>> players;
    for (std::size_t b = 0; b < 3; ++b) {
        players.push_back(std::make_unique<ChildProcess>(
            prefix_ / "bin/tolvane-bot", bots.path(), "bot" + std::to_string(b),
            std::vector<std::string>{"--dir", bots.path().string(), "--host", "127.0.0.1:" + std::to_string(port)}));
        ASSERT_TRUE(waitUntil([&] { return named() == b + 1; }, 20s)) << table.read("server.log");
    }
    ASSERT_TRUE(
        waitUntil([&] { return table.read("server.log").find(" game over: won by ") != std::string::npos; },
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())))
        << table.read("server.log");
    for (auto& p : players) EXPECT_TRUE(p->stop(SIGTERM, 5s).has_value());
    EXPECT_TRUE(server.stop(SIGTERM, 5s).has_value());

    EXPECT_TRUE(fs::is_regular_file(bots.path() / "bots/greta.xml")) << "the shipped characters, copied";
    EXPECT_NE(bots.read("bot0.out").find("characters: copied from " + (prefix_ / "share/tolvane/bots").string()),
              std::string::npos)
        << bots.read("bot0.out");
}

}  // namespace
}  // namespace tolvane::testing
