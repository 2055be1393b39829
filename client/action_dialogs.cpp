// The dialogs of the actions a player takes alone: build, buy, trade, steal
// and peek.
#include <wx/statline.h>

#include "dialogs.h"
#include "main_frame.h"
#include "text_format.h"
#include "wx_text.h"

namespace tolvane::client {

// ---- build

buildDialog::buildDialog(MyFrame1* frame) : ClientDialog(frame, "Build", wxCAPTION), model_(frame->state()) {
    // Pressing Escape acts as a press of the control whose id is kCancelId.
    SetEscapeId(kCancelId);
    // What each building does stands beside it: a tooltip would cover the
    // button below and take its click.
    // A disabled row says why in its last column.
    auto* table = new wxFlexGridSizer(4, 4, 12);
    // The header row leaves the button, description and reason columns blank, so only the cost
    // column has a title.
    table->Add(label(this, ""));
    table->Add(label(this, "Cost (Wood / Stone / Clay / Iron)"));
    table->Add(label(this, ""));
    table->Add(label(this, ""));
    // One row per building, in the order of BuildModel::rows(); buildingControlId(b) gives each
    // building's button an id of its own.
    for (int b = 0; b < kBuildingCount; ++b) {
        const auto& row = model_.rows()[static_cast<std::size_t>(b)];
        auto* choose = new wxButton(this, buildingControlId(b), ui(row.name));
        // A building the model refuses stays listed but cannot be pressed; its reason shows both
        // as a tooltip and in the last column.
        choose->Enable(row.enabled);
        if (!row.reason.empty()) choose->SetToolTip(ui(row.reason));
        // b is captured by value, so each button sends its own building; the dialog closes right
        // after sending, so one opening sends at most one build.
        choose->Bind(wxEVT_BUTTON, [this, b](wxCommandEvent&) {
            send(BuildModel::build(b));
            close();
        });
        table->Add(choose, 0, wxEXPAND);
        table->Add(label(this, row.cost), 0, wxALIGN_CENTER_VERTICAL);
        wxStaticText* what = label(this, kBuildingTooltips[static_cast<std::size_t>(b)]);
        what->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        table->Add(what, 0, wxALIGN_CENTER_VERTICAL);
        table->Add(label(this, row.reason), 0, wxALIGN_CENTER_VERTICAL);
    }
    // The closing row fills all four cells so the grid stays rectangular, with Cancel in the cost
    // column.
    table->Add(label(this, ""));
    table->Add(cancelButton());
    table->Add(label(this, ""));
    table->Add(label(this, ""));
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(table, 1, wxEXPAND | wxALL, 8);
    SetSizerAndFit(main);
}

// ---- buy

buyDialog::buyDialog(MyFrame1* frame) : ClientDialog(frame, "Buy"), model_(frame->state()) {
    SetEscapeId(kCancelId);
    // Two columns: the amount spinner and the resource's name.
    auto* table = new wxFlexGridSizer(2, 4, 8);
    table->Add(label(this, "Buy"));
    table->Add(label(this, ""));
    for (int k = 0; k < kResourceCount; ++k) {
        // Each spinner stops at kSpinDefaultMax, the same bound BuyModel::setAmount clamps to.
        wxSpinCtrl* field = spin(this, wxID_ANY, kSpinDefaultMax, 45);
        // Every change makes the model sum the whole cost again, then relabels the cost and
        // enables Buy only while the cash covers it; refit follows because the cost label's length
        // can change.
        onSpin(field, [this, k](int value) {
            model_.setAmount(k, value);
            cost_->SetLabel(ui(model_.costText()));
            buy_->Enable(model_.buyEnabled());
            refit();
        });
        table->Add(field);
        table->Add(label(this, resourceName(k)), 0, wxALIGN_CENTER_VERTICAL);
    }
    // The request is built by a callback rather than here, because every amount is still 0 at this
    // point.
    buy_ = sendButton(
        kBuyButtonId, "Buy", [this] { return model_.buy(); }, 60);
    // Buy starts disabled; the first spinner change lets the model decide.
    buy_->Disable();
    wxBoxSizer* buttons = row({buy_, cancelButton(60)});
    cost_ = label(this, model_.costText());
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(table, 0, wxALL, 8);
    main->Add(buttons, 0, wxALL, 8);
    main->Add(label(this, model_.cashText()), 0, wxLEFT | wxRIGHT, 8);
    main->Add(cost_, 0, wxALL, 8);
    SetSizerAndFit(main);
}

// ---- trade

tradeDialog::tradeDialog(MyFrame1* frame) : ClientDialog(frame, "Trade"), model_(frame->state()) {
    SetEscapeId(kCancelId);
    // Three columns: the buy spinner, the resource's name, the sell spinner.
    auto* table = new wxFlexGridSizer(3, 4, 8);
    table->Add(label(this, "Buy"));
    table->Add(label(this, ""));
    table->Add(label(this, "Sell"));
    for (int k = 0; k < kResourceCount; ++k) {
        // Both spinners of a row take their field number as window id; fieldMax caps a sell
        // spinner at the own stock of that resource and a buy spinner at kSpinDefaultMax.
        for (int field : {TradeModel::buyField(k), TradeModel::sellField(k)}) {
            wxSpinCtrl* f = spin(this, field, model_.fieldMax(field), 45);
            // fields_ is indexed by field number, so show() can pair spinner f with
            // model_.value(f).
            fields_[static_cast<std::size_t>(field)] = f;
            onSpin(f, [this, field](int value) {
                model_.setField(field, value);
                show();
            });
        }
        table->Add(fields_[static_cast<std::size_t>(TradeModel::buyField(k))]);
        table->Add(label(this, resourceName(k)), 0, wxALIGN_CENTER_VERTICAL);
        table->Add(fields_[static_cast<std::size_t>(TradeModel::sellField(k))]);
    }
    trade_ = sendButton(
        kTradeButtonId, "Trade", [this] { return model_.trade(); }, 60);
    trade_->Disable();
    wxBoxSizer* buttons = row({trade_, cancelButton(60)});
    balance_ = label(this, model_.balanceText());
    wxStaticText* shipping = label(this, model_.shippingText());
    tax_ = label(this, model_.taxText());
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(table, 0, wxALL, 8);
    main->Add(buttons, 0, wxALL, 8);
    main->Add(balance_, 0, wxLEFT | wxRIGHT, 8);
    main->Add(shipping, 0, wxLEFT | wxRIGHT, 8);
    main->Add(tax_, 0, wxALL, 8);
    // The warning appears only when the model has written one, for a server whose tax is at least
    // the value bought; it wraps at 320 device-independent pixels and shows in red.
    if (!model_.warningText().empty()) {
        wxStaticText* warning = label(this, model_.warningText());
        warning->Wrap(FromDIP(320));
        warning->SetForegroundColour(*wxRED);
        main->Add(warning, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    }
    SetSizerAndFit(main);
}

// Brings the whole dialog back in line with the model after any spinner changed.
void tradeDialog::show() {
    // setField clamps the value and empties the other field of the row, so spinners are written
    // back, but only those whose shown value differs: typing 3 into Sell Wood while Buy Wood shows
    // 2 resets Buy Wood to 0 here.
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (fields_[f]->GetValue() != model_.value(static_cast<int>(f)))
            fields_[f]->SetValue(model_.value(static_cast<int>(f)));
    balance_->SetLabel(ui(model_.balanceText()));
    tax_->SetLabel(ui(model_.taxText()));
    trade_->Enable(model_.tradeEnabled());
    refit();
}

// ---- steal

stealDialog::stealDialog(MyFrame1* frame) : ClientDialog(frame, "Steal"), model_(frame->state()) {
    SetEscapeId(kCancelId);
    wxArrayString resources;
    // "Randomly" takes position 0, which StealModel::resource turns into -1.
    for (const char* choice : StealModel::resourceChoices()) resources.Add(choice);
    resource_ = new wxRadioBox(this, kStealResourceGroupId, "Try to steal", wxDefaultPosition, wxDefaultSize, resources,
                               1, wxRA_SPECIFY_COLS);
    wxArrayString victims;
    for (const auto& v : model_.victims()) victims.Add(ui(v.name));
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(resource_, 0, wxEXPAND | wxALL, 8);
    // With no other player there is no victim group; victim_ stays null and selectionChanged
    // passes -1.
    if (!victims.IsEmpty()) {
        victim_ = new wxRadioBox(this, kStealVictimGroupId, "from Player", wxDefaultPosition, wxDefaultSize, victims, 1,
                                 wxRA_SPECIFY_COLS);
        main->Add(victim_, 0, wxEXPAND | wxALL, 8);
    }
    success_ = label(this, model_.successText());
    busted_ = label(this, model_.bustedText());
    main->Add(success_, 0, wxLEFT | wxRIGHT, 8);
    main->Add(busted_, 0, wxALL, 8);
    main->Add(row({sendButton(kStealButtonId, "Steal", [this] { return model_.steal(); }), cancelButton()}), 0, wxALL,
              8);
    SetSizerAndFit(main);
    // Bound on the dialog itself, this handler receives the radio box events of both groups, since
    // command events travel up to the parent window.
    Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { selectionChanged(); });
}

void stealDialog::selectionChanged() {
    // Both groups' positions are read on every change, so the model always holds the current pair.
    model_.select(resource_->GetSelection(), victim_ != nullptr ? victim_->GetSelection() : -1);
    success_->SetLabel(ui(model_.successText()));
    busted_->SetLabel(ui(model_.bustedText()));
    refit();
}

// ---- peek

peekDialog::peekDialog(MyFrame1* frame) : ClientDialog(frame, "Peek"), model_(frame->state()) {
    SetEscapeId(kCancelId);
    // The group's caption is the model's title, the number of players still allowed; each tick
    // rewrites it.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, ui(model_.title()));
    group_ = group->GetStaticBox();
    auto* table = new wxFlexGridSizer(2, 4, 12);
    table->Add(label(group_, ""));
    table->Add(label(group_, "Wood / Stone / Clay / Iron"));
    for (std::size_t r = 0; r < model_.rows().size(); ++r) {
        const auto& row = model_.rows()[r];
        // A checkbox's id comes from the player's index, not from its row.
        auto* box = new wxCheckBox(group_, playerControlId(row.player.index), ui(row.player.name));
        box->Bind(wxEVT_CHECKBOX, [this, r, box](wxCommandEvent&) {
            // The box is set to what the model accepted, so a tick beyond the allowance is undone
            // on screen at once.
            box->SetValue(model_.toggle(static_cast<int>(r), box->GetValue()));
            group_->SetLabel(ui(model_.title()));
        });
        boxes_.push_back(box);
        // The stock label starts empty and is filled only after Peek is pressed.
        stocks_.push_back(label(group_, ""));
        table->Add(box);
        table->Add(stocks_.back(), 0, wxALIGN_CENTER_VERTICAL);
    }
    group->Add(table, 1, wxEXPAND | wxALL, 4);
    // After sending, the button takes the model's peekEnabled, which peek() has just cleared, so
    // one dialog peeks once; rows that were not ticked keep empty labels.
    peek_ = button(this, kPeekButtonId, "Peek", [this] {
        send(model_.peek());
        peek_->Enable(model_.peekEnabled());
        for (std::size_t r = 0; r < stocks_.size(); ++r) stocks_[r]->SetLabel(ui(model_.rows()[r].stock));
        refit();
    });
    wxBoxSizer* buttons = row({peek_, cancelButton()});
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(group, 1, wxEXPAND | wxALL, 8);
    main->Add(buttons, 0, wxALL, 8);
    SetSizerAndFit(main);
}

}  // namespace tolvane::client
