// A test build of the client that plays by itself, the way a person would:
// it moves the pointer and clicks and types through the X server
// (wxUIActionSimulator). It renames in the lobby, presses "Ready", then plays
// the scenario the test chose (a turn with a build and an auction by
// default), and writes what the window shows at each stage into text files
// in its working folder for the test to check.
#include <wx/config.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/wx.h>
// After wx.h: the generic message dialog builds on the toolkit's own.
#include <wx/generic/msgdlgg.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "action_models.h"
#include "client_app.h"
#include "main_frame.h"
#include "main_window_model.h"
#include "race_panel.h"
#include "window_ids.h"

namespace tolvane::client {
namespace {

constexpr int kTickMs = 100;
constexpr int kStepTimeoutTicks = 200;  // 20 s per stage at most

wxDialog* shownDialog(const wxString& title) {
    for (wxWindow* w : wxTopLevelWindows) {
        auto* d = dynamic_cast<wxDialog*>(w);
        if (d != nullptr && d->IsShown() && d->GetTitle() == title) return d;
    }
    return nullptr;
}

wxDialog* anyShownDialog() {
    for (wxWindow* w : wxTopLevelWindows) {
        auto* d = dynamic_cast<wxDialog*>(w);
        if (d != nullptr && d->IsShown()) return d;
    }
    return nullptr;
}

// The first control of this kind below `root` that shows `text` (a button's
// mnemonic marker left out: the toolkit labels "OK" as "&OK").
template <typename Control>
Control* find(wxWindow* root, const wxString& text) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* c = dynamic_cast<Control*>(child); c != nullptr && c->GetLabelText() == text) return c;
        if (Control* c = find<Control>(child, text)) return c;
    }
    return nullptr;
}

wxButton* findButton(wxWindow* root, const wxString& label) { return find<wxButton>(root, label); }

template <typename Control>
bool shows(wxWindow* root, const wxString& text) {
    return find<Control>(root, text) != nullptr;
}

// Every text the window shows, in window order: group titles, labels,
// buttons (with their state) and the event log. Hidden windows show nothing.
void describe(wxWindow* root, std::ostream& out) {
    if (auto* box = dynamic_cast<wxGenericMessageDialog*>(root))
        out << "message: " << box->GetMessage().utf8_string() << "\n";
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsShown()) continue;
        if (dynamic_cast<wxStaticBox*>(child) != nullptr)
            out << "group: " << child->GetLabel().utf8_string() << "\n";
        else if (dynamic_cast<wxStaticText*>(child) != nullptr && !child->GetLabel().empty())
            out << "label: " << child->GetLabel().utf8_string() << "\n";
        else if (dynamic_cast<wxButton*>(child) != nullptr)
            out << "button: " << wxControl::RemoveMnemonics(child->GetLabel()).utf8_string()
                << (child->IsEnabled() ? " (enabled)" : " (disabled)") << "\n";
        describe(child, out);
    }
}

class UiDriver : public wxEvtHandler {
public:
    explicit UiDriver(MyFrame1* frame) : frame_(frame), timer_(this) {
        report_.open("ui-report.txt");
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
        timer_.Start(kTickMs);
    }

private:
    // One stage: `ready` tells when it can act, `act` does it.
    struct Stage {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    std::string log() const {
        auto* log = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("log", frame_));
        return log != nullptr ? log->GetValue().utf8_string() : "";
    }
    bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }

    // Another player's auction, in its panel of the main window; nullptr
    // while the panel is hidden.
    wxWindow* auctionPanel() const {
        wxWindow* panel = wxWindow::FindWindowByName("auction", frame_);
        return panel != nullptr && panel->IsShown() ? panel : nullptr;
    }
    wxSpinCtrl* bidField() const {
        return dynamic_cast<wxSpinCtrl*>(auctionPanel()->FindWindow(resourceControlId(Wood)));
    }

    void click(wxWindow* w) {
        const wxRect r = w->GetScreenRect();
        sim_.MouseMove(r.GetPosition() + r.GetSize() / 2);
        sim_.MouseClick();
    }

    wxSpinCtrl* lotField() const {
        wxDialog* d = shownDialog("Auction");
        for (int k = 0; d != nullptr && k < kResourceCount; ++k)
            if (auto* f = dynamic_cast<wxSpinCtrl*>(d->FindWindow(resourceControlId(k)));
                f != nullptr && f->GetMax() > 0)
                return f;
        return nullptr;
    }

    static wxButton* enabledAccept(wxWindow* root) {
        for (wxWindow* child : root->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(child); b != nullptr && b->GetLabel() == "Accept" && b->IsEnabled())
                return b;
        return nullptr;
    }

    // A click into a field of the main window's auction panel does not move
    // the keyboard focus on the bare X server, and Tab does not leave the
    // read-only chat pane that keeps it; the field is given the focus the
    // click would give it on a desktop.
    bool panelFieldFocused(wxWindow* field) {
        if (field->HasFocus()) return true;
        if (waited_ % 5 == 4) field->SetFocus();
        return false;
    }

    // Clicks near the left end of a text field, where its text is.
    void clickToFocus(wxWindow* field) {
        const wxRect r = field->GetScreenRect();
        sim_.MouseMove(r.GetLeft() + 8, r.GetTop() + r.GetHeight() / 2);
        sim_.MouseClick();
    }

    // Clicks do not always move the keyboard focus on this display; like a
    // person, fall back to the Tab key until the field has it.
    bool focused(wxWindow* field) {
        if (field->HasFocus()) return true;
        if (waited_ % 3 == 2) sim_.Char(WXK_TAB);
        return false;
    }

    // What the texts do not show: the window's title and size, and the race
    // panel's rows as drawn. Appended, so that a file keeps each moment.
    void windowFacts(const std::string& file) {
        std::ofstream out(file, std::ios::app);
        out << "title: " << frame_->GetTitle().utf8_string() << "\n";
        out << "size: " << frame_->GetSize().x << "x" << frame_->GetSize().y << "\n";
        if (auto* race = dynamic_cast<RacePanel*>(wxWindow::FindWindowByName("race", frame_)))
            for (const RaceRow& row : race->rows())
                out << "race: " << row.name << " | " << row.done << "/" << row.steps.size() << " | " << row.lacks
                    << "\n";
    }

    void snapshot(const std::string& file) {
        std::ofstream out(file + ".tmp");
        describe(frame_, out);
        out << "log:\n" << log();
        out.close();
        std::filesystem::rename(file + ".tmp", file);
    }

    // The play: the own turn, or bidding in another player's auction when the
    // test leaves a "bidder.scenario" file in the working folder, or pledging to
    // another player's conspiracy with a "conspirator.scenario" file, or bailing
    // a jailed player out with a "bailer.scenario" file, or building, peeking,
    // stealing and trading over two turns with an "actor.scenario" file.
    std::vector<Stage> stages() {
        // A window that watches, or that loses its connection, has a test
        // for a server: it plays no lobby first, and the test ends it.
        if (std::filesystem::exists("watcher.scenario")) return watcherStages();
        if (std::filesystem::exists("reconnect.scenario")) return reconnectStages();
        // The person plays with the keyboard (the test presses the keys):
        // the driver only writes down what the window shows.
        if (std::filesystem::exists("keyboard.scenario")) return keyboardStages();
        // At a hall: the table is found from the menu before its lobby.
        if (std::filesystem::exists("hall.scenario")) return hallStages();
        // Cut during a game: the person leaves during the countdown.
        if (std::filesystem::exists("leave.scenario"))
            return lostStages({"playing", [this] { return logHas("Tess's turn!\n"); }, [] {}});
        std::vector<Stage> all = lobbyStages();
        // Cut at a real server's table: the test ends the window.
        if (std::filesystem::exists("rejoin.scenario")) {
            for (Stage& s : rejoinStages()) all.push_back(std::move(s));
            return all;
        }
        std::vector<Stage> play = std::filesystem::exists("bidder.scenario")        ? bidderStages()
                                  : std::filesystem::exists("escaper.scenario")     ? escaperStages()
                                  : std::filesystem::exists("conspirator.scenario") ? conspiratorStages()
                                  : std::filesystem::exists("bailer.scenario")      ? bailerStages()
                                  : std::filesystem::exists("actor.scenario")       ? actorStages()
                                  : std::filesystem::exists("practice.scenario")    ? practiceStages()
                                  : std::filesystem::exists("lost.scenario")        ? lostStages(ownTurnStage())
                                                                                    : turnStages();
        for (Stage& s : play) all.push_back(std::move(s));
        for (Stage& s : leavingStages()) all.push_back(std::move(s));
        return all;
    }

    std::vector<Stage> lobbyStages() {
        return {
            {"lobby", [] { return shownDialog("Lobby") != nullptr; },
             [this] { clickToFocus(shownDialog("Lobby")->FindWindow(kLobbyNameFieldId)); }},
            {"type name",
             [this] {
                 wxDialog* lobby = shownDialog("Lobby");
                 return lobby != nullptr && focused(lobby->FindWindow(kLobbyNameFieldId));
             },
             [this] {
                 // A name kept from an earlier lobby is replaced.
                 sim_.Char('a', wxMOD_CONTROL);
                 sim_.Text("Alice");
                 sim_.Char(WXK_RETURN);
             }},
            {"renamed",
             [] {
                 wxDialog* lobby = shownDialog("Lobby");
                 return lobby != nullptr && shows<wxStaticText>(lobby, "Alice");
             },
             [this] {
                 // Each lobby's window, log included (a game start clears the
                 // log): lobby.txt, then lobby2.txt for a second game.
                 snapshot(std::filesystem::exists("lobby.txt") ? "lobby2.txt" : "lobby.txt");
                 click(shownDialog("Lobby")->FindWindow(kLobbyReadyId));
             }},
            {"game started", [this] { return shownDialog("Lobby") == nullptr && logHas(" turn!\n"); }, [] {}},
        };
    }

    // The auction shows in the main window's panel; the person chooses a bid
    // there, the test takes its picture, and the bid goes out.
    std::vector<Stage> bidderStages() {
        return {
            {"auction offered", [this] { return auctionPanel() != nullptr; },
             [this] {
                 std::ofstream out("offer.txt");
                 describe(auctionPanel(), out);
                 // The main window stays free: no dialog comes with the auction.
                 if (wxDialog* d = anyShownDialog()) out << "dialog: " << d->GetTitle().utf8_string() << "\n";
                 out.close();
                 clickToFocus(bidField());
             }},
            {"bid field focused", [this] { return panelFieldFocused(bidField()); }, [this] { sim_.Char(WXK_UP); }},
            {"bid chosen", [this] { return bidField()->GetValue() == 1; },
             // The test takes the window's picture once this file is there.
             [this] { snapshot("bid.txt"); }},
            {"bid screenshot taken", [] { return std::filesystem::exists("bidshot.done"); },
             [this] { click(auctionPanel()->FindWindow(kOfferButtonId)); }},
            {"auction over", [this] { return auctionPanel() == nullptr && logHas("accepted your offer: "); }, [] {}},
            // The lot is paid in cash to the winner.
            {"paid", [this] { return !shows<wxStaticBox>(frame_, "Values and Prices (Cash: $0)"); },
             [this] { snapshot("bidder.txt"); }},
        };
    }

    // Another player's auction answered with the Escape key in its panel: a pass.
    std::vector<Stage> escaperStages() {
        return {
            {"auction offered", [this] { return auctionPanel() != nullptr; }, [this] { clickToFocus(bidField()); }},
            {"bid field focused", [this] { return panelFieldFocused(bidField()); }, [this] { sim_.Char(WXK_ESCAPE); }},
            {"passed",
             [this] {
                 return auctionPanel() == nullptr && logHas("You passed on Tess's auction\n") &&
                        logHas("Tess's auction ended without a sale\n");
             },
             [this] { snapshot("escaped.txt"); }},
        };
    }

    std::vector<Stage> conspiratorStages() {
        const auto pledgeField = [] {
            return dynamic_cast<wxSpinCtrl*>(shownDialog("Conspire")->FindWindow(resourceControlId(Wood)));
        };
        // Written whole under a temporary name: the test waits for the file.
        const auto describeDialog = [](const std::string& file) {
            std::ofstream out(file + ".tmp");
            describe(shownDialog("Conspire"), out);
            out.close();
            std::filesystem::rename(file + ".tmp", file);
        };
        return {
            {"own turn", [this] { return logHas("Your turn!\n") && findButton(frame_, "Done")->IsEnabled(); },
             [this] { click(findButton(frame_, "Done")); }},
            {"invited", [] { return shownDialog("Conspire") != nullptr; },
             [this, pledgeField, describeDialog] {
                 describeDialog("invited.txt");
                 clickToFocus(pledgeField());
             }},
            {"pledge field focused", [this, pledgeField] { return focused(pledgeField()); },
             [this] { sim_.Char(WXK_UP); }},
            {"pledge chosen", [pledgeField] { return pledgeField()->GetValue() == 1; },
             [this] { click(shownDialog("Conspire")->FindWindow(kOfferButtonId)); }},
            {"pledge shown",
             [] {
                 wxDialog* d = shownDialog("Conspire");
                 return d != nullptr && shows<wxStaticText>(d, "1 Wood ($1)");
             },
             [describeDialog] { describeDialog("pledged.txt"); }},
            {"carried out", [this] { return shownDialog("Conspire") == nullptr && logHas(" was destroyed by "); },
             [this] { snapshot("conspiracy.txt"); }},
        };
    }

    std::vector<Stage> bailerStages() {
        const auto choice = [] { return shownDialog("Bail")->FindWindow(kBailChoiceId); };
        const auto firstField = [] {
            for (wxWindow* w : shownDialog("Bail")->GetChildren())
                if (auto* f = dynamic_cast<wxSpinCtrl*>(w)) return f;
            return static_cast<wxSpinCtrl*>(nullptr);
        };
        const auto turns = [this] {
            int n = 0;
            for (auto at = log().find("Your turn!"); at != std::string::npos; at = log().find("Your turn!", at + 1))
                ++n;
            return n;
        };
        return {
            {"own turn", [this, turns] { return turns() == 1 && findButton(frame_, "Done")->IsEnabled(); },
             [this] { click(findButton(frame_, "Done")); }},
            {"someone jailed", [this, turns] { return turns() == 2 && findButton(frame_, "Bail out")->IsEnabled(); },
             [this] { click(findButton(frame_, "Bail out")); }},
            // A click would open the list; the pointer only enters the dialog
            // (keys go where the pointer is). The arrow key picks the first
            // jailed player once the list has the keyboard; Tab moves it on.
            {"bail dialog", [] { return shownDialog("Bail") != nullptr; },
             [this] { sim_.MouseMove(shownDialog("Bail")->GetScreenRect().GetPosition() + wxPoint(10, 10)); }},
            {"player chosen",
             [this, choice] {
                 if (!choice()->IsEnabled()) return true;
                 if (waited_ % 12 == 11)
                     sim_.Char(WXK_TAB);
                 else if (waited_ % 4 == 3)
                     sim_.Char(WXK_DOWN);
                 return false;
             },
             [this, firstField] { clickToFocus(firstField()); }},
            {"amount focused", [this, firstField] { return focused(firstField()); }, [this] { sim_.Char(WXK_UP); }},
            {"amount chosen", [firstField] { return firstField()->GetValue() == 1; },
             [this] {
                 std::ofstream out("bail.txt");
                 describe(shownDialog("Bail"), out);
                 out.close();
                 click(shownDialog("Bail")->FindWindow(kOfferButtonId));
             }},
            {"bailed", [this] { return shownDialog("Bail") == nullptr && logHas(" out of jail\n"); },
             [this] { snapshot("bailed.txt"); }},
        };
    }

    int ownTurns() {
        int n = 0;
        for (auto at = log().find("Your turn!"); at != std::string::npos; at = log().find("Your turn!", at + 1)) ++n;
        return n;
    }

    // Builds `building` once the previous build shows in the log (`after`).
    std::vector<Stage> buildStages(const char* building, const std::string& after) {
        return {
            {building,
             [this, after] {
                 return (after.empty() || logHas(after)) && shownDialog("Build") == nullptr &&
                        findButton(frame_, "Build")->IsEnabled();
             },
             [this] { click(findButton(frame_, "Build")); }},
            {"build dialog", [] { return shownDialog("Build") != nullptr; },
             [this, building] { click(findButton(shownDialog("Build"), building)); }},
        };
    }

    std::vector<Stage> actorStages() {
        const auto dialogTo = [](const char* title, const std::string& file) {
            std::ofstream out(file);
            describe(shownDialog(title), out);
        };
        std::vector<Stage> all;
        for (const auto& [building, after] : {std::pair<const char*, std::string>{"Tower", ""},
                                              {"Harbor", "You built a Tower\n"},
                                              {"Guild", "You built a Harbor\n"}})
            for (Stage& s : buildStages(building, after)) all.push_back(std::move(s));
        std::vector<Stage> rest = {
            {"first turn over",
             [this] { return logHas("You built a Guild\n") && findButton(frame_, "Done")->IsEnabled(); },
             [this] { click(findButton(frame_, "Done")); }},
            {"second turn", [this] { return ownTurns() == 2 && findButton(frame_, "Peek")->IsEnabled(); },
             [this] { click(findButton(frame_, "Peek")); }},
            {"peek dialog", [] { return shownDialog("Peek") != nullptr; },
             [this] { click(find<wxCheckBox>(shownDialog("Peek"), "Tess")); }},
            {"ticked", [] { return find<wxCheckBox>(shownDialog("Peek"), "Tess")->GetValue(); },
             [this] { click(shownDialog("Peek")->FindWindow(kPeekButtonId)); }},
            {"peeked", [] { return shows<wxStaticText>(shownDialog("Peek"), "3 / 0 / 0 / 0"); },
             [this, dialogTo] {
                 dialogTo("Peek", "peek.txt");
                 click(findButton(shownDialog("Peek"), "Cancel"));
             }},
            {"steal", [this] { return shownDialog("Peek") == nullptr && findButton(frame_, "Steal")->IsEnabled(); },
             [this] { click(findButton(frame_, "Steal")); }},
            {"steal dialog", [] { return shownDialog("Steal") != nullptr; },
             [this, dialogTo] {
                 dialogTo("Steal", "steal.txt");
                 click(shownDialog("Steal")->FindWindow(kStealButtonId));
             }},
            {"stolen", [this] { return shownDialog("Steal") == nullptr && logHas("You successfully stole "); },
             [this] { click(findButton(frame_, "Trade")); }},
            {"trade dialog", [] { return shownDialog("Trade") != nullptr; },
             [this] { clickToFocus(shownDialog("Trade")->FindWindow(TradeModel::sellField(Wood))); }},
            // Sell three Wood for one Stone: worth as much as the Stone and
            // the shipping charge, with no tax.
            {"sell field focused",
             [this] { return focused(shownDialog("Trade")->FindWindow(TradeModel::sellField(Wood))); },
             [this] {
                 for (int i = 0; i < 3; ++i) sim_.Char(WXK_UP);
             }},
            {"sold",
             [] {
                 return static_cast<wxSpinCtrl*>(shownDialog("Trade")->FindWindow(TradeModel::sellField(Wood)))
                            ->GetValue() == 3;
             },
             [this] { clickToFocus(shownDialog("Trade")->FindWindow(TradeModel::buyField(Stone))); }},
            {"buy field focused",
             [this] { return focused(shownDialog("Trade")->FindWindow(TradeModel::buyField(Stone))); },
             [this] { sim_.Char(WXK_UP); }},
            {"trade fair", [] { return shownDialog("Trade")->FindWindow(kTradeButtonId)->IsEnabled(); },
             [this, dialogTo] {
                 dialogTo("Trade", "trade.txt");
                 click(shownDialog("Trade")->FindWindow(kTradeButtonId));
             }},
            {"traded",
             [this] { return shownDialog("Trade") == nullptr && shows<wxStaticBox>(frame_, "Actions (2 left)"); },
             [this] { snapshot("actor.txt"); }},
        };
        for (Stage& s : rest) all.push_back(std::move(s));
        return all;
    }

    static wxSpinCtrl* firstSpin(wxWindow* root) {
        for (wxWindow* child : root->GetChildren()) {
            if (auto* spin = dynamic_cast<wxSpinCtrl*>(child)) return spin;
            if (wxSpinCtrl* spin = firstSpin(child)) return spin;
        }
        return nullptr;
    }

    // The practice game the person started when no server answered runs;
    // the person starts another one from the menu, against one bot, leaving
    // the first, and plays it to the end, pressing "Done" on every turn.
    std::vector<Stage> practiceStages() {
        std::vector<Stage> all = {
            {"practice menu",
             [this] {
                 if (shownDialog("Leave the game?") != nullptr) return true;
                 // F10 opens the menu bar, Down Down takes the second item of
                 // "File", below "Connect to server...".
                 const int step = waited_ % 12;
                 if (step == 0) clickToFocus(wxWindow::FindWindowByName("log", frame_));
                 if (step == 3) sim_.Char(WXK_F10);
                 if (step == 5 || step == 7) sim_.Char(WXK_DOWN);
                 if (step == 9) sim_.Char(WXK_RETURN);
                 return false;
             },
             [this] {
                 snapshot("first-game.txt");
                 click(findButton(shownDialog("Leave the game?"), "Leave"));
             }},
            {"bots asked", [] { return shownDialog("Play against bots") != nullptr; },
             [this] { clickToFocus(firstSpin(shownDialog("Play against bots"))); }},
            {"count focused", [this] { return focused(firstSpin(shownDialog("Play against bots"))); },
             [this] {
                 sim_.Char(WXK_DOWN);
                 sim_.Char(WXK_DOWN);
             }},
            {"one bot", [] { return firstSpin(shownDialog("Play against bots"))->GetValue() == 1; },
             [this] { click(findButton(shownDialog("Play against bots"), "OK")); }},
        };
        for (Stage& s : lobbyStages()) all.push_back(std::move(s));
        std::vector<Stage> rest = {
            {"game over",
             [this] {
                 return playedToSummary([this] {
                     if (midgame_) return;
                     midgame_ = true;
                     snapshot("practice-turn.txt");
                     windowFacts("facts-turn.txt");
                 });
             },
             [this] {
                 std::ofstream out("game-over.txt");
                 describe(shownDialog("Game over"), out);
                 out.close();
                 windowFacts("facts-over.txt");
             }},
            // The person reads the summary and the log beside it for a while,
            // then plays again.
            {"summary read", [this] { return waited_ >= 10 && shownDialog("Game over") != nullptr; },
             [this] {
                 snapshot("practice.txt");
                 logAtSummary_ = log();
                 click(findButton(shownDialog("Game over"), "Play again"));
             }},
            {"played again",
             // The next game's start clears the log (that game may be over
             // already: the bot can win its first turn).
             [this] { return log().rfind(logAtSummary_, 0) != 0; }, [this] { snapshot("again.txt"); }},
        };
        for (Stage& s : rest) all.push_back(std::move(s));
        return all;
    }

    // Every own turn is ended with "Done" (after `beforeDone`) until the
    // game's summary shows whole: the winner's record, with its Palace,
    // follows the game-over message.
    bool playedToSummary(const std::function<void()>& beforeDone) {
        if (wxDialog* over = shownDialog("Game over")) {
            std::ostringstream text;
            describe(over, text);
            return text.str().find("Palace (1)") != std::string::npos;
        }
        wxButton* done = findButton(frame_, "Done");
        if (done->IsEnabled() && waited_ % 10 == 0) {
            beforeDone();
            click(done);
        }
        return false;
    }

    // The window reached a hall at start (hosts.cfg) and sits in no table:
    // File > "Find a table..." offers that hall, whose list is read; the
    // person asks for a new table with one of the hall's bots, plays its
    // game with "Done" alone, turning down what the bot offers, and reads
    // the summary.
    std::vector<Stage> hallStages() {
        const auto finder = [] { return shownDialog("Find a table"); };
        const auto botCount = [finder] { return dynamic_cast<wxSpinCtrl*>(finder()->FindWindow(kOpenTableBotsId)); };
        std::vector<Stage> all = {
            // The hall has spoken: it is the latest of the recent servers.
            {"hall heard",
             [] {
                 wxConfigBase* settings = wxConfigBase::Get();
                 return settings != nullptr && settings->HasEntry("/RecentServers/1");
             },
             // The menu item's event, as the menu sends it, from outside
             // this tick: the dialogs it opens run modal loops of their own.
             [this] {
                 frame_->CallAfter([this] {
                     wxCommandEvent open(wxEVT_MENU, kFindTableMenuId);
                     frame_->GetEventHandler()->ProcessEvent(open);
                 });
             }},
            {"address asked", [] { return shownDialog("Connect to server") != nullptr; },
             [this] {
                 wxDialog* d = shownDialog("Connect to server");
                 std::ofstream out("hall-address.txt");
                 out << "host: "
                     << dynamic_cast<wxComboBox*>(d->FindWindow(kConnectHostFieldId))->GetValue().utf8_string()
                     << "\nport: "
                     << dynamic_cast<wxTextCtrl*>(d->FindWindow(kConnectPortFieldId))->GetValue().utf8_string() << "\n";
                 out.close();
                 click(d->FindWindow(kConnectButtonId));
             }},
            {"tables listed",
             [finder] { return finder() != nullptr && finder()->FindWindow(kOpenTableId)->IsEnabled(); },
             [this, finder, botCount] {
                 std::ofstream out("find-table.txt");
                 describe(finder(), out);
                 auto* list = dynamic_cast<wxListCtrl*>(finder()->FindWindow(kFindTableListId));
                 out << "rows: " << list->GetItemCount() << "\n";
                 out.close();
                 clickToFocus(botCount());
             }},
            {"bot count focused", [this, botCount] { return focused(botCount()); },
             [this] {
                 sim_.Char(WXK_DOWN);
                 sim_.Char(WXK_DOWN);
             }},
            {"one bot", [botCount] { return botCount()->GetValue() == 1; },
             [this, finder] {
                 std::ofstream out("find-table-chosen.txt");
                 describe(finder(), out);
                 out.close();
                 click(finder()->FindWindow(kOpenTableId));
             }},
        };
        for (Stage& s : lobbyStages()) all.push_back(std::move(s));
        all.push_back({"game over",
                       [this] {
                           if (shownDialog("Game over") == nullptr) declineOffer();
                           return playedToSummary([] {});
                       },
                       // The window's picture comes last, whole: the test
                       // reads the files once it is there.
                       [this] {
                           std::ofstream out("hall-game-over.txt");
                           describe(shownDialog("Game over"), out);
                           out.close();
                           snapshot("hall-end.txt");
                       }});
        return all;
    }

    // Nothing is pressed here; the person takes their time, and the test
    // bounds the wait.
    std::vector<Stage> keyboardStages() {
        const auto written = [this](const char* file, wxWindow* root) {
            std::ofstream out(file);
            describe(root, out);
        };
        return {
            {"renamed",
             [this] {
                 waited_ = 0;
                 wxDialog* lobby = shownDialog("Lobby");
                 return lobby != nullptr && shows<wxStaticText>(lobby, "Kim");
             },
             [written] { written("keyboard-renamed.txt", shownDialog("Lobby")); }},
            {"game over",
             [this] {
                 waited_ = 0;
                 return shownDialog("Game over") != nullptr;
             },
             // The log of the game stays while the summary shows.
             [this, written] {
                 written("keyboard-game-over.txt", shownDialog("Game over"));
                 snapshot("keyboard-end.txt");
             }},
            {"played again",
             [this] {
                 waited_ = 0;
                 return shownDialog("Game over") == nullptr;
             },
             [this] { snapshot("keyboard-again.txt"); }},
        };
    }

    // The server goes away during the own turn: the person reads the box and
    // looks at the window.
    // The connection is lost after `playing`: the person leaves the
    // countdown to reconnect when one shows, reads the box, and the window
    // after it is kept.
    std::vector<Stage> lostStages(Stage playing) {
        return {
            std::move(playing),
            {"connection lost",
             [this] {
                 if (wxDialog* d = shownDialog("Reconnecting")) {
                     click(findButton(d, "Leave"));
                     return false;
                 }
                 return shownDialog("Connection lost") != nullptr;
             },
             [this] {
                 std::ofstream out("lost-box.txt");
                 describe(shownDialog("Connection lost"), out);
                 out.close();
                 click(findButton(shownDialog("Connection lost"), "OK"));
             }},
            {"box read", [] { return shownDialog("Connection lost") == nullptr; }, [this] { snapshot("lost.txt"); }},
        };
    }

    Stage ownTurnStage() {
        return {"own turn", [this] { return findButton(frame_, "Done")->IsEnabled(); },
                [this] { snapshot("playing.txt"); }};
    }

    // Watching a game, then seated at the next lobby.
    std::vector<Stage> watcherStages() {
        return {
            {"watching", [this] { return logHas(" is auctioning resources ("); },
             [this] {
                 // No dialog opens for the auction the watcher is no part of.
                 std::ofstream out("dialogs.txt");
                 if (wxDialog* d = anyShownDialog()) out << "shown: " << d->GetTitle().utf8_string() << "\n";
                 out.close();
                 snapshot("watching.txt");
             }},
            {"seated", [] { return shownDialog("Lobby") != nullptr; }, [this] { snapshot("seated.txt"); }},
        };
    }

    // The connection is cut during a game: the countdown, then the game
    // again once the test's server gives the seat back.
    std::vector<Stage> reconnectStages() {
        return {
            {"playing", [this] { return logHas("Tess's turn!\n"); }, [this] { snapshot("playing.txt"); }},
            {"reconnecting", [] { return shownDialog("Reconnecting") != nullptr; },
             [] {
                 std::ofstream out("reconnect-box.txt");
                 describe(shownDialog("Reconnecting"), out);
             }},
            {"back",
             [this] { return shownDialog("Reconnecting") == nullptr && findButton(frame_, "Done")->IsEnabled(); },
             [this] { snapshot("back.txt"); }},
        };
    }

    // The bot's auction, or another offer, is turned down (now and then, so
    // that one click is taken before the next).
    void declineOffer() {
        wxDialog* d = anyShownDialog();
        if (d == nullptr || waited_ % 10 != 9) return;
        if (wxButton* cancel = findButton(d, "Cancel")) click(cancel);
    }

    // At a real server's table: the first own turn ended, then the
    // connection cut by the test during the next one; the countdown, the seat
    // taken back, and the next own turn ended.
    std::vector<Stage> rejoinStages() {
        return {
            {"first turn", [this] { return findButton(frame_, "Done")->IsEnabled(); },
             [this] {
                 snapshot("playing.txt");
                 click(findButton(frame_, "Done"));
             }},
            {"reconnecting",
             [this] {
                 if (shownDialog("Reconnecting") != nullptr) return true;
                 declineOffer();
                 return false;
             },
             [] {
                 std::ofstream out("reconnect-box.txt");
                 describe(shownDialog("Reconnecting"), out);
             }},
            {"back",
             [this] {
                 if (shownDialog("Reconnecting") == nullptr) declineOffer();
                 return shownDialog("Reconnecting") == nullptr && logHas("You are back in the game\n") &&
                        findButton(frame_, "Done")->IsEnabled();
             },
             [this] {
                 snapshot("back.txt");
                 afterDone_ = log().size();
                 click(findButton(frame_, "Done"));
             }},
            {"turn ended", [this] { return log().find("'s turn!", afterDone_) != std::string::npos; },
             [this] { snapshot("ended.txt"); }},
        };
    }

    std::vector<Stage> turnStages() {
        return {
            {"build enabled", [this] { return findButton(frame_, "Build")->IsEnabled(); },
             [this] {
                 snapshot("turn.txt");
                 click(findButton(frame_, "Build"));
             }},
            {"build dialog", [] { return shownDialog("Build") != nullptr; },
             [this] { click(findButton(shownDialog("Build"), "Guild")); }},
            {"built", [this] { return logHas("You built a Guild\n") && shownDialog("Build") == nullptr; },
             [this] { snapshot("midgame.txt"); }},
            // Help > "How to play", for its picture: the menu item's event, as
            // the menu sends it (a menu of the bare X server is no sure target
            // for the pointer).
            {"screenshot taken", [] { return std::filesystem::exists("screenshot.done"); },
             [this] {
                 wxCommandEvent open(wxEVT_MENU, kHowToPlayMenuId);
                 frame_->GetEventHandler()->ProcessEvent(open);
             }},
            {"help shown", [] { return shownDialog("How to play") != nullptr; },
             [] {
                 auto* text = dynamic_cast<wxTextCtrl*>(shownDialog("How to play")->FindWindow(kHowToPlayTextId));
                 std::ofstream out("help.txt.tmp");
                 out << text->GetValue().utf8_string();
                 out.close();
                 std::filesystem::rename("help.txt.tmp", "help.txt");
             }},
            {"help screenshot taken", [] { return std::filesystem::exists("helpshot.done"); },
             [this] { click(findButton(shownDialog("How to play"), "Close")); }},
            {"help closed", [] { return shownDialog("How to play") == nullptr; },
             [this] { click(findButton(frame_, "Auction")); }},
            // Put one of a resource we hold up for auction: focus its field
            // and raise it with the arrow key.
            {"auction dialog", [this] { return shownDialog("Auction") != nullptr && lotField() != nullptr; },
             [this] { clickToFocus(lotField()); }},
            {"lot field focused", [this] { return focused(lotField()); }, [this] { sim_.Char(WXK_UP); }},
            {"lot chosen", [] { return shownDialog("Auction")->FindWindow(kAuctionOpenId)->IsEnabled(); },
             [this] { click(shownDialog("Auction")->FindWindow(kAuctionOpenId)); }},
            // The bot bids or declines; accept a bid, or give up on none.
            {"answered",
             [this] {
                 wxDialog* d = shownDialog("Auction");
                 return d != nullptr && (!d->FindWindow(kAuctionOpenId)->IsEnabled()) &&
                        (shows<wxStaticText>(d, "No interest") || enabledAccept(d) != nullptr || ++waitedForBid_ > 50);
             },
             [] {
                 // Written whole under a temporary name: the test waits for
                 // it to take a picture of the dialog.
                 std::ofstream out("auction.txt.tmp");
                 describe(shownDialog("Auction"), out);
                 out.close();
                 std::filesystem::rename("auction.txt.tmp", "auction.txt");
             }},
            {"dialog screenshot taken", [] { return std::filesystem::exists("dialogshot.done"); },
             [this] {
                 wxDialog* d = shownDialog("Auction");
                 wxButton* accept = enabledAccept(d);
                 click(accept != nullptr ? accept : findButton(d, "Cancel"));
             }},
            {"auction closed",
             [this] {
                 return shownDialog("Auction") == nullptr &&
                        (logHas("Your auction ended without a sale") || logHas("You accepted "));
             },
             [this] {
                 afterDone_ = log().size();
                 click(findButton(frame_, "Done"));
             }},
            {"next turn", [this] { return log().find("'s turn!", afterDone_) != std::string::npos; },
             [this] { snapshot("final.txt"); }},
        };
    }

    // A person leaving closes what is open, then the window, and agrees to
    // leave a game that runs.
    std::vector<Stage> leavingStages() {
        return {
            {"closed dialogs",
             [this] {
                 if (wxDialog* d = anyShownDialog()) {
                     if (wxButton* cancel = findButton(d, "Cancel"))
                         click(cancel);
                     else if (wxButton* ok = findButton(d, "OK"))
                         click(ok);
                     else if (wxButton* leave = findButton(d, "Leave"))
                         click(leave);
                     return false;
                 }
                 return true;
             },
             // Not from within this tick: the timer ticks on in a modal loop
             // only when the loop did not start inside its own handler.
             [this] { frame_->CallAfter([this] { frame_->Close(); }); }},
            {"leaving confirmed", [] { return shownDialog("Leave the game?") != nullptr; },
             [this] {
                 timer_.Stop();
                 click(findButton(shownDialog("Leave the game?"), "Leave"));
             }},
        };
    }

    // The stage counts as done before it acts: a click may run a modal loop in
    // which the next stages tick.
    void tick() {
        const auto all = stages();
        if (stage_ < all.size()) {
            const Stage& s = all[stage_];
            if (s.ready()) {
                report_ << "stage: " << s.name << std::endl;
                ++stage_;
                waited_ = 0;
                s.act();
            } else if (++waited_ > kStepTimeoutTicks) {
                wxWindow* focus = wxWindow::FindFocus();
                report_ << "timed out: " << s.name << "; focus on "
                        << (focus != nullptr ? wxString(focus->GetClassInfo()->GetClassName()).utf8_string()
                                             : "nothing")
                        << std::endl;
                timer_.Stop();
            }
        }
    }

    MyFrame1* frame_;
    wxTimer timer_;
    wxUIActionSimulator sim_;
    std::ofstream report_;
    std::size_t stage_ = 0;
    int waited_ = 0;
    std::size_t afterDone_ = 0;
    int waitedForBid_ = 0;
    bool midgame_ = false;
    std::string logAtSummary_;
};

class DrivenClient : public TolvaneClient {
public:
    bool OnInit() override {
        if (!TolvaneClient::OnInit()) return false;
        driver_ = std::make_unique<UiDriver>(frame());
        return true;
    }
    int OnExit() override {
        driver_.reset();
        return TolvaneClient::OnExit();
    }

private:
    std::unique_ptr<UiDriver> driver_;
};

}  // namespace
}  // namespace tolvane::client

wxIMPLEMENT_APP(tolvane::client::DrivenClient);
