// Another player's auction, in a panel of the main window rather than a
// dialog: the person may bid, pass, or go on with anything else. An auction
// left alone ends with no answer from this seat, which the server takes as
// no interest, so ignoring the panel passes without a frame sent.
#pragma once

#include <wx/spinctrl.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <array>
#include <optional>
#include <vector>

#include "negotiation_models.h"

namespace tolvane::client {

class MyFrame1;

class AuctionPanel : public wxPanel {
public:
    // Hidden until an auction is offered; a child of the frame.
    explicit AuctionPanel(MyFrame1* frame);

    // Shows the auction stored in the frame's state (MsgAuctionOpen), with
    // the fields empty.
    void offer();
    // Hands a message to the shown auction: the bids fill in, and a closed
    // auction takes the panel away.
    void handleMessage(const Message& m);
    // Takes the panel away without a word: its auction can no longer be bid
    // in (a new turn, the end of the game, a lost connection).
    void withdraw();
    // "Pass", Escape: tells the auctioneer once, logs it, and hides.
    void pass();

private:
    void tick();
    void hide();

    MyFrame1* frame_;
    std::optional<AuctionOfferModel> model_;
    std::vector<wxStaticText*> bids_;
    std::array<wxSpinCtrl*, kResourceCount> amounts_{};
    wxStaticText* exchange_ = nullptr;
    wxStaticText* countdown_ = nullptr;
    wxTimer clock_;
    wxLongLong opened_;
    bool passed_ = false;
};

}  // namespace tolvane::client
