// Bailing a jailed player out: the current player's offer and the jailed
// player's answer, in one dialog with two faces.
#include "dialogs.h"
#include "main_frame.h"
#include "wx_text.h"

namespace tolvane::client {

bailDialog::bailDialog(MyFrame1* frame) : ClientDialog(frame, "Bail"), model_(frame->state()) {
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    first->Add(label(this, model_.heading()), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // Only the offering face has a player to choose. On the answering face choice_ stays null, and
    // show() checks for that.
    if (model_.offering()) {
        wxArrayString names;
        for (const auto& n : model_.choices()) names.Add(ui(n));
        choice_ = new wxChoice(this, kBailChoiceId, wxDefaultPosition, wxDefaultSize, names);
        choice_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            // The selection goes to the model as UTF-8, which is the form the model's choices were
            // given in.
            model_.choose(utf8(choice_->GetStringSelection()));
            show();
        });
        first->Add(choice_, 1);
    }
    main->Add(first, 0, wxEXPAND | wxALL, 8);
    main->Add(label(this, model_.riskText()), 0, wxLEFT | wxRIGHT, 8);
    // The countdown starts at zero elapsed. Unlike the auction dialog, its clock runs from
    // construction, not from a button.
    countdown_ = label(this, countdownText(kOfferLimitSeconds, 0));
    main->Add(countdown_, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    main->Add(label(this, model_.fieldsCaption()), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* fields = new wxFlexGridSizer(2, 4, 8);
    for (int k = 0; k < kResourceCount; ++k) {
        fields->Add(label(this, resourceName(k)), 0, wxALIGN_CENTER_VERTICAL);
        // The fields are at least 45 pixels wide. Each change goes into the model, and show() then
        // decides which buttons are live.
        wxSpinCtrl* field = spin(this, wxID_ANY, model_.spinMax(k), 45);
        onSpin(field, [this, k](int value) {
            model_.setAmount(k, value);
            show();
        });
        fields->Add(field);
    }
    main->Add(fields, 0, wxALL, 8);
    send_ = button(this, kOfferButtonId, "Send offer", [this] { send(model_.sendOffer()); });
    // Send starts disabled; show() enables it once the model's sendEnabled() allows it.
    send_->Disable();
    main->Add(send_, 0, wxLEFT | wxRIGHT, 8);
    status_ = label(this, "");
    main->Add(status_, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* offerRow = new wxBoxSizer(wxHORIZONTAL);
    caption_ = label(this, model_.offerCaption());
    offer_ = label(this, "");
    offerRow->Add(caption_, 0, wxRIGHT, 8);
    offerRow->Add(offer_);
    main->Add(offerRow, 0, wxALL, 8);
    accept_ = button(this, kAcceptButtonId, "Accept", [this] {
        // Accept sends only when the model yields a message, and it leaves the dialog open;
        // closing comes later through handleMessage.
        if (auto m = model_.accept()) send(*m);
    });
    accept_->Disable();
    wxButton* cancel = button(this, kCancelId, "Cancel", [this] {
        // With a message to send, Cancel sends it and keeps the dialog open, leaving the close to
        // the model's reaction. With none, it closes at once.
        if (auto m = model_.cancel())
            send(*m);
        else
            close();
    });
    main->Add(row({accept_, cancel}), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    acceptHint_ = label(this, model_.acceptHint());
    main->Add(acceptHint_, 0, wxALL, 8);
    // The dialog takes its first size from the sizer. Later changes go through refit() in show().
    SetSizerAndFit(main);
    opened_ = wxGetLocalTimeMillis();
    clock_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        countdown_->SetLabel(ui(countdownText(kOfferLimitSeconds, (wxGetLocalTimeMillis() - opened_).GetValue())));
    });
    clock_.Start(kCountdownTickMs);
}

void bailDialog::show() {
    // The choice is locked or unlocked as the model says, for example once an offer is under way.
    if (choice_ != nullptr) choice_->Enable(model_.choiceEnabled());
    send_->Enable(model_.sendEnabled());
    accept_->Enable(model_.acceptEnabled());
    caption_->SetLabel(ui(model_.offerCaption()));
    offer_->SetLabel(ui(model_.offerText()));
    acceptHint_->SetLabel(ui(model_.acceptHint()));
    status_->SetLabel(ui(model_.statusText()));
    refit();
}

// Every message redraws the dialog. react() logs the model's line if there is one, closes when
// told to, and returns whether it closed.
bool bailDialog::handleMessage(const Message& m) {
    const DialogReaction r = model_.handleMessage(m);
    show();
    return react(r);
}

}  // namespace tolvane::client
