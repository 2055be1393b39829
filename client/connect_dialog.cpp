// The "Connect to server" dialog.
#include "connect_dialog.h"

#include "window_ids.h"
#include "wx_text.h"

namespace tolvane::client {

ConnectDialog::ConnectDialog(wxWindow* parent, const RecentServers& recent)
    : wxDialog(parent, wxID_ANY, "Connect to server"), recent_(recent) {
    wxArrayString choices;
    for (const ServerAddress& s : recent_.servers()) choices.Add(ui(s.text()));
    // With no recent server the fields start with an empty host and kDefaultPort; otherwise with
    // the list's first entry, the same one pick(0) fills in.
    const ServerAddress latest = recent_.servers().empty() ? ServerAddress{"", kDefaultPort, ""} : recent_.servers()[0];
    host_ = new wxComboBox(this, kConnectHostFieldId, ui(latest.host), wxDefaultPosition, wxDefaultSize, choices,
                           wxTE_PROCESS_ENTER);
    // Wide enough for a long host name.
    host_->SetMinSize(wxSize(host_->GetTextExtent(wxString('W', 24)).GetWidth(), -1));
    port_ = new wxTextCtrl(this, kConnectPortFieldId, ui(std::to_string(latest.port)), wxDefaultPosition, wxDefaultSize,
                           wxTE_PROCESS_ENTER);
    // Sized to a seven-character sample, wider than any five-digit port.
    port_->SetMinSize(wxSize(port_->GetTextExtent("6553566").GetWidth(), -1));
    // Empty until connect() reports a problem with the typed address; red so it stands out.
    problem_ = new wxStaticText(this, wxID_ANY, "");
    problem_->SetForegroundColour(*wxRED);

    auto* fields = new wxFlexGridSizer(2, 4, 8);
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, "Host name or address:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(host_, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "Port:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(port_, 0);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* connectButton = new wxButton(this, kConnectButtonId, "Connect");
    buttons->Add(connectButton, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    connectButton->SetDefault();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(fields, 0, wxEXPAND | wxALL, 8);
    main->Add(problem_, 0, wxLEFT | wxRIGHT, 8);
    main->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(main);
    Centre();

    // Picking from the list fills both fields; Enter in either field and the Connect button all
    // run the same check in connect().
    host_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) { pick(e.GetSelection()); });
    host_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { connect(); });
    port_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { connect(); });
    connectButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { connect(); });
}

void ConnectDialog::pick(int index) {
    // An index outside the recent list is ignored, so a stale or missing selection leaves the
    // fields untouched.
    if (index < 0 || static_cast<std::size_t>(index) >= recent_.servers().size()) return;
    const ServerAddress& s = recent_.servers()[static_cast<std::size_t>(index)];
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields triggers no other
    // handler.
    host_->ChangeValue(ui(s.host));
    port_->ChangeValue(ui(std::to_string(s.port)));
}

void ConnectDialog::connect() {
    AddressParse parsed = typedAddress(utf8(host_->GetValue()), utf8(port_->GetValue()));
    // The label is set on every attempt, so an earlier problem is replaced by what this parse
    // reports.
    problem_->SetLabel(ui(parsed.problem));
    if (!parsed.address) {
        // Refit so a longer problem text is not cut off; the dialog stays open for a correction.
        Fit();
        return;
    }
    // Kept for address() before EndModal hands wxID_OK back to the caller of ShowModal.
    address_ = std::move(parsed.address);
    EndModal(wxID_OK);
}

}  // namespace tolvane::client
