// The "Find a table" dialog: a list of the hall's tables and the buttons
// that ask for one of them.
#include "find_table_dialog.h"

#include "wx_text.h"

namespace tolvane::client {

namespace {

// The spin control and the Open button's label both start at this count.
constexpr int kDefaultBots = 3;
const char* const kColumns[] = {"Table", "Players", "State", "Rules", "Watchers", "Players' records"};
// Indexed together with kColumns. Column 0 holds the table name, and columns 1 to 5 take the cells
// that showList lists, in the same order.
constexpr int kColumnWidths[] = {90, 110, 70, 160, 70, 320};

}  // namespace

FindTableDialog::FindTableDialog(MyFrame1* frame, const std::string& server)
    : ClientDialog(frame, "Find a table", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label(this, "Tables at " + server), 0, wxALL, 8);
    // Single selection keeps chosenRow's first selected item the only one.
    list_ = new wxListCtrl(this, kFindTableListId, wxDefaultPosition, wxSize(840, 220), wxLC_REPORT | wxLC_SINGLE_SEL);
    for (std::size_t c = 0; c < std::size(kColumns); ++c)
        list_->AppendColumn(kColumns[c], wxLIST_FORMAT_LEFT, kColumnWidths[c]);
    // Join and Watch depend on the chosen row, so any change of selection re-enables the buttons.
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { refreshButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { refreshButtons(); });
    // Activating a row does the same as the Join button.
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { request(model_.join(chosenRow())); });
    column->Add(list_, 1, wxLEFT | wxRIGHT | wxEXPAND, 8);
    status_ = label(this, model_.statusText(), 600);
    column->Add(status_, 0, wxALL, 8);

    // Each button hands the model's answer to request. That sends only when the model returned a
    // message, which it does only while the button would be enabled.
    join_ = button(this, kJoinTableId, "Join", [this] { request(model_.join(chosenRow())); });
    watch_ = button(this, kWatchTableId, "Watch", [this] { request(model_.watch(chosenRow())); });
    refresh_ = button(this, kRefreshTablesId, "Refresh", [this] { request(model_.refresh()); });
    auto* tableButtons = row({join_, watch_, refresh_});
    column->Add(tableButtons, 0, wxLEFT | wxRIGHT, 8);

    auto* newRow = new wxBoxSizer(wxHORIZONTAL);
    newRow->Add(label(this, "Bots:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    bots_ = spin(this, kOpenTableBotsId, FindTableModel::kMaxBots, 50);
    bots_->SetValue(kDefaultBots);
    newRow->Add(bots_, 0, wxRIGHT, 8);
    // The button is first labelled for kMaxBots and then for the spin's starting value; the spin
    // handler keeps the label in step with the count.
    open_ = button(this, kOpenTableId, FindTableModel::openButtonText(FindTableModel::kMaxBots).c_str(),
                   [this] { request(model_.openTable(bots_->GetValue(), chosenRow())); });
    open_->SetLabel(ui(FindTableModel::openButtonText(kDefaultBots)));
    onSpin(bots_, [this](int n) { open_->SetLabel(ui(FindTableModel::openButtonText(n))); });
    newRow->Add(open_, 0);
    column->Add(newRow, 0, wxALL, 8);

    auto* closeRow = new wxBoxSizer(wxHORIZONTAL);
    closeRow->AddStretchSpacer();
    closeRow->Add(cancelButton(), 0);
    column->Add(closeRow, 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(column);
    // The model starts in Greeting, so this disables every table button until the hall has sent a
    // whole list.
    refreshButtons();
}

// Sends whatever the model answers first. It returns true only once the hall has seated the
// connection, and then it also ends a modal run with wxID_OK.
bool FindTableDialog::handleMessage(const Message& m) {
    for (const Message& answer : model_.receive(m)) send(answer);
    if (model_.stage() == FindTableModel::Stage::Seated) {
        if (IsModal()) EndModal(wxID_OK);
        return true;
    }
    showList();
    refreshButtons();
    return false;
}

std::optional<std::size_t> FindTableDialog::chosenRow() const {
    // Searching from -1 returns the first selected item, or -1 when nothing is selected.
    const long selected = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (selected < 0) return std::nullopt;
    return static_cast<std::size_t>(selected);
}

void FindTableDialog::request(const std::optional<Message>& m) {
    if (m) send(*m);
    showList();
    refreshButtons();
}

void FindTableDialog::showList() {
    // Rows change only when a list is whole: a half-read one would flicker.
    if (model_.stage() != FindTableModel::Stage::Listed) return;
    // DeleteAllItems drops the selection, so the chosen table's name is kept and selected again by
    // name. A table that moved to another place in the new list stays chosen.
    const std::optional<std::size_t> before = chosenRow();
    const std::string chosenName = before && *before < static_cast<std::size_t>(list_->GetItemCount())
                                       ? utf8(list_->GetItemText(static_cast<long>(*before)))
                                       : std::string();
    list_->DeleteAllItems();
    const std::vector<TableRow>& rows = model_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TableRow& r = rows[i];
        // Inserting at i keeps list rows at the same index as the model's rows, which chosenRow
        // relies on when it passes an index to the model.
        const long item = list_->InsertItem(static_cast<long>(i), ui(r.name));
        const std::string* cells[] = {&r.players, &r.state, &r.rules, &r.watchers, &r.records};
        for (std::size_t c = 0; c < std::size(cells); ++c)
            list_->SetItem(item, static_cast<long>(c + 1), ui(*cells[c]));
        if (r.name == chosenName) list_->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
}

void FindTableDialog::refreshButtons() {
    const std::optional<std::size_t> chosen = chosenRow();
    join_->Enable(model_.mayJoin(chosen));
    watch_->Enable(model_.mayWatch(chosen));
    open_->Enable(model_.mayOpen());
    refresh_->Enable(model_.stage() == FindTableModel::Stage::Listed);
    const wxString status = ui(model_.statusText());
    // The label is set, wrapped and laid out again only when its text changed, since a longer or
    // shorter status can change the dialog's height.
    if (status_->GetLabel() != status) {
        status_->SetLabel(status);
        status_->Wrap(600);
        Layout();
    }
}

}  // namespace tolvane::client
