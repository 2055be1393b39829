// Where the window connects: the connect dialog's fields, the recent servers
// kept with the settings, and the box that says why no server answered.
#include "server_list_model.h"

#include <gtest/gtest.h>

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

// typedAddress trims blanks around both fields. It then gives either an address marked
// kTypedOrigin with an empty problem, or no address and one sentence naming the field to mend. A
// port outside 1 to 65535 fails, and so does a port holding a non-digit.
TEST(ConnectDialogFields, MakeAnAddressOrSayWhatToMend) {
    struct Case {
        const char* host;
        const char* port;
        std::optional<ServerAddress> address;
        const char* problem;
    };
    const Case cases[] = {
        {"localhost", "8080", ServerAddress{"localhost", 8080, kTypedOrigin}, ""},
        {"  game.example.org\t", " 65535 ", ServerAddress{"game.example.org", 65535, kTypedOrigin}, ""},
        {"127.0.0.1", "1", ServerAddress{"127.0.0.1", 1, kTypedOrigin}, ""},
        {"", "8080", std::nullopt, "Type the server's host name or address."},
        {"   ", "8080", std::nullopt, "Type the server's host name or address."},
        {"localhost:8080", "8080", std::nullopt, "A host name holds no spaces or ':'; the port goes in its own field."},
        {"my host", "8080", std::nullopt, "A host name holds no spaces or ':'; the port goes in its own field."},
        {"localhost", "", std::nullopt, "The port is a number from 1 to 65535."},
        {"localhost", "0", std::nullopt, "The port is a number from 1 to 65535."},
        {"localhost", "99999", std::nullopt, "The port is a number from 1 to 65535."},
        {"localhost", "80a", std::nullopt, "The port is a number from 1 to 65535."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + "|" + c.port);
        const AddressParse parsed = typedAddress(c.host, c.port);
        EXPECT_EQ(parsed.address, c.address);
        EXPECT_EQ(parsed.problem, c.problem);
    }
}

TEST(RecentServers, KeptTextsAreReadBackWithoutBadOrRepeatedOnes) {
    // Unreadable texts, a port over 65535, a repeat and the empty text are dropped, and the first
    // a.example:1 keeps its place.
    const RecentServers recent(
        {"a.example:1", "not an address", "b.example:99999", "a.example:1", "b.example:2", "", "c:3"});
    EXPECT_EQ(recent.kept(), (std::vector<std::string>{"a.example:1", "b.example:2", "c:3"}));

    std::vector<std::string> many;
    for (int i = 1; i <= 12; ++i) many.push_back("host" + std::to_string(i) + ":80");
    // Twelve valid texts in order with host8:80 last kept means the first kMaxRecent stay and the
    // rest go.
    const RecentServers capped(many);
    ASSERT_EQ(capped.servers().size(), RecentServers::kMaxRecent);
    EXPECT_EQ(capped.kept().back(), "host8:80");
}

TEST(RecentServers, TheLatestComesFirstOnceAndTheOldestGoes) {
    // remember puts the server first and says whether the list changed. A server is its host and
    // port, so a different origin alone is no change, while c:4 is new beside c:3.
    RecentServers recent({"a:1", "b:2", "c:3"});
    struct Step {
        ServerAddress reached;
        bool changed;
        std::vector<std::string> kept;
    };
    const Step steps[] = {
        {{"c", 3, "hosts.cfg line 2"}, true, {"c:3", "a:1", "b:2"}},
        {{"c", 3, kTypedOrigin}, false, {"c:3", "a:1", "b:2"}},    // first already
        {{"c", 4, "--host"}, true, {"c:4", "c:3", "a:1", "b:2"}},  // another port is another server
        {{"d", 5, ""}, true, {"d:5", "c:4", "c:3", "a:1", "b:2"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.reached.text());
        EXPECT_EQ(recent.remember(s.reached), s.changed);
        EXPECT_EQ(recent.kept(), s.kept);
    }
    // The origin of this time is not kept.
    EXPECT_EQ(recent.servers().front().origin, "");
    // Five new servers on top of the five kept make ten, and the cap cuts from the end. That drops
    // a:1 and b:2 and leaves c:3 last.
    for (int i = 0; i < 5; ++i) recent.remember({"new" + std::to_string(i), 80, ""});
    EXPECT_EQ(recent.kept().size(), RecentServers::kMaxRecent);
    EXPECT_EQ(recent.kept().back(), "c:3");  // a:1 and b:2 fell off the end
}

TEST(ConnectAttempts, TriesInOrderAndTheBoxNamesEveryFailure) {
    using Source = ConnectAttempts::Source;
    const ServerAddress first{"127.0.0.1", 7000, "hosts.cfg line 1"};
    const ServerAddress second{"localhost", 7001, "hosts.cfg line 3"};
    // next hands out the listed addresses in order and then nothing. Each failed records one line
    // for the address last handed out, either from a ConnectFailure or as the given text. The
    // file's problems follow those lines in the box.
    ConnectAttempts listed(Source::HostsFile, {first, second},
                           {"hosts.cfg line 2: port \"99999\" is not within 1-65535 (nor a TCP service name)"});
    EXPECT_EQ(listed.next(), first);
    listed.failed(ConnectFailure::Refused);
    EXPECT_EQ(listed.next(), second);
    EXPECT_EQ(listed.current(), second);
    // A failure given as text goes into the box word for word, with no prefix.
    listed.failed("localhost:7001 (hosts.cfg line 3) took the connection but sent nothing for 5 seconds");
    EXPECT_EQ(listed.next(), std::nullopt);
    listed.failed(ConnectFailure::NoAnswer);  // nothing is current: nothing to add
    EXPECT_EQ(listed.boxText(),
              "Couldn't connect to server. Check hosts.cfg and try again.\n"
              "\nconnection refused by 127.0.0.1:7000 (hosts.cfg line 1)"
              "\nlocalhost:7001 (hosts.cfg line 3) took the connection but sent nothing for 5 seconds"
              "\nhosts.cfg line 2: port \"99999\" is not within 1-65535 (nor a TCP service name)");

    // Without the file, the box does not send the person to it.
    for (const Source source : {Source::HostOption, Source::Typed}) {
        // Only a hosts-file source adds the advice to check hosts.cfg to the box's first line; the
        // other sources keep the bare sentence.
        const ServerAddress only{"localhost", 8080, source == Source::Typed ? kTypedOrigin : "--host"};
        ConnectAttempts one(source, {only});
        ASSERT_EQ(one.next(), only);
        one.failed(ConnectFailure::NoAnswer);
        EXPECT_EQ(one.boxText(), "Couldn't connect to server.\n\nno answer from " + only.described());
        EXPECT_EQ(one.boxText().find("hosts.cfg"), std::string::npos);
    }

    // With no file, or a file listing nothing, there is no failure to list, so the box gives that
    // reason in its place.
    EXPECT_EQ(ConnectAttempts::missingHostsFile().boxText(),
              "Couldn't connect to server. Check hosts.cfg and try again.\n\nThere is no hosts.cfg in this folder.");
    EXPECT_EQ(ConnectAttempts(Source::HostsFile, {}).boxText(),
              "Couldn't connect to server. Check hosts.cfg and try again.\n\nhosts.cfg lists no server.");
}

}  // namespace
}  // namespace tolvane::testing
