// The race to the Palace, drawn (race_panel.cpp): one line per player, the
// steps of race_model.h as boxes, filled ones with the building's initial.
#pragma once

#include <wx/wx.h>

#include <vector>

#include "race_model.h"

namespace tolvane::client {

class RacePanel : public wxPanel {
public:
    explicit RacePanel(wxWindow* parent);
    // Redraws when the rows differ from those drawn; the panel's height
    // follows the number of rows, its width never changes.
    void show(std::vector<RaceRow> rows);
    const std::vector<RaceRow>& rows() const { return rows_; }

private:
    void onPaint(wxPaintEvent& event);
    std::vector<RaceRow> rows_;
};

}  // namespace tolvane::client
