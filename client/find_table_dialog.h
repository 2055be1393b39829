// File > "Find a table...": the tables of a hall, with Join, Watch and a new
// table with bots. It talks to the hall on the window's own connection; what
// it shows and sends is the model's call (find_table_model.h). It ends with
// wxID_OK once a table took the connection; the table's first messages are
// then the window's.
#pragma once

#include <wx/listctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"
#include "find_table_model.h"

namespace tolvane::client {

class FindTableDialog : public ClientDialog {
public:
    FindTableDialog(MyFrame1* frame, const std::string& server);
    bool handleMessage(const Message& m) override;
    std::vector<Message> takeTableMessages() { return model_.takeTableMessages(); }

private:
    std::optional<std::size_t> chosenRow() const;
    void request(const std::optional<Message>& m);
    void showList();
    void refreshButtons();

    FindTableModel model_;
    wxListCtrl* list_ = nullptr;
    wxStaticText* status_ = nullptr;
    wxButton* join_ = nullptr;
    wxButton* watch_ = nullptr;
    wxButton* open_ = nullptr;
    wxButton* refresh_ = nullptr;
    wxSpinCtrl* bots_ = nullptr;
};

}  // namespace tolvane::client
