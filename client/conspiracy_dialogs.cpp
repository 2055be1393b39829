// The conspiracy set-up of the initiator and the pledge dialog of every
// participant.
#include <wx/wx.h>

// After wx.h, which it needs.
#include <wx/generic/msgdlgg.h>
#include <wx/statline.h>

#include "dialogs.h"
#include "main_frame.h"
#include "wx_text.h"

namespace tolvane::client {

// ---- set-up

preConspireDialog::preConspireDialog(MyFrame1* frame) : ClientDialog(frame, "Conspiracy"), model_(frame->state()) {
    // Target and building choices, the cost line, OK and Cancel, then the Include Players group,
    // which stays empty until a target is chosen.
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* choices = new wxFlexGridSizer(2, 4, 8);
    wxArrayString targets;
    for (const auto& t : model_.targets()) targets.Add(ui(t));
    target_ = new wxChoice(this, kTargetChoiceId, wxDefaultPosition, wxDefaultSize, targets);
    building_ = new wxChoice(this, kBuildingChoiceId);
    choices->Add(label(this, "Target Player"), 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(target_, 1, wxEXPAND);
    choices->Add(label(this, "Target Building"), 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(building_, 1, wxEXPAND);
    main->Add(choices, 0, wxEXPAND | wxALL, 8);
    cost_ = label(this, model_.costText());
    main->Add(cost_, 0, wxLEFT | wxRIGHT, 8);
    // OK sends only when the model builds a message, that is once a target is chosen; otherwise
    // the click leaves the dialog open.
    ok_ = button(this, kConspireOkId, "OK", [this] {
        if (auto m = model_.ok()) {
            send(*m);
            close();
        }
    });
    // Disabled until at least one player is ticked; targetChosen and each tick box set it again
    // from the model.
    ok_->Disable();
    main->Add(row({ok_, cancelButton()}), 0, wxALL, 8);
    include_ = new wxStaticBoxSizer(wxVERTICAL, this, "Include Players");
    main->Add(include_, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(main);

    target_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { targetChosen(); });
    // Choosing a building only updates the cost line; a name that matches no building leaves the
    // cost as it was.
    building_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        model_.chooseBuilding(utf8(building_->GetStringSelection()));
        cost_->SetLabel(ui(model_.costText()));
        refit();
    });
}

void preConspireDialog::targetChosen() {
    // A name nobody bears leaves the dialog unchanged.
    if (!model_.chooseTarget(utf8(target_->GetStringSelection()))) return;
    building_->Clear();
    for (const auto& b : model_.buildings()) building_->Append(ui(b));
    // The previous target's tick boxes are destroyed and the group emptied before new boxes are
    // made for the new invitees.
    for (wxCheckBox* box : boxes_) box->Destroy();
    boxes_.clear();
    include_->Clear();
    wxWindow* group = include_->GetStaticBox();
    for (std::size_t i = 0; i < model_.invitees().size(); ++i) {
        auto* box = new wxCheckBox(group, wxID_ANY, ui(model_.invitees()[i]));
        // Each box captures its position in invitees(), the index the model's tick() expects.
        box->Bind(wxEVT_CHECKBOX, [this, i, box](wxCommandEvent&) {
            model_.tick(static_cast<int>(i), box->GetValue());
            ok_->Enable(model_.okEnabled());
        });
        boxes_.push_back(box);
        include_->Add(box, 0, wxALL, 2);
    }
    // A new target resets the model's cost text and OK state, so both are shown again here.
    cost_->SetLabel(ui(model_.costText()));
    ok_->Enable(model_.okEnabled());
    refit();
}

// ---- pledges

conspireDialog::conspireDialog(MyFrame1* frame) : ClientDialog(frame, "Conspire"), model_(frame->state()) {
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(label(this, model_.heading()), 0, wxALL, 8);
    // Starts at the full kOfferLimitSeconds; the timer below recomputes it from the milliseconds
    // elapsed since opened_.
    countdown_ = label(this, countdownText(kOfferLimitSeconds, 0));
    main->Add(countdown_, 0, wxLEFT | wxRIGHT, 8);
    // The pledge labels are appended in row order, so pledges_[i] matches model_.rows()[i] in
    // handleMessage.
    main->Add(playerTable(this, "Pledge", model_.rows(), &ConspireModel::Row::pledge, pledges_), 0, wxALL, 8);
    main->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* missing = new wxFlexGridSizer(2, 4, 12);
    missing->Add(label(this, "Missing"));
    missing_ = label(this, model_.missingText());
    missing->Add(missing_);
    main->Add(missing, 0, wxALL, 8);
    auto* fields = new wxBoxSizer(wxHORIZONTAL);
    // Each field's maximum is the own stock of that resource when the fields are built.
    fields->Add(resourceFields(this, amounts_, [this](int k) { return model_.spinMax(k); }), 0, wxRIGHT, 8);
    // Offer sends the fields' values as a pledge and leaves the dialog open.
    fields->Add(button(this, kOfferButtonId, "Offer", [this] { send(ConspireModel::pledge(values(amounts_))); }), 0,
                wxALIGN_BOTTOM);
    main->Add(fields, 0, wxALL, 8);
    // Only the initiator gets Accept and Cancel; every other participant gets Decline.
    if (model_.isInitiator()) {
        accept_ = button(this, kAcceptButtonId, "Accept", [this] { send(ConspireModel::decide(true)); });
        // Stays disabled until handleMessage finds the pledges cover the cost.
        accept_->Disable();
        wxButton* cancel = button(this, kCancelId, "Cancel", [this] {
            // wx's own box, which the test build of the client can press.
            wxGenericMessageDialog box(this, ConspireModel::kCancelWarning, "Call the conspiracy off", wxYES_NO);
            // Only Yes sends the decision to call the plan off; No leaves everything as it was.
            if (box.ShowModal() == wxID_YES) send(ConspireModel::decide(false));
        });
        main->Add(row({accept_, cancel}), 0, wxLEFT | wxRIGHT | wxTOP, 8);
        acceptHint_ = label(this, model_.acceptHint());
        main->Add(acceptHint_, 0, wxALL, 8);
    } else {
        // A participant may say no at once rather than leave the others waiting.
        wxButton* decline = button(this, kDeclineButtonId, "Decline", [this] {
            // The refusal is sent, logged locally and the dialog closes at once, without waiting
            // for the server's decision.
            send(ConspireModel::decide(false));
            frame_->appendLog(model_.declineLine());
            close();
        });
        main->Add(row({decline}), 0, wxALL, 8);
    }
    SetSizerAndFit(main);
    opened_ = wxGetLocalTimeMillis();
    clock_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        countdown_->SetLabel(ui(countdownText(kOfferLimitSeconds, (wxGetLocalTimeMillis() - opened_).GetValue())));
    });
    // Redraws the countdown every kCountdownTickMs, 500 ms.
    clock_.Start(kCountdownTickMs);
}

bool conspireDialog::handleMessage(const Message& m) {
    const DialogReaction r = model_.handleMessage(m);
    // Every pledge label, the missing cash and Accept are refreshed from the model after each
    // message, whether it changed them or not.
    for (std::size_t i = 0; i < pledges_.size(); ++i) pledges_[i]->SetLabel(ui(model_.rows()[i].pledge));
    missing_->SetLabel(ui(model_.missingText()));
    // accept_ and acceptHint_ exist only in the initiator's dialog; they stay null for the others.
    if (accept_ != nullptr) accept_->Enable(model_.acceptEnabled());
    if (acceptHint_ != nullptr) acceptHint_->SetLabel(ui(model_.acceptHint()));
    refit();
    // react logs the model's line and closes when the model asks, as on MsgConspiracyDecide,
    // returning true then.
    return react(r);
}

}  // namespace tolvane::client
