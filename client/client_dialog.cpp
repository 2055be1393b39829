// What every dialog shares: its place under the main window, sending, and
// whole-number fields.
#include "dialogs.h"
#include "main_frame.h"
#include "main_window_model.h"
#include "wx_text.h"

namespace tolvane::client {

ClientDialog::ClientDialog(MyFrame1* frame, const wxString& title, long style)
    : wxDialog(frame, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style), frame_(frame) {}

ClientState& ClientDialog::state() { return frame_->state(); }

void ClientDialog::send(const Message& m) { frame_->sendMessage(m); }

void ClientDialog::close() {
    if (IsModal()) EndModal(kCancelId);
}

wxSpinCtrl* ClientDialog::spin(wxWindow* parent, int id, int max, int minWidth) {
    auto* field = new wxSpinCtrl(parent, id, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, max, 0);
    field->SetMinSize(wxSize(std::max(minWidth, field->GetBestSize().GetWidth()), -1));
    return field;
}

wxStaticText* label(wxWindow* parent, const std::string& text, int minWidth) {
    auto* l = new wxStaticText(parent, wxID_ANY, ui(text));
    if (minWidth > 0) l->SetMinSize(wxSize(minWidth, -1));
    return l;
}

wxButton* ClientDialog::button(wxWindow* parent, int id, const char* text, std::function<void()> clicked,
                               int minWidth) {
    auto* b = new wxButton(parent, id, text);
    if (minWidth > 0) b->SetMinSize(wxSize(std::max(minWidth, b->GetBestSize().GetWidth()), -1));
    b->Bind(wxEVT_BUTTON, [clicked](wxCommandEvent&) { clicked(); });
    return b;
}

wxButton* ClientDialog::sendButton(int id, const char* text, std::function<Message()> request, int minWidth) {
    return button(
        this, id, text,
        [this, request] {
            send(request());
            close();
        },
        minWidth);
}

wxButton* ClientDialog::cancelButton(int minWidth) {
    return button(
        this, kCancelId, "Cancel", [this] { close(); }, minWidth);
}

wxBoxSizer* ClientDialog::row(std::initializer_list<wxButton*> buttons) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : buttons) sizer->Add(b, 0, wxRIGHT, 4);
    return sizer;
}

wxFlexGridSizer* ClientDialog::resourceFields(std::array<wxSpinCtrl*, kResourceCount>& fields,
                                              const std::function<int(int)>& max) {
    auto* table = new wxFlexGridSizer(kResourceCount, 2, 4);
    for (int k = 0; k < kResourceCount; ++k) table->Add(label(this, resourceName(k)));
    for (int k = 0; k < kResourceCount; ++k) {
        wxSpinCtrl* field = spin(this, resourceControlId(k), max(k), 40);
        fields[static_cast<std::size_t>(k)] = field;
        table->Add(field);
    }
    return table;
}

wxFlexGridSizer* ClientDialog::resourceTable(const std::array<std::string, kResourceCount>& cells) {
    auto* table = new wxFlexGridSizer(kResourceCount, 2, 12);
    for (int k = 0; k < kResourceCount; ++k) table->Add(label(this, resourceName(k)));
    for (const std::string& cell : cells) table->Add(label(this, cell), 0, wxALIGN_CENTER_HORIZONTAL);
    return table;
}

void ClientDialog::refit() {
    Layout();
    GetSizer()->SetSizeHints(this);
}

bool ClientDialog::react(const DialogReaction& r) {
    if (r.logLine) frame_->appendLog(*r.logLine);
    if (r.close) close();
    return r.close;
}

std::array<int, kResourceCount> ClientDialog::values(const std::array<wxSpinCtrl*, kResourceCount>& fields) {
    std::array<int, kResourceCount> a{};
    for (std::size_t k = 0; k < kResourceCount; ++k) a[k] = fields[k]->GetValue();
    return a;
}

void ClientDialog::onSpin(wxSpinCtrl* field, std::function<void(int)> changed) {
    field->Bind(wxEVT_SPINCTRL, [field, changed](wxSpinEvent&) { changed(field->GetValue()); });
    field->Bind(wxEVT_TEXT, [field, changed](wxCommandEvent&) { changed(field->GetValue()); });
}

}  // namespace tolvane::client
