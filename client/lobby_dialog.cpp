// The lobby: who has joined and who is ready; the own name and readiness.
#include <wx/config.h>
#include <wx/display.h>

#include "dialogs.h"
#include "main_frame.h"
#include "text_format.h"
#include "wx_text.h"

namespace tolvane::client {

namespace {
// The settings key of the name last taken in a lobby, kept with the
// window's settings.
const wxString kNameKey = "/Lobby/Name";
}  // namespace

lobbyDialog::lobbyDialog(MyFrame1* frame) : ClientDialog(frame, "Lobby"), model_(frame->state()) {
    auto* table = new wxFlexGridSizer(3, 2, 12);
    table->Add(label(this, ""));
    table->Add(label(this, "Player"));
    table->Add(label(this, ""));
    for (int i = 0; i < kMaxPlayers; ++i) {
        table->Add(label(this, format("%d", i)));
        names_[static_cast<std::size_t>(i)] = label(this, "");
        statuses_[static_cast<std::size_t>(i)] = label(this, "");
        table->Add(names_[static_cast<std::size_t>(i)]);
        table->Add(statuses_[static_cast<std::size_t>(i)]);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Made before the field it names, so that a screen reader reads it first.
    wxStaticText* nameLabel = label(this, "Your name:");
    nameField_ = new wxTextCtrl(this, kLobbyNameFieldId, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    // Wide enough for the longest name the server takes, in the field's font.
    const int textWidth = nameField_->GetTextExtent(wxString('W', kMaxNameBytes + 1)).GetWidth();
    nameField_->SetMinSize(wxSize(textWidth + nameField_->GetSizeFromTextSize(0).GetWidth(), -1));
    auto* change = new wxButton(this, kLobbyChangeNameId, "Change Name");
    ready_ = new wxButton(this, kLobbyReadyId, "Ready");
    row->Add(nameLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(nameField_, 1, wxRIGHT, 4);
    row->Add(change, 0, wxRIGHT, 4);
    row->Add(ready_, 0);
    notice_ = label(this, "");
    notice_->SetForegroundColour(*wxRED);
    notice_->Hide();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(table, 1, wxEXPAND | wxALL, 8);
    main->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    main->Add(notice_, 0, wxALL, 8);
    SetSizer(main);
    show();
    // The name taken last time waits in the field, selected: Enter takes it
    // again, typing replaces it. Tab goes on to "Change Name" and "Ready";
    // Enter elsewhere presses "Ready".
    wxString kept;
    if (wxConfigBase* settings = wxConfigBase::Get(); settings != nullptr && settings->Read(kNameKey, &kept))
        nameField_->ChangeValue(kept);
    nameField_->SetFocus();
    nameField_->SelectAll();
    ready_->SetDefault();
    placeBesideLog();

    change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { changeName(); });
    nameField_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { changeName(); });
    ready_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { send(LobbyModel::ready(state())); });
}

void lobbyDialog::changeName() {
    const std::string text = utf8(nameField_->GetValue());
    // The request goes out all the same; the person learns why the table
    // will keep the old name.
    const std::optional<std::string> problem = LobbyModel::nameProblem(text);
    notice_->SetLabel(problem ? ui(*problem) : wxString());
    notice_->Wrap(GetClientSize().GetWidth() - 16);
    notice_->Show(problem.has_value());
    if (auto m = LobbyModel::changeName(text)) send(*m);
    if (wxConfigBase* settings = wxConfigBase::Get(); settings != nullptr && !problem && !text.empty()) {
        settings->Write(kNameKey, ui(text));
        settings->Flush();
    }
    refit();
}

void lobbyDialog::placeBesideLog() {
    // The lobby leaves the main window's log readable (it says which server
    // this is, or why the chat is empty): beside it where the screen has
    // room, else as far right as the screen allows, level with its top.
    wxWindow* log = wxWindow::FindWindowByName("log", frame_);
    if (log == nullptr || !log->IsShownOnScreen()) return;
    const wxRect logRect = log->GetScreenRect();
    const int display = wxDisplay::GetFromWindow(frame_);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : static_cast<unsigned>(display)).GetClientArea();
    const wxSize size = GetSize();
    const int x = std::max(area.GetLeft(), std::min(logRect.GetRight() + 8, area.GetRight() - size.x));
    const int y = std::max(area.GetTop(), std::min(logRect.GetTop(), area.GetBottom() - size.y));
    Move(x, y);
}

void lobbyDialog::show() {
    for (std::size_t i = 0; i < kMaxPlayers; ++i) {
        names_[i]->SetLabel(ui(model_.rows()[i].name));
        statuses_[i]->SetLabel(ui(model_.rows()[i].status));
    }
    ready_->SetLabel(ui(model_.readyLabel()));
    refit();
}

bool lobbyDialog::handleMessage(const Message& m) {
    if (model_.handleMessage(m, state().ownIndex)) {
        close();
        return true;
    }
    if (m.type() == MsgPlayerInfo) show();
    return false;
}

}  // namespace tolvane::client
