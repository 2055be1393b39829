// What every dialog shares: its place under the main window, sending, and
// whole-number fields, and the keys: Enter, Escape and a visible focus.
#include "dialogs.h"
// After dialogs.h, which brings wx.h: a weak reference needs wxWindow whole.
#include <wx/weakref.h>

#include <memory>

#include "main_frame.h"
#include "main_window_model.h"
#include "wx_text.h"

namespace tolvane::client {

namespace {

// The buttons that carry out what a dialog is for, in the order in which
// one of them is taken as the dialog's default (the one Enter presses):
// the own action first, then an offer, then an acceptance.
constexpr std::array<int, 8> kConfirmIds = {kBuyButtonId,  kTradeButtonId, kStealButtonId, kPeekButtonId,
                                            kConspireOkId, kAuctionOpenId, kOfferButtonId, kAcceptButtonId};

// Whether the focus mark suits this control: those that show a text of
// their own and no caret.
bool markable(wxWindow* w) {
    return dynamic_cast<wxButton*>(w) != nullptr || dynamic_cast<wxCheckBox*>(w) != nullptr ||
           dynamic_cast<wxChoice*>(w) != nullptr;
}

}  // namespace

ClientDialog::ClientDialog(MyFrame1* frame, const wxString& title, long style)
    : wxDialog(frame, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style), frame_(frame) {
    // Escape presses "Cancel", which each dialog makes mean what giving up
    // means there (passing, declining, or just closing).
    SetEscapeId(kCancelId);
    showFocus(this);
}

int ClientDialog::ShowModal() {
    if (GetDefaultItem() == nullptr) {
        for (int id : kConfirmIds) {
            if (auto* b = dynamic_cast<wxButton*>(FindWindow(id))) {
                b->SetDefault();
                break;
            }
        }
    }
    // A number field keeps Escape to itself under GTK; the dialog takes it.
    std::function<void(wxWindow*)> passEscape = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            if (dynamic_cast<wxSpinCtrl*>(child) != nullptr)
                child->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
                    if (event.GetKeyCode() != WXK_ESCAPE || !EmulateButtonClickIfPresent(GetEscapeId())) event.Skip();
                });
            passEscape(child);
        }
    };
    passEscape(this);
    return wxDialog::ShowModal();
}

void showFocus(wxWindow* top) {
    auto marked = std::make_shared<wxWeakRef<wxWindow>>();
    top->Bind(wxEVT_CHILD_FOCUS, [marked](wxChildFocusEvent& event) {
        event.Skip();
        wxWindow* focused = wxWindow::FindFocus();
        if (focused == marked->get()) return;
        if (wxWindow* before = marked->get()) {
            before->SetBackgroundColour(wxNullColour);
            before->SetForegroundColour(wxNullColour);
            before->Refresh();
        }
        *marked = nullptr;
        if (focused == nullptr || !markable(focused)) return;
        focused->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
        focused->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        focused->Refresh();
        *marked = focused;
    });
}

ClientState& ClientDialog::state() { return frame_->state(); }

void ClientDialog::send(const Message& m) { frame_->sendMessage(m); }

void ClientDialog::close() {
    if (IsModal()) EndModal(kCancelId);
}

wxSpinCtrl* spin(wxWindow* parent, int id, int max, int minWidth) {
    auto* field = new wxSpinCtrl(parent, id, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, max, 0);
    field->SetMinSize(wxSize(std::max(minWidth, field->GetBestSize().GetWidth()), -1));
    return field;
}

wxStaticText* label(wxWindow* parent, const std::string& text, int minWidth) {
    auto* l = new wxStaticText(parent, wxID_ANY, ui(text));
    if (minWidth > 0) l->SetMinSize(wxSize(minWidth, -1));
    return l;
}

wxButton* button(wxWindow* parent, int id, const char* text, std::function<void()> clicked, int minWidth) {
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

wxFlexGridSizer* resourceFields(wxWindow* parent, std::array<wxSpinCtrl*, kResourceCount>& fields,
                                const std::function<int(int)>& max, int columns) {
    auto* table = new wxFlexGridSizer(columns, 4, 8);
    for (int k = 0; k < kResourceCount; ++k) {
        auto* cell = new wxBoxSizer(wxVERTICAL);
        cell->Add(label(parent, resourceName(k)), 0, wxBOTTOM, 2);
        wxSpinCtrl* field = spin(parent, resourceControlId(k), max(k), 40);
        fields[static_cast<std::size_t>(k)] = field;
        cell->Add(field);
        table->Add(cell);
    }
    return table;
}

wxFlexGridSizer* resourceTable(wxWindow* parent, const std::array<std::string, kResourceCount>& cells) {
    auto* table = new wxFlexGridSizer(kResourceCount, 2, 12);
    for (int k = 0; k < kResourceCount; ++k) table->Add(label(parent, resourceName(k)));
    for (const std::string& cell : cells) table->Add(label(parent, cell), 0, wxALIGN_CENTER_HORIZONTAL);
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

void onSpin(wxSpinCtrl* field, std::function<void(int)> changed) {
    field->Bind(wxEVT_SPINCTRL, [field, changed](wxSpinEvent&) { changed(field->GetValue()); });
    field->Bind(wxEVT_TEXT, [field, changed](wxCommandEvent&) { changed(field->GetValue()); });
}

}  // namespace tolvane::client
