// A test build of the client that plays one turn by itself, the way a person
// would: it moves the pointer and clicks and types through the X server
// (wxUIActionSimulator). It renames in the lobby, presses "Ready", builds a
// Guild, auctions one resource, presses "Done", and writes what the window
// shows at each stage into text files in its working folder for the test to
// check.
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client_app.h"
#include "main_frame.h"
#include "main_window_model.h"

namespace tolvane {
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

wxButton* findButton(wxWindow* root, const wxString& label) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(child); b != nullptr && b->GetLabel() == label) return b;
        if (wxButton* b = findButton(child, label)) return b;
    }
    return nullptr;
}

// Whether some control of this kind below `root` shows `text`.
template <typename Control>
bool shows(wxWindow* root, const wxString& text) {
    for (wxWindow* child : root->GetChildren()) {
        if (dynamic_cast<Control*>(child) != nullptr && child->GetLabel() == text) return true;
        if (shows<Control>(child, text)) return true;
    }
    return false;
}

// Every text the window shows, in window order: group titles, labels,
// buttons (with their state) and the event log.
void describe(wxWindow* root, std::ostream& out) {
    for (wxWindow* child : root->GetChildren()) {
        if (dynamic_cast<wxStaticBox*>(child) != nullptr)
            out << "group: " << child->GetLabel().utf8_string() << "\n";
        else if (dynamic_cast<wxStaticText*>(child) != nullptr && !child->GetLabel().empty())
            out << "label: " << child->GetLabel().utf8_string() << "\n";
        else if (dynamic_cast<wxButton*>(child) != nullptr)
            out << "button: " << child->GetLabel().utf8_string() << (child->IsEnabled() ? " (enabled)" : " (disabled)")
                << "\n";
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

    void click(wxWindow* w) {
        const wxRect r = w->GetScreenRect();
        sim_.MouseMove(r.GetPosition() + r.GetSize() / 2);
        sim_.MouseClick();
    }

    wxSpinCtrl* lotField() const {
        wxDialog* d = shownDialog("Auction");
        for (int k = 0; d != nullptr && k < kResourceCount; ++k)
            if (auto* f = dynamic_cast<wxSpinCtrl*>(d->FindWindow(k)); f != nullptr && f->GetMax() > 0) return f;
        return nullptr;
    }

    static wxButton* enabledAccept(wxWindow* root) {
        for (wxWindow* child : root->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(child); b != nullptr && b->GetLabel() == "Accept" && b->IsEnabled())
                return b;
        return nullptr;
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
    // a jailed player out with a "bailer.scenario" file.
    std::vector<Stage> stages() {
        std::vector<Stage> all = lobbyStages();
        std::vector<Stage> play = std::filesystem::exists("bidder.scenario")        ? bidderStages()
                                  : std::filesystem::exists("conspirator.scenario") ? conspiratorStages()
                                  : std::filesystem::exists("bailer.scenario")      ? bailerStages()
                                                                                    : turnStages();
        for (Stage& s : play) all.push_back(std::move(s));
        all.push_back(leavingStage());
        return all;
    }

    std::vector<Stage> lobbyStages() {
        return {
            {"lobby", [] { return shownDialog("Lobby") != nullptr; },
             [this] { clickToFocus(shownDialog("Lobby")->FindWindow(1029)); }},
            {"type name",
             [this] {
                 wxDialog* lobby = shownDialog("Lobby");
                 return lobby != nullptr && focused(lobby->FindWindow(1029));
             },
             [this] {
                 sim_.Text("Alice");
                 sim_.Char(WXK_RETURN);
             }},
            {"renamed",
             [] {
                 wxDialog* lobby = shownDialog("Lobby");
                 return lobby != nullptr && shows<wxStaticText>(lobby, "Alice");
             },
             [this] { click(shownDialog("Lobby")->FindWindow(1027)); }},
            {"game started", [this] { return shownDialog("Lobby") == nullptr && logHas(" turn!\n"); }, [] {}},
        };
    }

    std::vector<Stage> bidderStages() {
        const auto bidField = [] { return dynamic_cast<wxSpinCtrl*>(shownDialog("Auction")->FindWindow(0)); };
        return {
            {"auction offered", [] { return shownDialog("Auction") != nullptr; },
             [this, bidField] {
                 std::ofstream out("offer.txt");
                 describe(shownDialog("Auction"), out);
                 out.close();
                 clickToFocus(bidField());
             }},
            {"bid field focused", [this, bidField] { return focused(bidField()); }, [this] { sim_.Char(WXK_UP); }},
            {"bid chosen", [bidField] { return bidField()->GetValue() == 1; },
             [this] { click(shownDialog("Auction")->FindWindow(1048)); }},
            {"auction over", [this] { return shownDialog("Auction") == nullptr && logHas("accepted your offer\n"); },
             [] {}},
            // The lot is paid in cash to the winner.
            {"paid", [this] { return !shows<wxStaticBox>(frame_, "Values and Prices (Cash: 0$)"); },
             [this] { snapshot("bidder.txt"); }},
        };
    }

    std::vector<Stage> conspiratorStages() {
        const auto pledgeField = [] { return dynamic_cast<wxSpinCtrl*>(shownDialog("Conspire")->FindWindow(0)); };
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
             [this] { click(shownDialog("Conspire")->FindWindow(1048)); }},
            {"pledge shown",
             [] {
                 wxDialog* d = shownDialog("Conspire");
                 return d != nullptr && shows<wxStaticText>(d, "1 / 0 / 0 / 0");
             },
             [describeDialog] { describeDialog("pledged.txt"); }},
            {"carried out", [this] { return shownDialog("Conspire") == nullptr && logHas(" was destroyed by "); },
             [this] { snapshot("conspiracy.txt"); }},
        };
    }

    std::vector<Stage> bailerStages() {
        const auto choice = [] { return shownDialog("Bail")->FindWindow(1049); };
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
                 click(shownDialog("Bail")->FindWindow(1048));
             }},
            {"bailed", [this] { return shownDialog("Bail") == nullptr && logHas(" out of jail\n"); },
             [this] { snapshot("bailed.txt"); }},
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
            {"screenshot taken", [] { return std::filesystem::exists("screenshot.done"); },
             [this] { click(findButton(frame_, "Auction")); }},
            // Put one of a resource we hold up for auction: focus its field
            // and raise it with the arrow key.
            {"auction dialog", [this] { return shownDialog("Auction") != nullptr && lotField() != nullptr; },
             [this] { clickToFocus(lotField()); }},
            {"lot field focused", [this] { return focused(lotField()); }, [this] { sim_.Char(WXK_UP); }},
            {"lot chosen", [] { return shownDialog("Auction")->FindWindow(1053)->IsEnabled(); },
             [this] { click(shownDialog("Auction")->FindWindow(1053)); }},
            // The bot bids or declines; accept a bid, or give up on none.
            {"answered",
             [this] {
                 wxDialog* d = shownDialog("Auction");
                 return d != nullptr && (!d->FindWindow(1053)->IsEnabled()) &&
                        (shows<wxStaticText>(d, "No interest") || enabledAccept(d) != nullptr || ++waitedForBid_ > 50);
             },
             [this] {
                 wxDialog* d = shownDialog("Auction");
                 std::ofstream out("auction.txt");
                 describe(d, out);
                 out.close();
                 wxButton* accept = enabledAccept(d);
                 click(accept != nullptr ? accept : findButton(d, "Cancel"));
             }},
            {"auction closed",
             [this] {
                 return shownDialog("Auction") == nullptr &&
                        (logHas("The auction was unsuccessful\n") || logHas("You accepted "));
             },
             [this] {
                 afterDone_ = log().size();
                 click(findButton(frame_, "Done"));
             }},
            {"next turn", [this] { return log().find("'s turn!", afterDone_) != std::string::npos; },
             [this] { snapshot("final.txt"); }},
        };
    }

    // A person leaving closes what is open, then the window.
    Stage leavingStage() {
        return {"closed dialogs",
                [this] {
                    if (wxDialog* d = anyShownDialog()) {
                        if (wxButton* cancel = findButton(d, "Cancel")) click(cancel);
                        return false;
                    }
                    return true;
                },
                [this] {
                    timer_.Stop();
                    frame_->Close();
                }};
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
}  // namespace tolvane

wxIMPLEMENT_APP(tolvane::DrivenClient);
