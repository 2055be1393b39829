// What every dialog offers the main window: a look at each received message
// before the window applies it itself.
#pragma once

#include "protocol.h"

namespace tolvane::client {

// `MessageHandler` is this game's fixed name for this interface.
class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    // Sees each message before the main window applies it. True when the
    // message closed the dialog; the window does not depend on it.
    virtual bool handleMessage(const Message& m) = 0;
};

}  // namespace tolvane::client
