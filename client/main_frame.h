// The main window: the game overview, prices and costs, the event log and
// chat, the action buttons. It owns the server connection and the client's
// state, applies every received message and runs every dialog.
#pragma once

#include <wx/socket.h>
#include <wx/wx.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "client_state.h"
#include "main_window_model.h"
#include "message_handler.h"

namespace tolvane::client {

// `MyFrame1` is this game's fixed name for the main window; it keeps its spelling.
class MyFrame1 : public wxFrame {
public:
    explicit MyFrame1(wxWindow* parent);
    ~MyFrame1() override;

    // Connects to the first server in "hosts.cfg" (in the working folder)
    // that answers within a few seconds; false when none does.
    bool connectToServer();
    // Writes the frame in one write; returns the bytes written (0 without a
    // socket).
    int sendMessage(const Message& m);
    void appendLog(const std::string& text, LogColour colour = LogColour::Black);

    // Valid as long as the window.
    ClientState& state() { return state_; }
    // The dialog that runs now, or nullptr.
    MessageHandler* activeHandler() const { return activeHandler_; }

    // Runs a dialog modally while it is the registered message handler. A
    // dialog opened by a server message reads that message first.
    template <typename Dialog>
    void runModal(const Message* opening = nullptr) {
        Dialog dialog(this);
        activeHandler_ = &dialog;
        if (opening != nullptr) dialog.handleMessage(*opening);
        dispatchLater();
        dialog.ShowModal();
        activeHandler_ = nullptr;
    }

private:
    void buildLayout();
    wxSizer* buildOverview();
    wxSizer* buildValues();
    wxSizer* buildChat();
    wxSizer* buildActions();

    void onSocket(wxSocketEvent& event);
    void onButton(wxCommandEvent& event);
    void onExit(wxCommandEvent& event);

    // Frames already read but not yet handled are handled from the event
    // loop that runs next (a modal loop opening now, for instance).
    void dispatchLater();
    void dispatchPending();
    void dispatch(const Message& m);
    void carryOut(const WindowUpdate& update, const Message& m);
    void refreshPlayers();
    void refreshPrices();
    void refreshActions();
    void growToFit();

    ClientState state_;
    std::vector<std::string> chatLines_;
    wxSocketClient* socket_ = nullptr;
    FrameReader reader_;
    // Points into runModal's stack frame while a dialog runs; not owned.
    MessageHandler* activeHandler_ = nullptr;

    wxStaticBox* valuesBox_ = nullptr;
    wxStaticBox* actionsBox_ = nullptr;
    std::array<wxStaticText*, kMaxPlayers> nameLabels_{};
    std::array<wxStaticText*, kMaxPlayers> buildingLabels_{};
    std::array<wxStaticText*, kResourceCount> priceLabels_{};
    std::array<wxStaticText*, kResourceCount> stockLabels_{};
    std::array<wxStaticText*, kBuildingCount> costLabels_{};
    wxTextCtrl* log_ = nullptr;
    wxChoice* chatChoice_ = nullptr;
    std::array<wxButton*, kActionButtonCount> actionButtons_{};
};

}  // namespace tolvane::client
