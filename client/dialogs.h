// The client's dialogs. Each shows what its model decides and forwards the
// clicks to it; none holds game logic of its own.
#pragma once

#include <wx/spinctrl.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <array>
#include <functional>
#include <vector>

#include "action_models.h"
#include "conspiracy_models.h"
#include "lobby_model.h"
#include "message_handler.h"
#include "negotiation_models.h"
#include "rules_help.h"
#include "window_ids.h"

namespace tolvane::client {

class MyFrame1;

wxStaticText* label(wxWindow* parent, const std::string& text, int minWidth = -1);

// The controls the deal windows are built from, dialogs and the main
// window's auction panel alike.
// A whole-number field from 0 to `max`, starting at 0; at least `minWidth`
// pixels wide.
wxSpinCtrl* spin(wxWindow* parent, int id, int max, int minWidth);
// Calls `changed` whenever the field's value changes, by arrows or typing.
void onSpin(wxSpinCtrl* field, std::function<void(int)> changed);
wxButton* button(wxWindow* parent, int id, const char* text, std::function<void()> clicked, int minWidth = -1);
// One whole-number field per resource under the resource's name, in rows
// of `columns`; field k runs from 0 to `max(k)` and has the resource's
// control id.
wxFlexGridSizer* resourceFields(wxWindow* parent, std::array<wxSpinCtrl*, kResourceCount>& fields,
                                const std::function<int(int)>& max, int columns = kResourceCount);
// The names of the four resources over a row of cells.
wxFlexGridSizer* resourceTable(wxWindow* parent, const std::array<std::string, kResourceCount>& cells);
// A header row, then each player's name and a text that changes later; the
// labels of those texts are appended to `texts`, in row order.
template <typename Row>
wxFlexGridSizer* playerTable(wxWindow* parent, const char* textHeader, const std::vector<Row>& rows,
                             std::string Row::*text, std::vector<wxStaticText*>& texts) {
    auto* table = new wxFlexGridSizer(2, 4, 12);
    table->Add(label(parent, "Player"));
    table->Add(label(parent, textHeader));
    for (const auto& r : rows) {
        table->Add(label(parent, r.player.name));
        texts.push_back(label(parent, r.*text));
        table->Add(texts.back());
    }
    return table;
}

// Marks the button, check box or choice that has the keyboard focus within
// `top` in the selection colours: the desktop's theme may draw no focus
// ring at all (none shows on a bare X server).
void showFocus(wxWindow* top);

// A modal dialog that the main window registers as its message handler. It
// lives inside MyFrame1::runModal, so the frame it keeps a pointer to, and
// the frame's state its model refers to, outlive it.
class ClientDialog : public wxDialog, public MessageHandler {
public:
    ClientDialog(MyFrame1* frame, const wxString& title, long style = wxDEFAULT_DIALOG_STYLE);
    bool handleMessage(const Message&) override { return false; }
    // Makes the dialog's confirming button (kConfirmIds in the source) its
    // default, unless it has chosen one: Enter presses it.
    int ShowModal() override;
    static wxBoxSizer* row(std::initializer_list<wxButton*> buttons);

protected:
    ClientState& state();
    void send(const Message& m);
    // Ends the modal loop if it runs (a message may ask for it before).
    void close();
    // A button that sends its request and closes the dialog.
    wxButton* sendButton(int id, const char* text, std::function<Message()> request, int minWidth = -1);
    // "Cancel" that closes the dialog without sending anything.
    wxButton* cancelButton(int minWidth = -1);
    // Sizes the dialog to its contents after a text changed, so that no text
    // is cut.
    void refit();
    static std::array<int, kResourceCount> values(const std::array<wxSpinCtrl*, kResourceCount>& fields);
    // Carries out a model's reaction to a message: its line goes to the main
    // window's event log, then the dialog closes if asked. True if it closed.
    bool react(const DialogReaction& r);

    MyFrame1* frame_;
};

// The dialog classes below keep this game's fixed names (`lobbyDialog`,
// `tradeDialog`, `conspireDialog`...), lower-case first letter included.
class lobbyDialog : public ClientDialog {
public:
    explicit lobbyDialog(MyFrame1* frame);
    bool handleMessage(const Message& m) override;

private:
    void show();
    void changeName();
    void placeBesideLog();
    LobbyModel model_;
    std::array<wxStaticText*, kMaxPlayers> names_{};
    std::array<wxStaticText*, kMaxPlayers> statuses_{};
    wxTextCtrl* nameField_ = nullptr;
    wxButton* ready_ = nullptr;
    wxStaticText* notice_ = nullptr;
};

class buildDialog : public ClientDialog {
public:
    explicit buildDialog(MyFrame1* frame);

private:
    BuildModel model_;
};

class buyDialog : public ClientDialog {
public:
    explicit buyDialog(MyFrame1* frame);

private:
    BuyModel model_;
    wxButton* buy_ = nullptr;
    wxStaticText* cost_ = nullptr;
};

class tradeDialog : public ClientDialog {
public:
    explicit tradeDialog(MyFrame1* frame);

private:
    void show();
    TradeModel model_;
    std::array<wxSpinCtrl*, 2 * kResourceCount> fields_{};
    wxButton* trade_ = nullptr;
    wxStaticText* balance_ = nullptr;
    wxStaticText* tax_ = nullptr;
};

class stealDialog : public ClientDialog {
public:
    explicit stealDialog(MyFrame1* frame);

private:
    void selectionChanged();
    StealModel model_;
    wxRadioBox* resource_ = nullptr;
    wxRadioBox* victim_ = nullptr;
    wxStaticText* success_ = nullptr;
    wxStaticText* busted_ = nullptr;
};

class peekDialog : public ClientDialog {
public:
    explicit peekDialog(MyFrame1* frame);

private:
    PeekModel model_;
    wxStaticBox* group_ = nullptr;
    wxButton* peek_ = nullptr;
    std::vector<wxCheckBox*> boxes_;
    std::vector<wxStaticText*> stocks_;
};

class auctionDialog : public ClientDialog {
public:
    explicit auctionDialog(MyFrame1* frame);
    bool handleMessage(const Message& m) override;

private:
    void show();
    void tick();
    AuctionModel model_;
    std::array<wxCheckBox*, kResourceCount> wanted_{};
    std::array<wxSpinCtrl*, kResourceCount> amounts_{};
    wxButton* auction_ = nullptr;
    wxStaticText* hint_ = nullptr;
    std::vector<wxStaticText*> offers_;
    std::vector<wxButton*> accepts_;
    wxStaticText* exchange_ = nullptr;
    wxStaticText* countdown_ = nullptr;
    wxTimer clock_;
    wxLongLong opened_;
};

// How often the deal dialogs' countdowns are redrawn.
inline constexpr int kCountdownTickMs = 500;

class bailDialog : public ClientDialog {
public:
    explicit bailDialog(MyFrame1* frame);
    bool handleMessage(const Message& m) override;

private:
    void show();
    BailModel model_;
    wxChoice* choice_ = nullptr;
    wxButton* send_ = nullptr;
    wxButton* accept_ = nullptr;
    wxStaticText* caption_ = nullptr;
    wxStaticText* offer_ = nullptr;
    wxStaticText* acceptHint_ = nullptr;
    wxStaticText* status_ = nullptr;
    wxStaticText* countdown_ = nullptr;
    wxTimer clock_;
    wxLongLong opened_;
};

class preConspireDialog : public ClientDialog {
public:
    explicit preConspireDialog(MyFrame1* frame);

private:
    void targetChosen();
    PreConspireModel model_;
    wxChoice* target_ = nullptr;
    wxChoice* building_ = nullptr;
    wxStaticText* cost_ = nullptr;
    wxButton* ok_ = nullptr;
    wxStaticBoxSizer* include_ = nullptr;
    std::vector<wxCheckBox*> boxes_;
};

class conspireDialog : public ClientDialog {
public:
    explicit conspireDialog(MyFrame1* frame);
    bool handleMessage(const Message& m) override;

private:
    ConspireModel model_;
    std::vector<wxStaticText*> pledges_;
    wxStaticText* missing_ = nullptr;
    std::array<wxSpinCtrl*, kResourceCount> amounts_{};
    wxButton* accept_ = nullptr;
    wxStaticText* acceptHint_ = nullptr;
    wxStaticText* countdown_ = nullptr;
    wxTimer clock_;
    wxLongLong opened_;
};

// Help > "How to play": the rules in effect, in a window the person may keep
// open beside the game. It handles no messages, so it is no ClientDialog and
// never modal; the main window refreshes it when the rules arrive.
class HowToPlayDialog : public wxDialog {
public:
    explicit HowToPlayDialog(wxWindow* parent);
    void show(const std::vector<HelpSection>& sections);

private:
    wxTextCtrl* text_;
};

}  // namespace tolvane::client
