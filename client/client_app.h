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
    MyFrame1* frame_ = nullptr;
    StartupFiles files_;
};

}  // namespace tolvane::client
