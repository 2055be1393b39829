// hosts.cfg split into words: host before the first ':', the rest as port.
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
        {"10.0.0.1:7000\n10.0.0.2\n", {{"10.0.0.1:7000", "10.0.0.1", "7000"}, {"10.0.0.2", "10.0.0.2", ""}}},
        // Several words on a line, tabs and Windows line ends separate alike.
        {"a:1 b:2\tc:3\r\nd:4\r\n", {{"a:1", "a", "1"}, {"b:2", "b", "2"}, {"c:3", "c", "3"}, {"d:4", "d", "4"}}},
        // Empty parts and further colons stay as written.
        {":80 host: a:b:c ::", {{":80", "", "80"}, {"host:", "host", ""}, {"a:b:c", "a", "b:c"}, {"::", "", ":"}}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(splitHostsWords(in), c.words) << c.text;
    }
}

TEST(HostsFile, AMissingFileHasNoWords) {
    TempDir dir("hostsfile");
    dir.write("hosts.cfg", "127.0.0.1:9000\ngame.example:tolvane\n");
    EXPECT_EQ(readHostsWords(dir.path() / "hosts.cfg"),
              (std::vector<HostsWord>{{"127.0.0.1:9000", "127.0.0.1", "9000"},
                                      {"game.example:tolvane", "game.example", "tolvane"}}));
    EXPECT_TRUE(readHostsWords(dir.path() / "missing.cfg").empty());
}

}  // namespace
}  // namespace tolvane::testing
