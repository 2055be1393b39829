#include "auction_panel.h"

#include <wx/statline.h>

#include "dialogs.h"
#include "main_frame.h"
#include "wx_text.h"

namespace tolvane::client {

AuctionPanel::AuctionPanel(MyFrame1* frame)
    : wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "auction"), frame_(frame) {
    Hide();
    clock_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
    // Escape anywhere in the panel passes, as in a dialog.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && IsShown())
            pass();
        else
            event.Skip();
    });
}

void AuctionPanel::offer() {
    model_.emplace(frame_->state());
    passed_ = false;
    bids_.clear();
    DestroyChildren();
    SetSizer(nullptr);

    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this, "Auction");
    // The controls are the panel's own, beside the box: a click into a field
    // inside a box's frame does not always move the focus there.
    wxWindow* box = this;
    // The lot and the bids on the left, the own bid on the right: low
    // enough that the window need hardly grow, narrow enough for its width.
    auto* lot = new wxBoxSizer(wxVERTICAL);
    wxStaticText* heading = label(box, model_->heading() + "\n" + model_->valueText());
    heading->Wrap(FromDIP(340));
    lot->Add(heading, 0, wxBOTTOM, 4);
    countdown_ = label(box, countdownText(kAuctionLimitSeconds, 0));
    lot->Add(countdown_, 0, wxBOTTOM, 4);
    if (model_->showsLot()) lot->Add(resourceTable(box, model_->lotCells()), 0, wxBOTTOM, 4);
    lot->Add(playerTable(box, "Bid", model_->rows(), &AuctionOfferModel::Row::bid, bids_));
    group->Add(lot, 0, wxALL, 4);
    group->Add(new wxStaticLine(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
               wxEXPAND | wxTOP | wxBOTTOM, 4);

    auto* bid = new wxBoxSizer(wxVERTICAL);
    bid->Add(label(box, "Your bid"), 0, wxBOTTOM, 4);
    bid->Add(resourceFields(box, amounts_, [this](int k) { return model_->spinMax(k); }), 0, wxBOTTOM, 4);
    for (int k = 0; k < kResourceCount; ++k) {
        wxSpinCtrl* field = amounts_[static_cast<std::size_t>(k)];
        field->Enable(model_->fieldEnabled(k));
        onSpin(field, [this, k](int value) {
            model_->setAmount(k, value);
            exchange_->SetLabel(ui(model_->exchange()));
            Layout();
        });
        // A number field keeps Escape to itself under GTK; the panel takes it.
        field->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE)
                pass();
            else
                event.Skip();
        });
    }
    exchange_ = label(box, model_->exchange());
    bid->Add(exchange_, 0, wxBOTTOM, 4);
    wxButton* offerButton = button(box, kOfferButtonId, "Offer", [this] { frame_->sendMessage(model_->offer()); });
    wxButton* passButton = button(box, kCancelId, "Pass", [this] { pass(); });
    bid->Add(ClientDialog::row({offerButton, passButton}));
    group->Add(bid, 1, wxALL, 4);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(group, 1, wxEXPAND);
    SetSizer(main);
    opened_ = wxGetLocalTimeMillis();
    clock_.Start(kCountdownTickMs);
    Show();
    frame_->Layout();
}

void AuctionPanel::handleMessage(const Message& m) {
    if (!IsShown() || !model_) return;
    const DialogReaction r = model_->handleMessage(m);
    for (std::size_t i = 0; i < bids_.size(); ++i) bids_[i]->SetLabel(ui(model_->rows()[i].bid));
    if (r.logLine) frame_->appendLog(*r.logLine);
    if (r.close) return hide();
    Layout();
}

void AuctionPanel::withdraw() {
    if (IsShown()) hide();
}

void AuctionPanel::pass() {
    if (passed_ || !model_) return;
    passed_ = true;
    frame_->sendMessage(AuctionOfferModel::cancel());
    frame_->appendLog(model_->passLine());
    hide();
}

void AuctionPanel::tick() {
    countdown_->SetLabel(ui(countdownText(kAuctionLimitSeconds, (wxGetLocalTimeMillis() - opened_).GetValue())));
}

void AuctionPanel::hide() {
    clock_.Stop();
    Hide();
    frame_->Layout();
}

}  // namespace tolvane::client
