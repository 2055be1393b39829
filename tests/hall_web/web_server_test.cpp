// The web server over loopback: what each route answers, that every answer
// reads the view afresh, and how it refuses what it does not serve.
#include "web_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "hall_page.h"
#include "hall_report.h"

namespace tolvane::hall {
namespace {

// A hall whose view the test sets; the server reads it from its own threads.
class FakeHall {
public:
    // Set under the lock, so a server thread never reads a view that is half assigned.
    void set(HallView v) {
        std::lock_guard lock(mutex_);
        view_ = std::move(v);
    }
    // Counts every call, even one that then throws, so a test can tell whether a route asked for
    // the view at all. The throw happens inside the lock, which lock_guard releases on unwinding.
    HallView copy() {
        ++reads;
        std::lock_guard lock(mutex_);
        if (failing) throw std::runtime_error("no view");
        return view_;
    }
    // Atomic because the test thread and the server threads touch these fields without the mutex.
    std::atomic<int> reads{0};
    std::atomic<bool> failing{false};

private:
    std::mutex mutex_;
    HallView view_;
};

// One playing table whose single player's cash is the only varied figure, so calls with different
// arguments give different JSON and metrics.
HallView oneTable(const std::string& name, int cash) {
    HallView v;
    TableView t;
    t.name = name;
    t.state = "playing";
    t.players.resize(1);
    t.players[0].name = "Ann";
    t.players[0].cash = cash;
    v.tables = {t};
    v.counters.gamesFinished = 4;
    return v;
}

class WebServerTest : public ::testing::Test {
protected:
    // The view is set before start, so the first request already finds Oak. Port 0 asks the system
    // for a free port, which port() then reports.
    void SetUp() override {
        hall.set(oneTable("Oak", 10));
        std::string error;
        ASSERT_TRUE(server.start(error)) << error;
        ASSERT_NE(server.port(), 0);
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
        client->set_read_timeout(5, 0);
    }

    FakeHall hall;
    // The server holds a callback, not a view. Members are destroyed in reverse order, so the
    // server goes before the hall its lambda reads.
    WebServer server{"127.0.0.1", 0, [this] { return hall.copy(); }};
    std::unique_ptr<httplib::Client> client;
};

TEST_F(WebServerTest, EachRouteAnswersWithItsTypeAndBody) {
    struct Case {
        const char* path;
        const char* type;
        std::string body;
    };
    const HallView view = oneTable("Oak", 10);
    // Expected bodies come from the same functions the routes use, so this checks routing and
    // headers, not rendering.
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", std::string(hallPageHtml())},
        {"/hall.js", "text/javascript; charset=utf-8", std::string(hallPageScript())},
        {"/hall.json", "application/json", hallJson(view)},
        {"/metrics", "text/plain; version=0.0.4; charset=utf-8", hallMetrics(view)},
    };
    for (const Case& c : cases) {
        auto res = client->Get(c.path);
        ASSERT_TRUE(res) << c.path << ": " << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store") << c.path;
        EXPECT_EQ(res->body, c.body) << c.path;
    }
    // The page may run its own script and nothing else.
    auto page = client->Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
}

TEST_F(WebServerTest, EveryAnswerReadsTheViewAfresh) {
    auto first = client->Get("/hall.json");
    // Changed between the two requests: a cached answer would still show Oak.
    hall.set(oneTable("Elm", 77));
    auto second = client->Get("/hall.json");
    auto metrics = client->Get("/metrics");
    ASSERT_TRUE(first && second && metrics);
    EXPECT_EQ(first->body, hallJson(oneTable("Oak", 10)));
    EXPECT_EQ(second->body, hallJson(oneTable("Elm", 77)));
    EXPECT_EQ(metrics->body, hallMetrics(oneTable("Elm", 77)));
    // The page and its script are fixed: they do not read the hall.
    int reads = hall.reads;
    ASSERT_TRUE(client->Get("/"));
    ASSERT_TRUE(client->Get("/hall.js"));
    EXPECT_EQ(hall.reads, reads);
}

TEST_F(WebServerTest, RefusesWhatItDoesNotServe) {
    struct Case {
        const char* what;
        std::function<httplib::Result()> request;
        int status;
    };
    // Other methods on a known path get 404 too, not 405. A 100000-byte body is refused with 413.
    const Case cases[] = {
        {"unknown path", [&] { return client->Get("/tables"); }, 404},
        {"a path below a route", [&] { return client->Get("/hall.json/x"); }, 404},
        {"POST", [&] { return client->Post("/hall.json", "{}", "application/json"); }, 404},
        {"DELETE", [&] { return client->Delete("/"); }, 404},
        {"a body past the bound", [&] { return client->Post("/", std::string(100000, 'x'), "text/plain"); }, 413},
    };
    for (const Case& c : cases) {
        auto res = c.request();
        ASSERT_TRUE(res) << c.what << ": " << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status) << c.what;
    }
    // Still serving afterwards.
    auto res = client->Get("/hall.json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(WebServerTest, AViewThatCannotBeReadIsAServerErrorNotACrash) {
    // A throwing callback becomes a 500; the next request gets 200, so the failure left nothing
    // behind.
    hall.failing = true;
    auto failed = client->Get("/metrics");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    hall.failing = false;
    auto res = client->Get("/metrics");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(WebServerTest, IdleConnectionsDoNotHoldItHostage) {
    // Six silent connections, more than the server's four workers: each is
    // let go after a second of silence, so a real request is answered within
    // about a second, well inside its three (the library's default of five
    // seconds would miss it).
    std::vector<int> sockets;
    for (int i = 0; i < 6; ++i) {
        // Raw sockets that connect and then send nothing, each tying up a worker until the server
        // lets it go.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        sockets.push_back(fd);
    }
    client->set_read_timeout(3, 0);
    auto res = client->Get("/hall.json");
    // Closed only after the request, so the silent connections were open the whole time it waited.
    for (int fd : sockets) ::close(fd);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
}

TEST(WebServer, AddressItCannotTakeIsOneLineOfError) {
    WebServer first("127.0.0.1", 0, [] { return HallView{}; });
    std::string error;
    ASSERT_TRUE(first.start(error)) << error;
    struct Case {
        const char* what;
        std::string address;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"a port taken by another server", "127.0.0.1", first.port()},
        {"an address of no interface here (TEST-NET-1)", "192.0.2.1", 0},
    };
    for (const Case& c : cases) {
        WebServer second(c.address, c.port, [] { return HallView{}; });
        error.clear();
        EXPECT_FALSE(second.start(error)) << c.what;
        EXPECT_NE(error.find(c.address + ":" + std::to_string(c.port)), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
        // A failed start leaves port() at 0.
        EXPECT_EQ(second.port(), 0) << c.what;
    }
}

TEST(WebServer, StopsOnceAndServesOnce) {
    WebServer server("127.0.0.1", 0, [] { return HallView{}; });
    EXPECT_EQ(server.port(), 0);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    const std::uint16_t port = server.port();
    std::string again;
    // A second start on a running server fails and still gives a message.
    EXPECT_FALSE(server.start(again));
    EXPECT_FALSE(again.empty());
    server.stop();
    server.stop();
    httplib::Client client("127.0.0.1", port);
    // A one-second connect timeout lets the refused connection show quickly.
    client.set_connection_timeout(1, 0);
    EXPECT_FALSE(client.Get("/hall.json")) << "still listening after stop()";
}

TEST(WebServer, StopsWithoutHavingStarted) {
    WebServer server("127.0.0.1", 0, [] { return HallView{}; });
    // Stop before any start must return and leave port() at 0.
    server.stop();
    EXPECT_EQ(server.port(), 0);
}

}  // namespace
}  // namespace tolvane::hall
