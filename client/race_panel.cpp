/*
 * Draws the rows a RacePanel was last given. Each row has its name at the left, bold for the
 * current player, then one rounded box per step from a fixed column, then the lacks text after the
 * last box. show stores the rows and asks for a repaint only when they changed, and onPaint reads
 * only the stored rows.
 */
#include "race_panel.h"

#include <wx/dcbuffer.h>

#include <algorithm>

#include "wx_text.h"

namespace tolvane::client {

namespace {

constexpr int kRowHeight = 22;
constexpr int kStep = 18;  // a step's box, square
constexpr int kGap = 3;    // between two boxes
constexpr int kNameWidth = 150;
constexpr int kMinWidth = 420;

}  // namespace

RacePanel::RacePanel(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "race") {
    // wxBG_STYLE_PAINT leaves all background erasing to onPaint, which clears through a buffered
    // DC so a redraw does not flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(kMinWidth, kRowHeight));
    Bind(wxEVT_PAINT, &RacePanel::onPaint, this);
}

void RacePanel::show(std::vector<RaceRow> rows) {
    if (rows == rows_) return;
    const bool resized = rows.size() != rows_.size();
    rows_ = std::move(rows);
    // The height is one row per player, with at least one row so an empty panel keeps a line. The
    // width stays kMinWidth.
    if (resized) SetMinSize(wxSize(kMinWidth, kRowHeight * static_cast<int>(std::max<std::size_t>(rows_.size(), 1))));
    Refresh();
}

void RacePanel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxColour text = GetForegroundColour();
    const wxColour open = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    const wxColour own(70, 130, 180);     // steel blue: the own player's buildings
    const wxColour other(110, 140, 90);   // sage: everybody else's
    const wxColour palace(200, 150, 30);  // gold
    wxFont font = GetFont();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const RaceRow& row = rows_[i];
        const int top = static_cast<int>(i) * kRowHeight;
        const int middle = top + kRowHeight / 2;
        dc.SetFont(row.current ? font.Bold() : font);
        dc.SetTextForeground(text);
        const wxString name = ui(row.name);
        // The text is centred on the row's middle by its measured height.
        dc.DrawText(name, 2, middle - dc.GetTextExtent(name).y / 2);
        int x = kNameWidth;
        dc.SetFont(font.Smaller().Bold());
        for (const RaceStep& step : row.steps) {
            const wxRect box(x, middle - kStep / 2, kStep, kStep);
            if (step.filled()) {
                // The Palace is gold in every row. Other filled steps take the own colour or the
                // others' colour, depending on whose row it is.
                const wxColour fill = step.building == Palace ? palace : row.own ? own : other;
                // A lightness below 100 darkens, so the outline is a darker shade of the fill.
                dc.SetPen(wxPen(fill.ChangeLightness(70)));
                dc.SetBrush(wxBrush(fill));
                dc.DrawRoundedRectangle(box, 3);
                dc.SetTextForeground(*wxWHITE);
                dc.DrawLabel(ui(buildingInitial(step.building)), box, wxALIGN_CENTER);
            } else {
                dc.SetPen(wxPen(open, 1, wxPENSTYLE_DOT));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRoundedRectangle(box, 3);
                dc.SetTextForeground(open);
                if (!step.wanted.empty()) dc.DrawLabel(ui(step.wanted), box, wxALIGN_CENTER);
            }
            x += kStep + kGap;
        }
        dc.SetFont(font);
        dc.SetTextForeground(open);
        const wxString lacks = ui(row.lacks);
        // x is already past the last box and one gap, and the text starts 8 pixels beyond.
        // Example: 6 steps give 150 + 6 * 21 + 8 = 284.
        dc.DrawText(lacks, x + 8, middle - dc.GetTextExtent(lacks).y / 2);
    }
}

}  // namespace tolvane::client
