// Help > "How to play": the sections of rules_help.h in a read-only text,
// each title in bold.
#include "dialogs.h"
#include "wx_text.h"

namespace tolvane::client {

// The dialog is built once and kept: Close only hides it, so show can fill the same text control
// again when the rules arrive.
HowToPlayDialog::HowToPlayDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "How to play", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // Rich text, so that the bold style set in show takes effect on each section title.
    text_ = new wxTextCtrl(this, kHowToPlayTextId, "", wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_WORDWRAP);
    // Sixty characters wide and thirty lines high, in the desktop's font.
    text_->SetMinSize(wxSize(60 * text_->GetCharWidth(), 30 * text_->GetCharHeight()));
    auto* close = new wxButton(this, wxID_CLOSE, "Close");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    // Escape and Enter both act as the Close button, which hides the dialog.
    SetEscapeId(wxID_CLOSE);
    SetAffirmativeId(wxID_CLOSE);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(text_, 1, wxEXPAND | wxALL, 8);
    main->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(main);
}

// The text is rebuilt from scratch. Sections are separated by a blank line, with none before the
// first. Two sections with one paragraph each give "T1\nP1\n\nT2\nP2\n", with T1 and T2 in bold.
void HowToPlayDialog::show(const std::vector<HelpSection>& sections) {
    text_->Clear();
    const wxTextAttr plain = text_->GetDefaultStyle();
    wxTextAttr title = plain;
    title.SetFontWeight(wxFONTWEIGHT_BOLD);
    bool first = true;
    for (const HelpSection& s : sections) {
        if (!first) text_->AppendText("\n");
        first = false;
        // The style is switched before each append, because AppendText uses whatever default style
        // is current.
        text_->SetDefaultStyle(title);
        text_->AppendText(ui(s.title) + "\n");
        text_->SetDefaultStyle(plain);
        for (const std::string& p : s.paragraphs) text_->AppendText(ui(p) + "\n");
    }
    // Appending leaves the view at the end, so it scrolls back to the first title.
    text_->ShowPosition(0);
}

}  // namespace tolvane::client
