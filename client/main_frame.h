// The main window: the players panel, prices and costs, the turn banner, the
// event log and chat, the action buttons. It owns the server connection and
// the client's state, applies every received message, runs every dialog,
// and runs a practice game against bots when asked.
#pragma once

#include <wx/socket.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client_state.h"
#include "main_window_model.h"
#include "message_handler.h"
#include "server_list_model.h"
#include "session_model.h"
#include "startup_files.h"

namespace tolvane::client {

class PracticeGame;
class FindTableDialog;
class GameOverDialog;
class RacePanel;
class AuctionPanel;

// `MyFrame1` is this game's fixed name for the main window; it keeps its spelling.
class HowToPlayDialog;

class MyFrame1 : public wxFrame {
public:
    explicit MyFrame1(wxWindow* parent, StartupFiles files = {});
    ~MyFrame1() override;

    // Connects to the server given at start-up, or else to the first server
    // in the hosts file (hosts.cfg in the working folder by default) that
    // answers within a few seconds; false when none does. A server that
    // takes the connection but sends nothing is left after kHandshakeSeconds
    // for the next entry, and the log says so.
    bool connectToServer();
    // Asks how many bots, then starts a server and the bots on this machine
    // and joins them. False when the person cancelled or the game could not
    // be started (a box said why).
    bool startPracticeGame();
    // Tells the person that no server could be reached, and why, and offers
    // a practice game instead; false when the person declines it.
    bool offerPracticeGame();

    // Closes the window without asking, once every dialog it runs has
    // ended: a dialog lives on runModal's stack and must not be destroyed
    // with the window.
    void quit();
    // A stop signal came: ends the desktop's own box if one is open (the
    // toolkit's dialogs end through quit), then quits.
    void stopBySignal();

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
        activeDialog_ = &dialog;
        if (opening != nullptr) dialog.handleMessage(*opening);
        dispatchLater();
        dialog.ShowModal();
        activeHandler_ = nullptr;
        activeDialog_ = nullptr;
    }

    static constexpr int kHandshakeSeconds = 5;

private:
    void buildMenu();
    void buildLayout();
    wxSizer* buildPlayers();
    wxSizer* buildValues();
    wxSizer* buildChat();
    wxSizer* buildActions();
    void placeOnScreen();

    bool connectNextHost();
    // One attempt, waiting at most kConnectTimeoutSeconds; `failure` says why it failed.
    bool connectTo(const ServerAddress& server, ConnectFailure& failure);
    void disconnect();
    // Leaves the server or practice game the window plays at now, quietly.
    void leaveTable();
    // File > Connect to server...: the dialog, then that server alone.
    void onConnectMenu(wxCommandEvent& event);
    // Asks for a server's address and connects to it; false when the person
    // cancelled or it could not be reached (a box said why). `doing` opens
    // the log line: "Connecting to".
    bool connectToTyped(const std::string& doing);
    // File > Find a table...: a server's address, then the tables of the
    // hall there; the connection plays at the table chosen.
    void onFindTableMenu(wxCommandEvent& event);
    // The dialog that chooses a table, while it runs; it takes every message.
    FindTableDialog* finder_ = nullptr;
    // The recent servers, kept with the window's settings.
    void loadRecentServers();
    void rememberServer(const ServerAddress& server);
    void onSocket(wxSocketEvent& event);
    void onHandshakeTimeout(wxTimerEvent& event);
    // The server at server_ is no game server (`why`): the next entry of
    // hosts.cfg is tried, and when none is left a practice game offered (or,
    // for a server typed in, a box says so).
    void giveUpOnServer(const std::string& why);
    void onPracticeTimer(wxTimerEvent& event);
    // Shows in the status bar why the action button under the pointer is
    // disabled (a tooltip would cover the button below it).
    void onHoverTimer(wxTimerEvent& event);
    void onConnectionLost();
    // The box that says the game cannot go on, as for a server that went away.
    void showConnectionLost();

    // After a drop during a game the window tries to reach the server again
    // (ReconnectPlan), with a small window that counts down to the next try
    // and offers "Reconnect now" and "Leave".
    void startReconnecting();
    void onReconnectTimer(wxTimerEvent& event);
    void reconnectFailed();
    void stopReconnecting();
    void onReconnectLeave(wxCommandEvent& event);
    // The rejoin ticket, kept with the window's settings so that a client
    // started again goes back to its seat.
    void loadTicket();
    void keepTicket();
    void forgetTicket();
    void onButton(wxCommandEvent& event);
    void onExit(wxCommandEvent& event);
    void onPracticeMenu(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    // True when nothing runs that leaving would end, or the person agreed.
    bool mayLeaveGame();

    // Frames already read but not yet handled are handled from the event
    // loop that runs next (a modal loop opening now, for instance).
    void dispatchLater();
    void dispatchPending();
    void dispatch(const Message& m);
    void carryOut(const WindowUpdate& update, const Message* m);
    void refreshPlayers();
    void refreshPrices();
    void refreshActions();
    void growToFit();

    ClientState state_;
    StartupFiles files_;
    ChatLines chat_;
    wxSocketClient* socket_ = nullptr;
    FrameReader reader_;
    // Points into runModal's stack frame while a dialog runs; not owned.
    MessageHandler* activeHandler_ = nullptr;
    wxDialog* activeDialog_ = nullptr;

    // The servers of this round of connecting, and why those tried failed.
    ConnectAttempts attempts_;
    RecentServers recent_;
    std::string server_;  // "host:port (origin)" of the connection, for messages
    // The server connected to, to be remembered once it speaks; nothing for a practice game.
    std::optional<ServerAddress> connected_;
    bool heardFromServer_ = false;
    wxTimer handshake_;
    // A practice game this window started; stopped with the window.
    std::unique_ptr<PracticeGame> practice_;
    // The desktop's own box while it is shown: it runs its own loop, which
    // only an answer ends.
    wxMessageDialog* desktopBox_ = nullptr;
    wxTimer practiceTimer_;
    int practiceWaited_ = 0;
    wxTimer hoverTimer_;
    ActionsDisplay actions_;

    std::optional<RejoinTicket> ticket_;
    ReconnectPlan reconnect_;
    wxTimer reconnectTimer_;
    // Shown while reconnect_ is active; a child of the window.
    wxDialog* reconnectDialog_ = nullptr;
    wxStaticText* countdown_ = nullptr;

    wxStaticBox* valuesBox_ = nullptr;
    wxStaticBox* actionsBox_ = nullptr;
    wxStaticText* banner_ = nullptr;
    static constexpr int kPanelColumns = 6;
    std::array<std::array<wxStaticText*, kPanelColumns>, kMaxPlayers> panel_{};
    std::array<wxStaticText*, kResourceCount> priceLabels_{};
    std::array<wxStaticText*, kResourceCount> stockLabels_{};
    std::array<wxStaticText*, kBuildingCount> costLabels_{};
    wxTextCtrl* log_ = nullptr;
    wxChoice* chatChoice_ = nullptr;
    std::array<wxButton*, kActionButtonCount> actionButtons_{};

    // The start of the own turn calls the person: the title says it, the
    // taskbar entry asks for attention, and a sound plays when the person
    // chose it (Options menu, kept with the window's settings).
    void buildTurnSignal();
    void callPerson();
    void onTurnSoundMenu(wxCommandEvent& event);
    bool turnSound_ = false;
    // The summary at the end of a game; a child of the window, made when
    // the first game ends and hidden once the phase moves on.
    void showGameOver();
    GameOverDialog* gameOver_ = nullptr;
    // Every player's way to the Palace, drawn.
    wxSizer* buildRace();
    RacePanel* race_ = nullptr;
    // The chat pane, apart from the event log.
    void showChat(const ChatSaid& said);
    ChatLog chatLog_;
    wxTextCtrl* chatPane_ = nullptr;
    // Help > "How to play", made on first use; closing it only hides it, so
    // it lives as long as the window, its parent.
    void onHowToPlay(wxCommandEvent& event);
    HowToPlayDialog* howToPlay_ = nullptr;
    // Another player's auction, shown while the own player may bid in it.
    AuctionPanel* auctionPanel_ = nullptr;
};

}  // namespace tolvane::client
