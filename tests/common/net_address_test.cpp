// Server addresses as people write them: ports within 1-65535 only, never
// cut to 16 bits; "HOST:PORT" with both parts; failures that name the
// address and where it came from.
#include "net_address.h"

#include <gtest/gtest.h>

namespace tolvane::testing {
namespace {

// parsePort takes only plain decimal digits, with no sign or spaces. The value must be within
// 1-65535, however many leading zeros come first. A name that is not a known service gives
// nothing.
TEST(NetAddress, PortsAreNumbersWithin1To65535OrServiceNames) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> port;
    };
    const Case cases[] = {
        {"1", 1},
        {"8080", 8080},
        {"65535", 65535},
        {"000000000000000000009001", 9001},  // leading zeros change nothing
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"99999", std::nullopt},       // was cut to 34463
        {"4294967297", std::nullopt},  // 2^32 + 1: would wrap to 1 in 32 bits
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+80", std::nullopt},
        {" 80", std::nullopt},
        {"80 ", std::nullopt},
        {"9000:1", std::nullopt},
        {"8080abc", std::nullopt},
        {"no-such-service-anywhere", std::nullopt},
    };
    // The text is printed in quotes so that cases differing only by spaces can be told apart.
    for (const Case& c : cases) EXPECT_EQ(parsePort(c.text), c.port) << '"' << c.text << '"';
}

// parseServerAddress splits at the first colon. It gives either an address or a problem text,
// never both; the second argument is kept as the address's origin.
TEST(NetAddress, HostAndPortBothRequired) {
    struct Case {
        const char* text;
        std::optional<ServerAddress> address;
        const char* problem;
    };
    const Case cases[] = {
        {"localhost:8080", ServerAddress{"localhost", 8080, "--host"}, ""},
        {"127.0.0.1:1", ServerAddress{"127.0.0.1", 1, "--host"}, ""},
        {"game.example.org:65535", ServerAddress{"game.example.org", 65535, "--host"}, ""},
        {"localhost", std::nullopt, "\"localhost\" is not HOST:PORT"},
        {"", std::nullopt, "\"\" is not HOST:PORT"},
        {":8080", std::nullopt, "\":8080\" is not HOST:PORT"},
        {"localhost:", std::nullopt, "no port after ':'"},
        {"localhost:99999", std::nullopt, "port \"99999\" is not within 1-65535 (nor a TCP service name)"},
        {"localhost:0", std::nullopt, "port \"0\" is not within 1-65535 (nor a TCP service name)"},
        {"a:b:c", std::nullopt, "port \"b:c\" is not within 1-65535 (nor a TCP service name)"},
    };
    for (const Case& c : cases) {
        const AddressParse parsed = parseServerAddress(c.text, "--host");
        EXPECT_EQ(parsed.address, c.address) << c.text;
        EXPECT_EQ(parsed.problem, c.problem) << c.text;
    }
}

// Each failure text names host:port, then the origin in parentheses. With an empty origin the
// parentheses are left out, as the last case shows.
TEST(NetAddress, FailuresNameTheAddressAndItsOrigin) {
    const ServerAddress typed{"localhost", 8080, "--host"};
    const ServerAddress listed{"10.0.0.1", 7000, "hosts.cfg line 3"};
    EXPECT_EQ(connectFailureText(ConnectFailure::NoAnswer, typed), "no answer from localhost:8080 (--host)");
    EXPECT_EQ(connectFailureText(ConnectFailure::Refused, listed),
              "connection refused by 10.0.0.1:7000 (hosts.cfg line 3)");
    EXPECT_EQ(connectFailureText(ConnectFailure::UnknownHost, typed),
              "no IPv4 address known for localhost:8080 (--host)");
    EXPECT_EQ(connectFailureText(ConnectFailure::Failed, ServerAddress{"h", 1, ""}), "cannot connect to h:1");
}

}  // namespace
}  // namespace tolvane::testing
