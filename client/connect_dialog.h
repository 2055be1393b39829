// File > "Connect to server...": a host name or address and a port, with the
// recent servers to pick from. What the fields make is the model's call
// (server_list_model.h); the dialog only shows it.
#pragma once

#include <wx/wx.h>

#include <optional>

#include "server_list_model.h"

namespace tolvane::client {

class ConnectDialog : public wxDialog {
public:
    ConnectDialog(wxWindow* parent, const RecentServers& recent);

    // The address typed or picked; set once the dialog ended with "Connect".
    const std::optional<ServerAddress>& address() const { return address_; }

private:
    void pick(int index);
    void connect();

    const RecentServers& recent_;
    wxComboBox* host_ = nullptr;
    wxTextCtrl* port_ = nullptr;
    wxStaticText* problem_ = nullptr;
    std::optional<ServerAddress> address_;
};

}  // namespace tolvane::client
