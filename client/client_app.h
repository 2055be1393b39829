// The application object: shows the main window and connects to a server,
// or offers a practice game when none answers.
#pragma once

#include <wx/wx.h>

#include "startup_files.h"

namespace tolvane::client {

class MyFrame1;

// `TolvaneClient` is this game's fixed name for the application; it keeps its spelling.
class TolvaneClient : public wxApp {
public:
    bool OnInit() override;
    // Where the window takes its files from; set before the application runs.
    void setStartup(StartupFiles files) { files_ = std::move(files); }

protected:
    MyFrame1* frame() const { return frame_; }

private:
    // Looks for a stop signal a few times a second: a timer runs in every
    // event loop, a dialog's included, where a handler of the toolkit's own
    // would wait for the main loop.
    void watchForStopSignals();

    MyFrame1* frame_ = nullptr;
    StartupFiles files_;
    wxTimer stopWatch_;
    bool stopping_ = false;
};

}  // namespace tolvane::client
