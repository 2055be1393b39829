// The summary shown when a game is over: who won, and every player's
// buildings, cash and turns. It does not block the window, so the person
// may read the log of the game beside it; the log is kept until the next
// game starts, which "Play again" asks for.
#include "game_over_dialog.h"

#include <string>
#include <vector>

#include "dialogs.h"
#include "wx_text.h"

namespace tolvane::client {

GameOverDialog::GameOverDialog(wxWindow* parent, std::function<void()> playAgain, std::function<void()> leave)
    : wxDialog(parent, wxID_ANY, "Game over", wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    headline_ = label(this, "");
    headline_->SetFont(headline_->GetFont().Scaled(1.3f).Bold());
    column->Add(headline_, 0, wxALL, 8);
    table_ = new wxFlexGridSizer(4, 4, 16);
    column->Add(table_, 0, wxLEFT | wxRIGHT, 8);
    length_ = label(this, "");
    column->Add(length_, 0, wxALL, 8);
    column->Add(label(this, "The log of the game stays until the next game starts."), 0, wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* again = new wxButton(this, kGameOverPlayAgainId, kPlayAgainLabel);
    buttons->Add(again, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, kGameOverLeaveId, kLeaveLabel), 0);
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizer(column);
    again->SetDefault();
    SetAffirmativeId(kGameOverPlayAgainId);
    SetEscapeId(wxID_NONE);
    Bind(
        wxEVT_BUTTON,
        [this, playAgain](wxCommandEvent&) {
            Hide();
            playAgain();
        },
        kGameOverPlayAgainId);
    Bind(
        wxEVT_BUTTON,
        [this, leave](wxCommandEvent&) {
            Hide();
            leave();
        },
        kGameOverLeaveId);
}

void GameOverDialog::showSummary(const GameOverSummary& summary) {
    update(summary);
    CentreOnParent();
    Show();
    Raise();
    if (wxWindow* again = FindWindow(kGameOverPlayAgainId)) again->SetFocus();
}

void GameOverDialog::update(const GameOverSummary& summary) {
    if (summary == shown_ && !shown_.rows.empty()) return;
    shown_ = summary;
    headline_->SetLabel(ui(summary.headline));
    length_->SetLabel(ui(summary.length));
    table_->Clear(true);
    // A hall's records add a column.
    std::vector<const char*> headers{"Player", "Buildings", "Cash", "Turns"};
    if (summary.records) headers.push_back("Record");
    table_->SetCols(static_cast<int>(headers.size()));
    for (const char* header : headers) {
        wxStaticText* l = label(this, header);
        l->SetFont(l->GetFont().Bold());
        table_->Add(l);
    }
    for (const GameOverRow& row : summary.rows) {
        std::vector<const std::string*> texts{&row.name, &row.buildings, &row.cash, &row.turns};
        if (summary.records) texts.push_back(&row.record);
        for (const std::string* text : texts) {
            wxStaticText* cell = label(this, *text);
            if (row.winner) cell->SetFont(cell->GetFont().Bold());
            table_->Add(cell);
        }
    }
    GetSizer()->SetSizeHints(this);
}

}  // namespace tolvane::client
