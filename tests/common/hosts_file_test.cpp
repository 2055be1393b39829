// hosts.cfg split into words (host before the first ':', the rest as port,
// with their line), then read into servers with their lines, and problems.
#include "hosts_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_support.h"

namespace tolvane::testing {
namespace {

TEST(HostsFile, SplitsEveryWordAtItsFirstColon) {
    struct Case {
        const char* text;
        std::vector<HostsWord> words;
    };
    const Case cases[] = {
        {"", {}},
        {" \n\t \n", {}},
        {"10.0.0.1:7000\n10.0.0.2\n",
         {{"10.0.0.1:7000", "10.0.0.1", "7000", 1, true}, {"10.0.0.2", "10.0.0.2", "", 2, false}}},
        // Several words on a line, tabs and Windows line ends separate alike;
        // empty lines count.
        {"a:1 b:2\tc:3\r\n\n\nd:4\r\n",
         {{"a:1", "a", "1", 1, true},
          {"b:2", "b", "2", 1, true},
          {"c:3", "c", "3", 1, true},
          {"d:4", "d", "4", 4, true}}},
        // Empty parts and further colons stay as written.
        {":80 host: a:b:c ::",
         {{":80", "", "80", 1, true},
          {"host:", "host", "", 1, true},
          {"a:b:c", "a", "b:c", 1, true},
          {"::", "", ":", 1, true}}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(splitHostsWords(in), c.words) << c.text;
    }
}

TEST(HostsFile, ServersWithTheirLinesAndEveryBadWordReported) {
    struct Case {
        const char* text;
        std::vector<ServerAddress> servers;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"", {}, {}},
        // A word without a port takes the one before it, 8080 at first.
        {"localhost\n10.0.0.1:7000\n\n10.0.0.2\n",
         {{"localhost", 8080, "hosts.cfg line 1"},
          {"10.0.0.1", 7000, "hosts.cfg line 2"},
          {"10.0.0.2", 7000, "hosts.cfg line 4"}},
         {}},
        // Host names are kept as written, to be resolved when connecting.
        {"game.example.org:9000 localhost:65535",
         {{"game.example.org", 9000, "hosts.cfg line 1"}, {"localhost", 65535, "hosts.cfg line 1"}},
         {}},
        // A bad port is reported and carries nothing over; the good words stay.
        {"127.0.0.1:99999\n127.0.0.1\n127.0.0.1:0 127.0.0.1:9000:1\nhost: :80 127.0.0.1:9002",
         {{"127.0.0.1", 8080, "hosts.cfg line 2"}, {"127.0.0.1", 9002, "hosts.cfg line 4"}},
         {"hosts.cfg line 1: port \"99999\" is not within 1-65535 (nor a TCP service name)",
          "hosts.cfg line 3: port \"0\" is not within 1-65535 (nor a TCP service name)",
          "hosts.cfg line 3: port \"9000:1\" is not within 1-65535 (nor a TCP service name)",
          "hosts.cfg line 4: no port after ':'", "hosts.cfg line 4: \":80\" has no host before ':'"}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        const HostsList list = parseHostsList(in);
        EXPECT_EQ(list.servers, c.servers) << c.text;
        EXPECT_EQ(list.problems, c.problems) << c.text;
    }
}

TEST(HostsFile, ReadFromItsFileOrMissing) {
    TempDir dir("hostsfile");
    dir.write("hosts.cfg", "127.0.0.1:9000\ngame.example:99999\n");
    const HostsList list = readHostsList(dir.path() / "hosts.cfg");
    EXPECT_TRUE(list.found);
    EXPECT_EQ(list.servers, (std::vector<ServerAddress>{{"127.0.0.1", 9000, "hosts.cfg line 1"}}));
    EXPECT_EQ(list.problemsLine(), "hosts.cfg line 2: port \"99999\" is not within 1-65535 (nor a TCP service name)");
    const HostsList missing = readHostsList(dir.path() / "missing.cfg");
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.servers.empty());
    EXPECT_EQ(missing.problemsLine(), "");
}

}  // namespace
}  // namespace tolvane::testing
