// The HTTP server, on Debian's cpp-httplib: one listening thread and a small
// pool of workers, bounded requests, and only GET routes.
#include "web_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "hall_page.h"
#include "hall_report.h"

namespace tolvane::hall {

namespace {

// Few workers: the page polls every two seconds and scrapers come rarely.
// A kept-alive connection holds a worker while it idles, so it is let go
// after a second; a client that stops mid-request, after the read timeout.
constexpr std::size_t kWorkers = 4;
constexpr time_t kKeepAliveSeconds = 1;
constexpr std::size_t kMostRequestBody = 4096;
constexpr auto kStartWait = std::chrono::seconds(5);

// The page runs only its own script and reads only its own JSON.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; connect-src 'self'; style-src 'unsafe-inline'";

void serveText(httplib::Response& res, std::string_view body, const char* type) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(body.data(), body.size(), type);
}

}  // namespace

struct WebServer::Impl {
    std::string address;
    std::uint16_t requestedPort;
    std::function<HallView()> latest;
    httplib::Server http;
    std::thread thread;
    bool started = false;  // an httplib::Server serves once
    std::uint16_t boundPort = 0;
};

WebServer::WebServer(std::string address, std::uint16_t port, std::function<HallView()> latest)
    : impl_(std::make_unique<Impl>()) {
    impl_->address = std::move(address);
    impl_->requestedPort = port;
    impl_->latest = std::move(latest);
}

WebServer::~WebServer() { stop(); }

std::uint16_t WebServer::port() const { return impl_->boundPort; }

bool WebServer::start(std::string& error) {
    Impl& m = *impl_;
    if (m.started) {
        error = "the web server was started before";
        return false;
    }
    m.started = true;
    httplib::Server& http = m.http;
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // httplib's default also sets SO_REUSEPORT, which would let a second
    // hall share the port unnoticed; SO_REUSEADDR alone allows a restart.
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_payload_max_length(kMostRequestBody);
    http.set_keep_alive_timeout(kKeepAliveSeconds);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        serveText(res, "the hall could not be read\n", "text/plain; charset=utf-8");
    });
    http.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Security-Policy", kPagePolicy);
        serveText(res, hallPageHtml(), "text/html; charset=utf-8");
    });
    http.Get("/hall.js", [](const httplib::Request&, httplib::Response& res) {
        serveText(res, hallPageScript(), "text/javascript; charset=utf-8");
    });
    http.Get("/hall.json", [&m](const httplib::Request&, httplib::Response& res) {
        serveText(res, hallJson(m.latest()), "application/json");
    });
    http.Get("/metrics", [&m](const httplib::Request&, httplib::Response& res) {
        serveText(res, hallMetrics(m.latest()), "text/plain; version=0.0.4; charset=utf-8");
    });

    errno = 0;
    int port = m.requestedPort;
    bool bound = port == 0 ? (port = http.bind_to_any_port(m.address)) > 0 : http.bind_to_port(m.address, port);
    if (!bound) {
        int cause = errno;
        error = "cannot listen on " + m.address + ":" + std::to_string(m.requestedPort) +
                (cause ? std::string(": ") + std::strerror(cause) : std::string());
        return false;
    }
    m.boundPort = static_cast<std::uint16_t>(port);
    m.thread = std::thread([&http] { http.listen_after_bind(); });
    // stop() can end the listening loop only once it runs.
    auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (!http.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!http.is_running()) {
        error = "the web server did not start";
        stop();
        return false;
    }
    return true;
}

void WebServer::stop() {
    Impl& m = *impl_;
    if (!m.thread.joinable()) return;
    m.http.stop();
    m.thread.join();
}

}  // namespace tolvane::hall
