#include "client_app.h"

#include "main_frame.h"

namespace tolvane::client {

bool TolvaneClient::OnInit() {
    frame_ = new MyFrame1(nullptr);
    frame_->Show(true);
    SetTopWindow(frame_);
    if (frame_->connectToServer()) return true;
    wxMessageBox("Couldn't connect to server. Check hosts.cfg and try again.", "Connection error", wxOK, frame_);
    frame_->Destroy();
    return false;
}

}  // namespace tolvane::client
