#include "client_app.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <csignal>

#include "main_frame.h"
#include "program.h"

namespace tolvane::client {

bool TolvaneClient::OnInit() {
    watchForStopSignals();
    // The toolkit's own complaints (a settings file that cannot be written)
    // go to standard error, not into a box that pops up at exit.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    // The window's size and place are kept in $XDG_CONFIG_HOME (~/.config),
    // which may not exist yet.
    SetAppName("tolvane");
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxString settings = wxStandardPaths::Get().GetUserConfigDir();
    if (!wxFileName::DirExists(settings)) wxFileName::Mkdir(settings, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    frame_ = new MyFrame1(nullptr, files_);
    frame_->Show(true);
    SetTopWindow(frame_);
    if (frame_->connectToServer() || frame_->offerPracticeGame()) return true;
    frame_->Destroy();
    return false;
}

void TolvaneClient::watchForStopSignals() {
    // Asked to stop, the window closes as if the person had closed it, with
    // every dialog it shows, so a practice game it started stops too.
    catchStopSignals();
    stopWatch_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (stopSignal() == 0 || stopping_ || frame_ == nullptr) return;
        stopping_ = true;
        frame_->stopBySignal();
    });
    stopWatch_.Start(200);
}

}  // namespace tolvane::client
