#include "main_frame.h"

#include <dlfcn.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/generic/msgdlgg.h>
#include <wx/numdlg.h>
#include <wx/persist/toplevel.h>
#include <wx/statline.h>
#include <wx/stdpaths.h>

#include <chrono>
#include <cstdlib>

#include "auction_panel.h"
#include "connect_dialog.h"
#include "dialogs.h"
#include "event_lines.h"
#include "find_table_dialog.h"
#include "game_over_dialog.h"
#include "hosts_file.h"
#include "messages.h"
#include "players_panel.h"
#include "practice_game.h"
#include "practice_setup.h"
#include "program.h"
#include "race_panel.h"
#include "screen_place.h"
#include "text_format.h"
#include "wx_text.h"

namespace tolvane::client {

namespace {

// Each connect attempt gives up after this long, so an unreachable entry in
// hosts.cfg cannot freeze the window.
constexpr long kConnectTimeoutSeconds = 3;
// How often and how long a practice game's client tries its new server.
constexpr int kPracticeRetryMs = 200;
constexpr int kPracticeTries = 50;
constexpr int kDefaultBots = 3;
constexpr int kHoverMs = 250;

const wxString kPracticeTitle = "Play against bots";
// The settings group of the recent servers: keys "1" (the latest) to "8".
const wxString kRecentGroup = "/RecentServers/";
// The settings key of the rejoin ticket (server and token).
const wxString kTicketKey = "/Rejoin/Ticket";
// The settings key of the sound at the start of the own turn (off unless chosen).
const wxString kTurnSoundKey = "/Window/TurnSound";
constexpr int kReconnectTickMs = 250;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

wxColour colourOf(LogColour c) {
    switch (c) {
        case LogColour::Red:
            return *wxRED;
        case LogColour::Blue:
            return *wxBLUE;
        case LogColour::Black:
            break;
    }
    return *wxBLACK;
}

// A message box of this program's own (wx's generic dialog rather than the
// desktop's), so that the test build of the client can find and press its
// buttons like those of any other dialog.
int messageBox(wxWindow* parent, const wxString& text, const wxString& caption, long style,
               const wxString& yes = wxString(), const wxString& no = wxString()) {
    wxGenericMessageDialog box(parent, text, caption, style);
    if (!yes.empty()) box.SetYesNoLabels(yes, no);
    return box.ShowModal();
}

void setLabel(wxWindow* w, const std::string& text) {
    const wxString label = ui(text);
    if (w->GetLabel() != label) w->SetLabel(label);
}

}  // namespace

MyFrame1::MyFrame1(wxWindow* parent, StartupFiles files)
    : wxFrame(parent, wxID_ANY, "Tolvane", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE),
      files_(std::move(files)),
      handshake_(this, kHandshakeTimerId),
      practiceTimer_(this, kPracticeTimerId),
      hoverTimer_(this, kHoverTimerId),
      reconnectTimer_(this, kReconnectTimerId) {
    chat_ = readChatLines(files_.chat);
    buildMenu();
    buildTurnSignal();
    buildLayout();
    if (!chat_.warning.empty()) appendLog(chat_.warning, LogColour::Red);
    refreshActions();
    refreshPlayers();

    socket_ = new wxSocketClient(wxSOCKET_NOWAIT_READ | wxSOCKET_WAITALL_WRITE);
    socket_->SetEventHandler(*this, kSocketId);
    socket_->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
    socket_->SetTimeout(5);
    socket_->Notify(true);
    Bind(wxEVT_SOCKET, &MyFrame1::onSocket, this, kSocketId);
    Bind(wxEVT_BUTTON, &MyFrame1::onButton, this);
    Bind(wxEVT_TIMER, &MyFrame1::onHandshakeTimeout, this, kHandshakeTimerId);
    Bind(wxEVT_TIMER, &MyFrame1::onPracticeTimer, this, kPracticeTimerId);
    Bind(wxEVT_TIMER, &MyFrame1::onHoverTimer, this, kHoverTimerId);
    Bind(wxEVT_TIMER, &MyFrame1::onReconnectTimer, this, kReconnectTimerId);
    hoverTimer_.Start(kHoverMs);
    Bind(wxEVT_CLOSE_WINDOW, &MyFrame1::onClose, this);
    placeOnScreen();
    showFocus(this);
    loadRecentServers();
    loadTicket();
}

MyFrame1::~MyFrame1() {
    handshake_.Stop();
    practiceTimer_.Stop();
    hoverTimer_.Stop();
    reconnectTimer_.Stop();
    if (socket_ != nullptr) {
        if (socket_->IsConnected()) {
            sendMessage(quitMessage());
            forgetTicket();
        }
        socket_->Notify(false);
        socket_->Destroy();
        socket_ = nullptr;
    }
    practice_.reset();
}

void MyFrame1::buildMenu() {
    auto* menuBar = new wxMenuBar;
    auto* fileMenu = new wxMenu;
    fileMenu->Append(kConnectMenuId, "Connect to server...", "Connect to a server by its host name or address");
    fileMenu->Append(kPracticeMenuId, kPracticeTitle + "...", "Start a server and bots on this computer and join them");
    fileMenu->Append(kFindTableMenuId, "Find a table...", "See the tables of a hall, then join, watch or open one");
    fileMenu->AppendSeparator();
    fileMenu->Append(kExitMenuId, "Exit");
    menuBar->Append(fileMenu, "File");
    auto* helpMenu = new wxMenu;
    helpMenu->Append(kHowToPlayMenuId, "How to play", "The rules of the game, with this server's numbers");
    menuBar->Append(helpMenu, "Help");
    Bind(wxEVT_MENU, &MyFrame1::onHowToPlay, this, kHowToPlayMenuId);
    SetMenuBar(menuBar);
    CreateStatusBar();
    Bind(wxEVT_MENU, &MyFrame1::onExit, this, kExitMenuId);
    Bind(wxEVT_MENU, &MyFrame1::onPracticeMenu, this, kPracticeMenuId);
    Bind(wxEVT_MENU, &MyFrame1::onConnectMenu, this, kConnectMenuId);
    Bind(wxEVT_MENU, &MyFrame1::onFindTableMenu, this, kFindTableMenuId);
}

void MyFrame1::buildLayout() {
    // The players panel takes the whole width, so that its rows fit on a
    // small screen too; the prices stand beside the log. Made in the order
    // they are shown, top to bottom.
    wxSizer* players = buildPlayers();
    banner_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "banner");
    banner_->SetFont(banner_->GetFont().Scaled(1.4f).Bold());
    // Its height only: a long name must not widen the window.
    banner_->SetMinSize(wxSize(1, banner_->GetCharHeight() + 4));
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(buildChat(), 1, wxEXPAND | wxALL, 4);
    bottom->Add(buildValues(), 0, wxEXPAND | wxALL, 4);
    bottom->Add(buildActions(), 0, wxEXPAND | wxALL, 4);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(players, 0, wxEXPAND | wxALL, 4);
    main->Add(buildRace(), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    main->Add(banner_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    auctionPanel_ = new AuctionPanel(this);
    main->Add(auctionPanel_, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    main->Add(bottom, 1, wxEXPAND);
    SetSizerAndFit(main);
}

wxSizer* MyFrame1::buildPlayers() {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Players");
    wxWindow* box = group->GetStaticBox();
    auto* table = new wxFlexGridSizer(kPanelColumns, 2, 12);
    table->AddGrowableCol(3);
    table->AddGrowableCol(4);
    for (const char* header : {"", "Player", "Cash", "Resources", "Buildings", "Status"}) {
        wxStaticText* l = label(box, header);
        l->SetFont(l->GetFont().Bold());
        table->Add(l);
    }
    // The cells keep the width they are made with, whatever they show
    // later, so that the window never widens itself: a longer text ends in
    // an ellipsis, and its tooltip shows it whole. Widths in characters.
    static constexpr std::array<int, kPanelColumns> kCellChars = {2, 16, 5, 30, 28, 18};
    for (auto& row : panel_) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            row[c] = new wxStaticText(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                      wxST_ELLIPSIZE_END | wxST_NO_AUTORESIZE);
            row[c]->SetMinSize(wxSize(kCellChars[c] * row[c]->GetCharWidth(), row[c]->GetCharHeight() + 4));
            table->Add(row[c], 0, c == 3 || c == 4 ? wxEXPAND : 0);
        }
    }
    group->Add(table, 1, wxEXPAND | wxALL, 4);
    return group;
}

wxSizer* MyFrame1::buildValues() {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Values and Prices (Cash: 0$)");
    valuesBox_ = group->GetStaticBox();
    auto* prices = new wxGridSizer(kResourceCount, 2, 12);
    for (int k = 0; k < kResourceCount; ++k) {
        priceLabels_[static_cast<std::size_t>(k)] = label(valuesBox_, initialPriceLabel(k));
        prices->Add(priceLabels_[static_cast<std::size_t>(k)]);
    }
    for (int k = 0; k < kResourceCount; ++k) {
        stockLabels_[static_cast<std::size_t>(k)] = label(valuesBox_, "");
        prices->Add(stockLabels_[static_cast<std::size_t>(k)]);
    }
    group->Add(prices, 0, wxEXPAND | wxALL, 4);
    group->Add(new wxStaticLine(valuesBox_), 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
    auto* costs = new wxFlexGridSizer(2, 2, 12);
    costs->Add(label(valuesBox_, "Building"));
    costs->Add(label(valuesBox_, "Cost (Wood / Stone / Clay / Iron)"));
    for (int b = 0; b < kBuildingCount; ++b) {
        wxStaticText* name = label(valuesBox_, buildingName(b));
        name->SetToolTip(kBuildingTooltips[static_cast<std::size_t>(b)]);
        costLabels_[static_cast<std::size_t>(b)] = label(valuesBox_, "");
        costs->Add(name);
        costs->Add(costLabels_[static_cast<std::size_t>(b)]);
    }
    group->Add(costs, 0, wxEXPAND | wxALL, 4);
    return group;
}

wxSizer* MyFrame1::buildChat() {
    // The events of the game and what the players say stand apart, so that
    // a chatty table cannot bury the events.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Events");
    wxWindow* box = group->GetStaticBox();
    log_ = new wxTextCtrl(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, wxDefaultValidator, "log");
    // Ten lines of the log at the least, in whatever font the desktop uses.
    log_->SetMinSize(wxSize(-1, 10 * log_->GetCharHeight()));
    group->Add(log_, 1, wxEXPAND | wxALL, 4);

    auto* chat = new wxStaticBoxSizer(wxVERTICAL, this, "Chat");
    wxWindow* chatBox = chat->GetStaticBox();
    chatPane_ = new wxTextCtrl(chatBox, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY,
                               wxDefaultValidator, "chat");
    chatPane_->SetMinSize(wxSize(-1, 4 * chatPane_->GetCharHeight()));
    chat->Add(chatPane_, 1, wxEXPAND | wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    chatChoice_ = new wxChoice(chatBox, wxID_ANY);
    for (const auto& line : chat_.lines) chatChoice_->Append(ui(line));
    if (!chat_.lines.empty()) chatChoice_->SetSelection(0);
    if (!chat_.warning.empty()) chatChoice_->SetToolTip(ui(chat_.warning));
    row->Add(chatChoice_, 1, wxEXPAND | wxRIGHT, 4);
    row->Add(new wxButton(chatBox, kSendButtonId, "Send"), 0);
    chat->Add(row, 0, wxEXPAND | wxALL, 4);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(group, 3, wxEXPAND | wxBOTTOM, 4);
    column->Add(chat, 2, wxEXPAND);
    return column;
}

void MyFrame1::showChat(const ChatSaid& said) {
    chatLog_.add(said);
    chatPane_->ChangeValue(ui(chatLog_.text()));
    chatPane_->ShowPosition(chatPane_->GetLastPosition());
}

wxSizer* MyFrame1::buildActions() {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Actions");
    actionsBox_ = group->GetStaticBox();
    // Alt and the underlined letter press a button: the whole game can be
    // played from the keyboard.
    static const std::array<const char*, kActionButtonCount> kKeyed = {
        "&Buy", "&Auction", "B&uild", "&Steal", "&Peek", "&Trade", "Bail &out", "&Conspire", "&Done"};
    for (int b = 0; b < kActionButtonCount; ++b) {
        const auto& info = kActionButtons[static_cast<std::size_t>(b)];
        actionButtons_[static_cast<std::size_t>(b)] =
            new wxButton(actionsBox_, info.id, kKeyed[static_cast<std::size_t>(b)]);
        group->Add(actionButtons_[static_cast<std::size_t>(b)], 0, wxEXPAND | wxALL, 2);
    }
    // The group is as wide as its longest title, so "Actions (12 left)" is
    // never cut: a sizer does not measure a box's label.
    const int titleWidth = actionsBox_->GetTextExtent(ui(actionsTitle(-128))).x;
    actionButtons_[0]->SetMinSize(wxSize(titleWidth + FromDIP(24), -1));
    return group;
}

void MyFrame1::placeOnScreen() {
    // The layout's size, with room for a longer log, within the display; a
    // size and place the person chose before come back from the settings.
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : static_cast<unsigned>(display)).GetClientArea();
    const wxSize fit = GetSize();
    SetSize(wxSize(std::min(area.width, std::max(fit.x, area.width * 2 / 3)),
                   std::min(area.height, std::max(fit.y, area.height * 3 / 4))));
    Centre();
    wxPersistentRegisterAndRestore(this, "MainWindow");
    // A place kept from another screen layout is brought onto a screen of this one.
    std::vector<ScreenRect> screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxRect a = wxDisplay(i).GetClientArea();
        screens.push_back({a.x, a.y, a.width, a.height});
    }
    const wxRect now = GetRect();
    const ScreenRect placed = clampToScreens({now.x, now.y, now.width, now.height}, screens);
    if (placed != ScreenRect{now.x, now.y, now.width, now.height})
        SetSize(placed.x, placed.y, placed.width, placed.height);
}

// ---- connecting

bool MyFrame1::connectToServer() {
    if (files_.host) {
        attempts_ = ConnectAttempts(ConnectAttempts::Source::HostOption, {*files_.host});
    } else if (HostsList list = readHostsList(files_.hosts); !list.found) {
        attempts_ = ConnectAttempts::missingHostsFile();
    } else {
        attempts_ =
            ConnectAttempts(ConnectAttempts::Source::HostsFile, std::move(list.servers), std::move(list.problems));
    }
    return connectNextHost();
}

bool MyFrame1::connectNextHost() {
    while (const std::optional<ServerAddress> server = attempts_.next()) {
        ConnectFailure failure = ConnectFailure::Failed;
        if (connectTo(*server, failure)) return true;
        attempts_.failed(failure);
    }
    return false;
}

bool MyFrame1::connectTo(const ServerAddress& server, ConnectFailure& failure) {
    wxIPV4address address;
    if (!address.Hostname(ui(server.host))) {
        failure = ConnectFailure::UnknownHost;
        return false;
    }
    address.Service(server.port);
    socket_->Connect(address, false);
    if (!socket_->WaitOnConnect(kConnectTimeoutSeconds, 0)) {
        failure = ConnectFailure::NoAnswer;
        socket_->Close();
        return false;
    }
    if (!socket_->IsConnected()) {
        failure = ConnectFailure::Refused;
        socket_->Close();
        return false;
    }
    server_ = server.described();
    connected_ = server;
    heardFromServer_ = false;
    reader_.clear();
    state_.phase = ClientState::Phase::Connecting;
    handshake_.StartOnce(kHandshakeSeconds * 1000);
    // A seat held at this server is asked back before anything else.
    if (ticket_ && ticket_->isFor(server)) sendMessage(rejoinMessage(state_, ticket_->token));
    refreshActions();
    return true;
}

void MyFrame1::disconnect() {
    handshake_.Stop();
    stopReconnecting();
    // Leaving gives the seat up: no ticket to come back with.
    if (socket_->IsConnected()) {
        sendMessage(quitMessage());
        forgetTicket();
    }
    socket_->Close();
    reader_.clear();
}

void MyFrame1::onHandshakeTimeout(wxTimerEvent&) {
    if (heardFromServer_) return;
    if (reconnect_.active()) {
        socket_->Close();
        return reconnectFailed();
    }
    giveUpOnServer(format("took the connection but sent nothing for %d seconds", kHandshakeSeconds));
}

void MyFrame1::giveUpOnServer(const std::string& why) {
    handshake_.Stop();
    if (finder_ != nullptr && finder_->IsModal()) finder_->EndModal(kCancelId);
    socket_->Close();
    appendLog(server_ + " " + why + ": it is not a Tolvane server\n", LogColour::Red);
    attempts_.failed(server_ + " " + why);
    if (connectNextHost()) return;
    if (attempts_.source() == ConnectAttempts::Source::Typed) {
        messageBox(this, ui(attempts_.boxText()), "Connection error", wxOK | wxICON_ERROR);
        return;
    }
    if (!offerPracticeGame()) Close(true);
}

bool MyFrame1::offerPracticeGame() {
    // The desktop's own box: the window test presses its default button.
    wxMessageDialog box(
        this, ui(attempts_.boxText()) + "\n\nYou can play a practice game against bots on this computer instead.",
        "Connection error", wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
    box.SetYesNoLabels(kPracticeTitle + "...", "Quit");
    desktopBox_ = &box;
    const int answer = box.ShowModal();
    desktopBox_ = nullptr;
    if (answer != wxID_YES || stopSignal() != 0) return false;
    return startPracticeGame();
}

// ---- the practice game

bool MyFrame1::startPracticeGame() {
    wxNumberEntryDialog ask(this, "How many bots do you want to play against?", "Bots:", kPracticeTitle, kDefaultBots,
                            kMinPracticeBots, kMaxPracticeBots);
    if (ask.ShowModal() != wxID_OK) return false;
    const int bots = static_cast<int>(ask.GetValue());

    std::string error;
    const std::filesystem::path exeDir =
        std::filesystem::path(utf8(wxStandardPaths::Get().GetExecutablePath())).parent_path();
    const std::optional<PracticeGame::Setup> setup = PracticeGame::locate(exeDir, error);
    if (setup) {
        // The game this window played ends here: its server hears the quit.
        leaveTable();
        practice_ = PracticeGame::start(*setup, bots, error);
    }
    if (!practice_) {
        messageBox(this, "The practice game could not be started.\n\n" + ui(error), kPracticeTitle,
                   wxOK | wxICON_ERROR);
        return false;
    }
    state_ = ClientState{};
    refreshPlayers();
    refreshActions();
    appendLog(format("Starting a practice game against %d bot%s on port %d\n", bots, bots == 1 ? "" : "s",
                     practice_->port()));
    practiceWaited_ = 0;
    practiceTimer_.Start(kPracticeRetryMs);
    return true;
}

void MyFrame1::onPracticeTimer(wxTimerEvent&) {
    if (!practice_) return practiceTimer_.Stop();
    std::string error;
    if (!practice_->serverRunning()) {
        error = "The server program ended at once.";
    } else if (ConnectFailure failure{};
               connectTo(ServerAddress{"127.0.0.1", practice_->port(), "practice game"}, failure)) {
        practiceTimer_.Stop();
        server_ = "the practice server";
        connected_.reset();
        if (practice_->startBots(error)) return;
    } else if (++practiceWaited_ < kPracticeTries) {
        return;
    } else {
        error = "The server did not take connections.";
    }
    practiceTimer_.Stop();
    practice_.reset();
    messageBox(this, "The practice game could not be started.\n\n" + ui(error), kPracticeTitle, wxOK | wxICON_ERROR);
}

void MyFrame1::onPracticeMenu(wxCommandEvent&) {
    if (mayLeaveGame()) startPracticeGame();
}

// ---- a server typed in, and the recent ones

void MyFrame1::leaveTable() {
    disconnect();
    practiceTimer_.Stop();
    practice_.reset();
}

bool MyFrame1::connectToTyped(const std::string& doing) {
    if (!mayLeaveGame()) return false;
    ConnectDialog dialog(this, recent_);
    if (dialog.ShowModal() != wxID_OK || !dialog.address()) return false;
    leaveTable();
    state_ = ClientState{};
    refreshPlayers();
    refreshActions();
    appendLog(doing + " " + dialog.address()->text() + "\n");
    attempts_ = ConnectAttempts(ConnectAttempts::Source::Typed, {*dialog.address()});
    if (connectNextHost()) return true;
    messageBox(this, ui(attempts_.boxText()), "Connection error", wxOK | wxICON_ERROR);
    return false;
}

void MyFrame1::onConnectMenu(wxCommandEvent&) { connectToTyped("Connecting to"); }

void MyFrame1::onFindTableMenu(wxCommandEvent&) {
    if (!connectToTyped("Looking for tables at")) return;
    FindTableDialog finder(this, server_);
    finder_ = &finder;
    activeDialog_ = &finder;
    dispatchLater();
    const int ended = finder.ShowModal();
    finder_ = nullptr;
    activeDialog_ = nullptr;
    if (ended != wxID_OK) {
        if (socket_->IsConnected()) appendLog("Left the hall at " + server_ + "\n");
        disconnect();
        return;
    }
    // The table's first messages go back before the bytes still unread, so
    // that the window and the dialogs they open read them in order.
    std::vector<std::uint8_t> bytes;
    for (const Message& m : finder.takeTableMessages()) bytes.insert(bytes.end(), m.data(), m.data() + m.size());
    bytes.insert(bytes.end(), reader_.unread().begin(), reader_.unread().end());
    reader_.clear();
    reader_.append(bytes);
    dispatchPending();
}

void MyFrame1::loadRecentServers() {
    wxConfigBase* settings = wxConfigBase::Get();
    std::vector<std::string> kept;
    for (std::size_t i = 1; i <= RecentServers::kMaxRecent; ++i) {
        wxString text;
        if (settings != nullptr && settings->Read(kRecentGroup + wxString::Format("%zu", i), &text))
            kept.push_back(utf8(text));
    }
    recent_ = RecentServers(kept);
}

void MyFrame1::rememberServer(const ServerAddress& server) {
    wxConfigBase* settings = wxConfigBase::Get();
    if (!recent_.remember(server) || settings == nullptr) return;
    settings->DeleteGroup(kRecentGroup);
    const std::vector<std::string> kept = recent_.kept();
    for (std::size_t i = 0; i < kept.size(); ++i)
        settings->Write(kRecentGroup + wxString::Format("%zu", i + 1), ui(kept[i]));
    settings->Flush();
}

// ---- leaving

bool MyFrame1::mayLeaveGame() {
    if (state_.phase != ClientState::Phase::Playing || !socket_->IsConnected()) return true;
    return messageBox(this,
                      "The game is still running. If you leave, you cannot come back to it, and the others play "
                      "on without you.",
                      "Leave the game?", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, "Leave", "Stay") == wxID_YES;
}

void MyFrame1::onClose(wxCloseEvent& event) {
    if (event.CanVeto() && !mayLeaveGame()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void MyFrame1::onExit(wxCommandEvent&) { Close(); }

void MyFrame1::quit() {
    for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        if (dialog != nullptr && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            CallAfter(&MyFrame1::quit);
            return;
        }
    }
    Close(true);
}

void MyFrame1::stopBySignal() {
#ifdef __WXGTK__
    if (desktopBox_ != nullptr) {
        // The box is GTK's own dialog: answering it "No" ends its loop as
        // pressing Quit would. The function is looked up in the toolkit the
        // program already runs, whose headers it is not built against.
        using Respond = void (*)(void*, int);
        constexpr int kGtkResponseNo = -9;
        if (auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"))) {
            respond(desktopBox_->GetHandle(), kGtkResponseNo);
            return;  // offerPracticeGame sees the signal and the window closes
        }
        // Nothing runs yet that would need stopping in order.
        practice_.reset();
        std::_Exit(0);
    }
#endif
    quit();
}

// ---- sending and receiving

int MyFrame1::sendMessage(const Message& m) {
    if (socket_ == nullptr) return 0;
    noteSentRequest(state_, m);
    socket_->Write(m.data(), static_cast<wxUint32>(m.size()));
    return static_cast<int>(socket_->LastWriteCount());
}

void MyFrame1::appendLog(const std::string& text, LogColour colour) {
    log_->SetDefaultStyle(wxTextAttr(colourOf(colour)));
    log_->AppendText(ui(text));
    log_->SetDefaultStyle(wxTextAttr(*wxBLACK));
}

void MyFrame1::onSocket(wxSocketEvent& event) {
    if (event.GetSocketEvent() == wxSOCKET_LOST) return onConnectionLost();
    if (event.GetSocketEvent() != wxSOCKET_INPUT) return;
    std::uint8_t buffer[1024];
    for (;;) {
        socket_->Read(buffer, sizeof buffer);
        const auto n = socket_->LastReadCount();
        if (n == 0) break;
        if (!heardFromServer_) {
            heardFromServer_ = true;
            handshake_.Stop();
            // A server that speaks is worth offering again next time.
            if (connected_) rememberServer(*connected_);
        }
        reader_.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    dispatchPending();
}

void MyFrame1::onConnectionLost() {
    socket_->Close();
    // A try to reach the server again that the server ended at once.
    if (reconnect_.active()) return reconnectFailed();
    if (!heardFromServer_) return giveUpOnServer("closed the connection without a word");
    if (connected_ && ticket_ && mayRejoin(state_)) return startReconnecting();
    showConnectionLost();
}

void MyFrame1::showConnectionLost() {
    practice_.reset();
    carryOut(connectionLost(state_), nullptr);
    // A dialog waiting for the server waits in vain; the box comes once its
    // modal loop has ended.
    if (activeDialog_ != nullptr && activeDialog_->IsModal()) activeDialog_->EndModal(kCancelId);
    CallAfter([this] {
        messageBox(this,
                   "The connection to " + ui(server_) +
                       " was lost, so this game cannot go on.\n\nTo play again, start a practice game from the File "
                       "menu, or start the client again.",
                   "Connection lost", wxOK | wxICON_WARNING);
    });
}

// ---- reaching the server again

void MyFrame1::startReconnecting() {
    carryOut(connectionDropped(state_), nullptr);
    if (activeDialog_ != nullptr && activeDialog_->IsModal()) activeDialog_->EndModal(kCancelId);
    reconnect_.start(nowMs());
    if (reconnectDialog_ == nullptr) {
        reconnectDialog_ =
            new wxDialog(this, wxID_ANY, "Reconnecting", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSTAY_ON_TOP);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(label(reconnectDialog_, "The connection to " + server_ +
                                                " was lost.\nYour seat is held for a while: the game goes on."),
                    0, wxALL, 8);
        countdown_ = label(reconnectDialog_, reconnect_.countdownText(nowMs()));
        column->Add(countdown_, 0, wxLEFT | wxRIGHT, 8);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(new wxButton(reconnectDialog_, kReconnectNowId, "Reconnect now"), 0, wxRIGHT, 8);
        buttons->Add(new wxButton(reconnectDialog_, kReconnectLeaveId, "Leave"), 0);
        column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
        reconnectDialog_->SetSizerAndFit(column);
        reconnectDialog_->Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { reconnect_.tryNow(nowMs()); }, kReconnectNowId);
        reconnectDialog_->Bind(wxEVT_BUTTON, &MyFrame1::onReconnectLeave, this, kReconnectLeaveId);
    }
    reconnectDialog_->CentreOnParent();
    reconnectDialog_->Show();
    reconnectTimer_.Start(kReconnectTickMs);
}

void MyFrame1::onReconnectTimer(wxTimerEvent&) {
    if (!reconnect_.active()) return reconnectTimer_.Stop();
    // A try is on the wire: its answer, or its end, decides.
    if (socket_->IsConnected()) return;
    const std::int64_t now = nowMs();
    setLabel(countdown_, reconnect_.countdownText(now));
    if (!reconnect_.due(now)) return;
    ConnectFailure failure{};
    // connectTo sends the rejoin first; the answer comes as any message.
    if (!connectTo(*connected_, failure)) reconnectFailed();
}

void MyFrame1::reconnectFailed() {
    if (reconnect_.failed(nowMs())) {
        setLabel(countdown_, reconnect_.countdownText(nowMs()));
        return;
    }
    // The seat is no longer held.
    stopReconnecting();
    forgetTicket();
    showConnectionLost();
}

void MyFrame1::stopReconnecting() {
    reconnect_.stop();
    reconnectTimer_.Stop();
    if (reconnectDialog_ != nullptr) reconnectDialog_->Hide();
}

void MyFrame1::onReconnectLeave(wxCommandEvent&) {
    handshake_.Stop();
    socket_->Close();
    stopReconnecting();
    forgetTicket();
    showConnectionLost();
}

void MyFrame1::loadTicket() {
    wxConfigBase* settings = wxConfigBase::Get();
    wxString text;
    if (settings != nullptr && settings->Read(kTicketKey, &text))
        ticket_ = RejoinTicket::fromText(utf8(text), "settings");
}

void MyFrame1::keepTicket() {
    wxConfigBase* settings = wxConfigBase::Get();
    // A practice game's server is gone with the window: nothing to come back to.
    if (!connected_ || !state_.rejoinToken || settings == nullptr) return;
    ticket_ = RejoinTicket{*connected_, *state_.rejoinToken};
    settings->Write(kTicketKey, ui(ticket_->text()));
    settings->Flush();
}

void MyFrame1::forgetTicket() {
    ticket_.reset();
    wxConfigBase* settings = wxConfigBase::Get();
    if (settings == nullptr || !settings->HasEntry(kTicketKey)) return;
    settings->DeleteEntry(kTicketKey);
    settings->Flush();
}

void MyFrame1::dispatchLater() { CallAfter(&MyFrame1::dispatchPending); }

void MyFrame1::dispatchPending() {
    Message m;
    while (reader_.next(m)) dispatch(m);
}

void MyFrame1::dispatch(const Message& m) {
    // A frame too short for its type reaches neither a dialog nor the window.
    if (payloadTooShort(m, Direction::ToPlayer)) return;
    // Choosing a table at a hall: the hall's conversation is the dialog's alone.
    if (finder_ != nullptr) {
        finder_->handleMessage(m);
        return;
    }
    if (activeHandler_ != nullptr) activeHandler_->handleMessage(m);
    auctionPanel_->handleMessage(m);
    const WindowUpdate update = applyMessage(state_, m, activeHandler_ != nullptr, chat_.lines);
    // The server answered the rejoin: the seat is back, or this is a
    // newcomer. Before the update is carried out, which may open the lobby.
    if (reconnect_.active() && !state_.rejoining) stopReconnecting();
    carryOut(update, &m);
}

void MyFrame1::carryOut(const WindowUpdate& u, const Message* m) {
    for (const Message& reply : u.replies) sendMessage(reply);
    if (u.ticket == WindowUpdate::Ticket::Keep) keepTicket();
    if (u.ticket == WindowUpdate::Ticket::Forget) forgetTicket();
    if (u.clearLog) log_->Clear();
    for (const LogLine& line : u.lines) appendLog(line.text, line.colour);
    if (u.chat) showChat(*u.chat);
    // Another player's auction shows while it can be bid in: a new turn, the
    // end of the game or of the connection take it away.
    if (u.disableActions || !mayBid(state_)) auctionPanel_->withdraw();
    if (u.auctionOffered) auctionPanel_->offer();
    refreshPlayers();
    if (u.pricesChanged) refreshPrices();
    refreshActions();
    switch (u.dialog) {
        case DialogToOpen::Lobby:
            runModal<lobbyDialog>();
            break;
        case DialogToOpen::Bail:
            runModal<bailDialog>(m);
            break;
        case DialogToOpen::Conspiracy:
            runModal<conspireDialog>(m);
            break;
        case DialogToOpen::None:
            break;
    }
    if (u.ownTurnBegan) callPerson();
    if (u.gameOverText) showGameOver();
}

// ---- what the window shows

void MyFrame1::refreshPlayers() {
    const PlayerDisplay d = playerDisplay(state_);
    setLabel(valuesBox_, d.valuesTitle);
    for (std::size_t k = 0; k < kResourceCount; ++k) setLabel(stockLabels_[k], d.stock[k]);

    const std::vector<PlayerRow> rows = playersPanel(state_);
    for (std::size_t i = 0; i < panel_.size(); ++i) {
        auto& cells = panel_[i];
        const bool shown = i < rows.size();
        for (wxStaticText* cell : cells) cell->Show(shown);
        if (!shown) continue;
        const PlayerRow& row = rows[i];
        const std::array<const std::string*, kPanelColumns> texts = {&row.marker,    &row.name,      &row.cash,
                                                                     &row.resources, &row.buildings, &row.status};
        for (std::size_t c = 0; c < cells.size(); ++c) {
            setLabel(cells[c], *texts[c]);
            if (texts[c]->empty())
                cells[c]->UnsetToolTip();
            else if (cells[c]->GetToolTipText() != ui(*texts[c]))
                cells[c]->SetToolTip(ui(*texts[c]));
            wxFont font = cells[c]->GetParent()->GetFont();
            cells[c]->SetFont(row.current ? font.Bold() : font);
        }
        // A peek's sighting is an old picture: shown greyed.
        cells[3]->SetForegroundColour(row.peeked ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)
                                                 : cells[0]->GetParent()->GetForegroundColour());
        cells[5]->SetForegroundColour(row.status == "In jail" ? *wxRED : cells[0]->GetParent()->GetForegroundColour());
    }
    setLabel(banner_, turnBanner(state_));
    race_->show(raceRows(state_));
    if (GetTitle() != ui(windowTitle(state_))) SetTitle(ui(windowTitle(state_)));
    if (gameOver_ != nullptr && gameOver_->IsShown()) {
        if (state_.phase != ClientState::Phase::GameOver)
            gameOver_->Hide();
        else
            gameOver_->update(gameOverSummary(state_));
    }
    growToFit();
}

void MyFrame1::growToFit() {
    // More players' rows must fit, so the window may grow taller; it never
    // widens itself: the wide texts of the panel are cut with an ellipsis
    // instead, their whole text in a tooltip.
    const wxSize needed = GetSizer()->GetMinSize();
    const wxSize now = GetClientSize();
    SetMinClientSize(wxSize(std::min(needed.x, now.x), needed.y));
    if (now.y < needed.y) SetClientSize(wxSize(now.x, needed.y));
    Layout();
}

void MyFrame1::refreshPrices() {
    const PriceDisplay d = priceDisplay(state_.rules);
    for (std::size_t k = 0; k < kResourceCount; ++k) setLabel(priceLabels_[k], d.prices[k]);
    for (std::size_t b = 0; b < kBuildingCount; ++b) setLabel(costLabels_[b], d.costs[b]);
    growToFit();
    // The rules came: an open "How to play" shows this server's numbers.
    if (howToPlay_ != nullptr) howToPlay_->show(howToPlay(state_.rules, state_.rulesKnown));
}

void MyFrame1::onHowToPlay(wxCommandEvent&) {
    if (howToPlay_ == nullptr) howToPlay_ = new HowToPlayDialog(this);
    howToPlay_->show(howToPlay(state_.rules, state_.rulesKnown));
    howToPlay_->Show();
    howToPlay_->Raise();
}

void MyFrame1::refreshActions() {
    actions_ = actionsDisplay(state_);
    setLabel(actionsBox_, actions_.title);
    for (std::size_t b = 0; b < kActionButtonCount; ++b) actionButtons_[b]->Enable(actions_.enabled[b]);
    setLabel(banner_, turnBanner(state_));
}

void MyFrame1::onHoverTimer(wxTimerEvent&) {
    const wxPoint pointer = wxGetMousePosition();
    std::string text;
    for (std::size_t b = 0; b < kActionButtonCount; ++b)
        if (actionButtons_[b]->GetScreenRect().Contains(pointer) && !actions_.hints[b].empty())
            text = std::string(kActionButtons[b].label) + ": " + actions_.hints[b];
    if (GetStatusBar() != nullptr && GetStatusBar()->GetStatusText() != ui(text)) SetStatusText(ui(text));
}

void MyFrame1::onButton(wxCommandEvent& event) {
    if (event.GetId() == kSendButtonId) {
        sendMessage(chatMessage(chatChoice_->GetSelection()));
        return;
    }
    int button = 0;
    while (button < kActionButtonCount && kActionButtons[static_cast<std::size_t>(button)].id != event.GetId())
        ++button;
    switch (button) {
        case ButtonBuy:
            runModal<buyDialog>();
            break;
        case ButtonAuction:
            runModal<auctionDialog>();
            break;
        case ButtonBuild:
            runModal<buildDialog>();
            break;
        case ButtonSteal:
            runModal<stealDialog>();
            break;
        case ButtonPeek:
            runModal<peekDialog>();
            break;
        case ButtonTrade:
            runModal<tradeDialog>();
            break;
        case ButtonBail:
            runModal<bailDialog>();
            break;
        case ButtonConspire:
            runModal<preConspireDialog>();
            break;
        case ButtonDone:
            sendMessage(endTurnMessage());
            break;
        default:
            event.Skip();
            break;
    }
    // A peek shows in the players panel.
    refreshPlayers();
}

// ---- the rhythm of the game: the own turn, the end of a game, the race

void MyFrame1::buildTurnSignal() {
    auto* options = new wxMenu;
    options->AppendCheckItem(kTurnSoundMenuId, "Sound at the start of your turn",
                             "Play the system sound when your turn begins");
    // After "File", before any menu that comes later.
    GetMenuBar()->Insert(1, options, "Options");
    wxConfigBase* settings = wxConfigBase::Get();
    if (settings != nullptr) settings->Read(kTurnSoundKey, &turnSound_, false);
    options->Check(kTurnSoundMenuId, turnSound_);
    Bind(wxEVT_MENU, &MyFrame1::onTurnSoundMenu, this, kTurnSoundMenuId);
}

void MyFrame1::onTurnSoundMenu(wxCommandEvent& event) {
    turnSound_ = event.IsChecked();
    wxConfigBase* settings = wxConfigBase::Get();
    if (settings == nullptr) return;
    settings->Write(kTurnSoundKey, turnSound_);
    settings->Flush();
}

void MyFrame1::callPerson() {
    // The title changes with every refresh; the taskbar entry asks for
    // attention while the person looks elsewhere.
    if (!IsActive()) RequestUserAttention(wxUSER_ATTENTION_INFO);
    if (turnSound_) wxBell();
}

void MyFrame1::showGameOver() {
    // A watcher has nothing to acknowledge: the log tells the end.
    if (state_.watching) return;
    if (gameOver_ == nullptr)
        gameOver_ = new GameOverDialog(
            this, [this] { sendMessage(gameOverAcknowledged()); }, [this] { Close(); });
    gameOver_->showSummary(gameOverSummary(state_));
}

wxSizer* MyFrame1::buildRace() {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Race to the Palace");
    race_ = new RacePanel(group->GetStaticBox());
    group->Add(race_, 1, wxEXPAND | wxALL, 4);
    return group;
}

}  // namespace tolvane::client
