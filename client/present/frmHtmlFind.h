#pragma once

#include <QString>
#include <functional>

// The find dialog: the text to find in a pane's page and the options whole word, match case and
// direction. This class holds what the window's controls show and answers their events; a view
// (frmHtmlFindView, a fake in tests) shows it modally.
class frmHtmlFind final {
public:
    // Search flags that Find reads and writes.
    static constexpr qint32 WholeWord = 1;
    static constexpr qint32 MatchCase = 2;
    static constexpr qint32 Upwards = 4;
    static constexpr qint32 MaxText = 80;

    // Shows the form modally and returns once a button has hidden it; true when it could not be
    // shown (the error being handled raised).
    using View = std::function<bool(frmHtmlFind& form)>;

    explicit frmHtmlFind(View view) : view_(std::move(view)) {}

    // Fills the controls from `Text` and `Flags`, shows the window and, when the reader pressed
    // "Trova s&uccessivo", writes the text and the options back (other bits of `Flags` cleared).
    // 0 found, 1 cancelled (arguments unchanged), -1 when the window could not be shown
    // (recorded as "frmFind.Find" and shown).
    [[nodiscard]] qint32 Find(QString& Text, qint32& Flags);

    // Controls.
    QString Text1;
    bool WholeWordChecked = false;  // Check1(0)
    bool MatchCaseChecked = false;  // Check1(1)
    bool UpChosen = false;          // Option1(0); else Option1(1)
    bool FindEnabled = false;       // Command1(0)
    bool Visible = false;

    // Events of the view.
    void TextChange(const QString& text);
    void CommandClick(qint32 index);
    // An attempt to close the window other than the program's own unload: as Cancel, and the
    // window only hides. Returns whether the close is refused.
    bool QueryUnload(bool byProgram);

    qint32 ButtonIndex() const { return buttonIndex_; }

private:
    View view_;
    qint32 buttonIndex_ = 0;
};
