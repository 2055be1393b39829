// The game-over summary beside the main window (game_over_dialog.cpp).
#pragma once

#include <wx/wx.h>

#include <functional>

#include "game_over_model.h"

namespace tolvane::client {

class GameOverDialog : public wxDialog {
public:
    // `playAgain` and `leave` run once the dialog has hidden itself.
    GameOverDialog(wxWindow* parent, std::function<void()> playAgain, std::function<void()> leave);
    // Fills the dialog anew and shows it, "Play again" in focus.
    void showSummary(const GameOverSummary& summary);
    // Fills it anew if the summary changed (the winner's last building
    // comes after the end of the game is announced), shown or not.
    void update(const GameOverSummary& summary);

private:
    GameOverSummary shown_;
    wxStaticText* headline_ = nullptr;
    wxStaticText* length_ = nullptr;
    wxFlexGridSizer* table_ = nullptr;
};

}  // namespace tolvane::client
