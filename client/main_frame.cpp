#include "main_frame.h"

#include <wx/statline.h>

#include <fstream>

#include "dialogs.h"
#include "startup_files.h"
#include "wx_text.h"

namespace tolvane::client {

namespace {

// Each connect attempt gives up after this long, so an unreachable entry in
// hosts.cfg cannot freeze the window.
constexpr long kConnectTimeoutSeconds = 3;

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

}  // namespace

MyFrame1::MyFrame1(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "Tolvane", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE) {
    chatLines_ = loadChatLines("chat.xml");

    auto* menuBar = new wxMenuBar;
    auto* fileMenu = new wxMenu;
    fileMenu->Append(kExitMenuId, "Exit");
    menuBar->Append(fileMenu, "File");
    SetMenuBar(menuBar);
    Bind(wxEVT_MENU, &MyFrame1::onExit, this, kExitMenuId);

    buildLayout();

    socket_ = new wxSocketClient(wxSOCKET_NOWAIT_READ | wxSOCKET_WAITALL_WRITE);
    socket_->SetEventHandler(*this, kSocketId);
    socket_->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
    socket_->SetTimeout(5);
    socket_->Notify(true);
    Bind(wxEVT_SOCKET, &MyFrame1::onSocket, this, kSocketId);
    Bind(wxEVT_BUTTON, &MyFrame1::onButton, this);
}

MyFrame1::~MyFrame1() {
    if (socket_ != nullptr) {
        if (socket_->IsConnected()) sendMessage(quitMessage());
        socket_->Notify(false);
        socket_->Destroy();
        socket_ = nullptr;
    }
}

void MyFrame1::buildLayout() {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buildOverview(), 1, wxEXPAND | wxALL, 4);
    top->Add(buildValues(), 0, wxEXPAND | wxALL, 4);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(buildChat(), 1, wxEXPAND | wxALL, 4);
    bottom->Add(buildActions(), 0, wxEXPAND | wxALL, 4);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(top, 0, wxEXPAND);
    main->Add(bottom, 1, wxEXPAND);
    SetSizerAndFit(main);
}

wxSizer* MyFrame1::buildOverview() {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Overview");
    wxWindow* box = group->GetStaticBox();
    auto* table = new wxFlexGridSizer(2, 2, 8);
    table->AddGrowableCol(1);
    table->Add(label(box, "Name", 100));
    table->Add(label(box, "Buildings", 350));
    for (int i = 0; i < kMaxPlayers; ++i) {
        nameLabels_[static_cast<std::size_t>(i)] = label(box, "");
        buildingLabels_[static_cast<std::size_t>(i)] = label(box, "");
        table->Add(nameLabels_[static_cast<std::size_t>(i)]);
        table->Add(buildingLabels_[static_cast<std::size_t>(i)]);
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
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Chat and Messages");
    wxWindow* box = group->GetStaticBox();
    log_ = new wxTextCtrl(box, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 180),
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, wxDefaultValidator, "log");
    group->Add(log_, 1, wxEXPAND | wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    chatChoice_ = new wxChoice(box, wxID_ANY);
    for (const auto& line : chatLines_) chatChoice_->Append(ui(line));
    if (!chatLines_.empty()) chatChoice_->SetSelection(0);
    row->Add(chatChoice_, 1, wxEXPAND | wxRIGHT, 4);
    auto* send = new wxButton(box, kSendButtonId, "Send");
    send->SetMinSize(wxSize(40, -1));
    row->Add(send, 0);
    group->Add(row, 0, wxEXPAND | wxALL, 4);
    return group;
}

wxSizer* MyFrame1::buildActions() {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, ui(actionsTitle(2)));
    actionsBox_ = group->GetStaticBox();
    for (int b = 0; b < kActionButtonCount; ++b) {
        const auto& info = kActionButtons[static_cast<std::size_t>(b)];
        actionButtons_[static_cast<std::size_t>(b)] = new wxButton(actionsBox_, info.id, info.label);
        group->Add(actionButtons_[static_cast<std::size_t>(b)], 0, wxEXPAND | wxALL, 2);
    }
    return group;
}

bool MyFrame1::connectToServer() {
    std::ifstream file("hosts.cfg");
    if (!file) return false;
    for (const HostEntry& entry : readHostEntries(file)) {
        wxIPV4address address;
        if (!address.Hostname(ui(entry.host)) || !address.Service(ui(entry.port))) continue;
        socket_->Connect(address, false);
        if (socket_->WaitOnConnect(kConnectTimeoutSeconds, 0) && socket_->IsConnected()) return true;
        socket_->Close();
    }
    return false;
}

int MyFrame1::sendMessage(const Message& m) {
    if (socket_ == nullptr) return 0;
    socket_->Write(m.data(), static_cast<wxUint32>(m.size()));
    return static_cast<int>(socket_->LastWriteCount());
}

void MyFrame1::appendLog(const std::string& text, LogColour colour) {
    log_->SetDefaultStyle(wxTextAttr(colourOf(colour)));
    log_->AppendText(ui(text));
    log_->SetDefaultStyle(wxTextAttr(*wxBLACK));
}

void MyFrame1::onSocket(wxSocketEvent& event) {
    if (event.GetSocketEvent() != wxSOCKET_INPUT) return;
    std::uint8_t buffer[1024];
    for (;;) {
        socket_->Read(buffer, sizeof buffer);
        const auto n = socket_->LastReadCount();
        if (n == 0) break;
        reader_.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    dispatchPending();
}

void MyFrame1::dispatchLater() { CallAfter(&MyFrame1::dispatchPending); }

void MyFrame1::dispatchPending() {
    Message m;
    while (reader_.next(m)) dispatch(m);
}

void MyFrame1::dispatch(const Message& m) {
    if (activeHandler_ != nullptr) activeHandler_->handleMessage(m);
    carryOut(applyMessage(state_, m, activeHandler_ != nullptr, chatLines_), m);
}

void MyFrame1::carryOut(const WindowUpdate& u, const Message& m) {
    if (u.clearLog) log_->Clear();
    if (u.disableActions)
        for (wxButton* b : actionButtons_) b->Disable();
    for (const LogLine& line : u.lines) appendLog(line.text, line.colour);
    if (u.playersChanged) refreshPlayers();
    if (u.pricesChanged) refreshPrices();
    if (u.actionsChanged) refreshActions();
    switch (u.dialog) {
        case DialogToOpen::Lobby:
            runModal<lobbyDialog>();
            break;
        case DialogToOpen::AuctionOffer:
            runModal<auctionOfferDialog>();
            break;
        case DialogToOpen::Bail:
            runModal<bailDialog>(&m);
            break;
        case DialogToOpen::Conspiracy:
            runModal<conspireDialog>(&m);
            break;
        case DialogToOpen::None:
            break;
    }
    if (u.gameOverText) {
        dispatchLater();
        wxMessageBox(ui(*u.gameOverText), "Game over", wxOK, this);
        sendMessage(gameOverAcknowledged());
    }
}

void MyFrame1::refreshPlayers() {
    const PlayerDisplay d = playerDisplay(state_);
    valuesBox_->SetLabel(ui(d.valuesTitle));
    for (int i = 0; i < d.rows; ++i) {
        nameLabels_[static_cast<std::size_t>(i)]->SetLabel(ui(d.names[static_cast<std::size_t>(i)]));
        buildingLabels_[static_cast<std::size_t>(i)]->SetLabel(ui(d.buildings[static_cast<std::size_t>(i)]));
    }
    for (std::size_t k = 0; k < kResourceCount; ++k) stockLabels_[k]->SetLabel(ui(d.stock[k]));
    growToFit();
}

void MyFrame1::growToFit() {
    // Longer names must fit, but a size the person chose is kept otherwise.
    const wxSize needed = GetSizer()->GetMinSize();
    SetMinClientSize(needed);
    const wxSize now = GetClientSize();
    if (now.x < needed.x || now.y < needed.y)
        SetClientSize(wxSize(std::max(now.x, needed.x), std::max(now.y, needed.y)));
    Layout();
}

void MyFrame1::refreshPrices() {
    const PriceDisplay d = priceDisplay(state_.rules);
    for (std::size_t k = 0; k < kResourceCount; ++k) priceLabels_[k]->SetLabel(ui(d.prices[k]));
    for (std::size_t b = 0; b < kBuildingCount; ++b) costLabels_[b]->SetLabel(ui(d.costs[b]));
    growToFit();
}

void MyFrame1::refreshActions() {
    const ActionsDisplay d = actionsDisplay(state_);
    actionsBox_->SetLabel(ui(d.title));
    for (std::size_t b = 0; b < kActionButtonCount; ++b) actionButtons_[b]->Enable(d.enabled[b]);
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
}

void MyFrame1::onExit(wxCommandEvent&) { Close(); }

}  // namespace tolvane::client
