// The hall's HTTP face on its own port: the page (/ and /hall.js), the same
// figures as JSON (/hall.json) and Prometheus metrics (/metrics). It only
// reads: every answer is drawn from a fresh HallView that `latest` returns,
// and nothing it serves changes a table. It runs on threads of its own, so
// `latest` must be safe to call from another thread (the hall hands out a
// copy taken on its loop). Listen on loopback unless the operator says
// otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hall_view.h"

namespace tolvane::hall {

class WebServer {
public:
    // `port` 0 takes a free port; port() tells which once started.
    WebServer(std::string address, std::uint16_t port, std::function<HallView()> latest);
    ~WebServer();  // stops
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds and starts serving. False, with one line in `error`, when the
    // address cannot be bound or start() was called before (a WebServer
    // serves once).
    bool start(std::string& error);
    // Stops serving and waits for the server's threads; safe to call twice.
    void stop();
    // The port listened on, or 0 before start().
    std::uint16_t port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tolvane::hall
