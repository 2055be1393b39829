// The auctioneer's dialog. It counts down to the server's limit on an
// auction; the bidders answer in the main window's auction panel.
#include "dialogs.h"
#include "main_frame.h"
#include "wx_text.h"

namespace tolvane::client {

// ---- auctioneer

auctionDialog::auctionDialog(MyFrame1* frame) : ClientDialog(frame, "Auction"), model_(frame->state()) {
    auto* main = new wxBoxSizer(wxVERTICAL);
    // The "wanted" checkboxes exist only when the model asks for them. Each box writes its state
    // into the model and then redraws the whole dialog, so the Auction button and the hint follow
    // at once.
    if (model_.showsWanted()) {
        main->Add(label(this, "Resources you want in return"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (int k = 0; k < kResourceCount; ++k) {
            auto* box = new wxCheckBox(this, resourceControlId(k), ui(resourceName(k)));
            wanted_[static_cast<std::size_t>(k)] = box;
            box->Bind(wxEVT_CHECKBOX, [this, k, box](wxCommandEvent&) {
                model_.setWanted(k, box->GetValue());
                show();
            });
            row->Add(box, 0, wxRIGHT, 8);
        }
        main->Add(row, 0, wxALL, 8);
    }
    main->Add(label(this, "Resources you offer"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    // Each field's upper limit comes from the model for that resource. Each change goes back into
    // the model before the redraw.
    auto* fields = resourceFields(this, amounts_, [this](int k) { return model_.spinMax(k); });
    for (int k = 0; k < kResourceCount; ++k)
        onSpin(amounts_[static_cast<std::size_t>(k)], [this, k](int value) {
            model_.setAmount(k, value);
            show();
        });
    main->Add(fields, 0, wxALL, 8);
    auction_ = button(this, kAuctionOpenId, "Auction", [this] {
        // Opening sends the model's open message and starts the countdown from this moment. The
        // clock is not started before this, so no countdown shows until the auction opens.
        send(model_.open());
        opened_ = wxGetLocalTimeMillis();
        clock_.Start(kCountdownTickMs);
        show();
    });
    clock_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
    wxButton* cancel = button(this, kCancelId, "Cancel", [this] {
        // Cancel sends something only when the model has a message for it. The dialog closes
        // either way.
        if (auto m = model_.cancel()) send(*m);
        close();
    });
    main->Add(row({auction_, cancel}), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    hint_ = label(this, "");
    main->Add(hint_, 0, wxALL, 8);
    exchange_ = label(this, "");
    main->Add(exchange_, 0, wxLEFT | wxRIGHT, 8);
    countdown_ = label(this, "");
    main->Add(countdown_, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    // The table has three columns: player, what you get, and an Accept button. Its rows are built
    // once, from the rows the model holds now.
    auto* table = new wxFlexGridSizer(3, 4, 12);
    table->Add(label(this, "Player"));
    table->Add(label(this, "You get"));
    table->Add(label(this, ""));
    for (std::size_t r = 0; r < model_.rows().size(); ++r) {
        const auto& row = model_.rows()[r];
        table->Add(label(this, row.player.name), 0, wxALIGN_CENTER_VERTICAL);
        offers_.push_back(label(this, row.offer));
        table->Add(offers_.back(), 0, wxALIGN_CENTER_VERTICAL);
        // Each button carries its row index, and sendButton closes the dialog after sending the
        // model's accept message for that row.
        wxButton* accept = sendButton(wxID_ANY, "Accept", [this, r] { return model_.accept(static_cast<int>(r)); });
        accepts_.push_back(accept);
        table->Add(accept);
    }
    main->Add(table, 0, wxALL, 8);
    SetSizer(main);
    show();
}

void auctionDialog::show() {
    for (int k = 0; k < kResourceCount; ++k) {
        wxSpinCtrl* field = amounts_[static_cast<std::size_t>(k)];
        // The field is written only when it differs from the model's amount. A field that already
        // agrees is left as typed.
        if (field->GetValue() != model_.amount(k)) field->SetValue(model_.amount(k));
        field->Enable(model_.fieldEnabled(k));
    }
    auction_->Enable(model_.auctionEnabled());
    // Under the button rather than on it: a tooltip would hide the bids.
    hint_->SetLabel(ui(model_.hint()));
    exchange_->SetLabel(ui(model_.exchange()));
    // offers_ and accepts_ run parallel to model_.rows() by index, so this loop relies on the
    // model keeping the row count it had when the dialog was built.
    for (std::size_t r = 0; r < offers_.size(); ++r) {
        offers_[r]->SetLabel(ui(model_.rows()[r].offer));
        accepts_[r]->Enable(model_.rows()[r].acceptEnabled);
    }
    // Labels may have grown or shrunk, so the dialog is laid out and resized again.
    refit();
}

void auctionDialog::tick() {
    // Until the auction is opened, the countdown label stays empty.
    if (!model_.opened()) return;
    // The elapsed time is in milliseconds since opening. For example, 4500 ms into a limit of
    // kAuctionLimitSeconds, countdownText gets 4500.
    countdown_->SetLabel(ui(countdownText(kAuctionLimitSeconds, (wxGetLocalTimeMillis() - opened_).GetValue())));
}

bool auctionDialog::handleMessage(const Message& m) {
    model_.handleMessage(m);
    // Every message reaches the model, but only a bid redraws the dialog. Returning false means no
    // message is taken as closing it.
    if (m.type() == MsgAuctionBid) show();
    return false;
}

}  // namespace tolvane::client
