// The bot's one connection to the server, as the bot logic sees it: connect
// to an address, send whole frames, take whole frames that have arrived, and
// tell when the connection has ended.
#pragma once

#include "hosts.h"
#include "protocol.h"

namespace tolvane::bot {

class Transport {
public:
    virtual ~Transport() = default;
    // One attempt on a fresh socket. True when the server accepted.
    virtual bool connect(const HostEntry& host) = 0;
    // The whole frame leaves, or the connection has failed; the bot does not
    // look at the outcome.
    virtual void send(const Message& message) = 0;
    // The next complete frame that has arrived, without waiting. When true,
    // `out` is overwritten whole: the frame, then zeros to the end of the
    // buffer (the bot reuses one buffer and reads past short payloads as 0).
    virtual bool receive(Message& out) = 0;
    // True once the connection has ended: the server closed it, a read
    // failed or a frame could not be sent. Frames that arrived before the
    // end are still handed out by receive(). Stays true until the next
    // connect(). Connections that never drop (in-memory links) keep false.
    virtual bool closed() const { return false; }
};

}  // namespace tolvane::bot
