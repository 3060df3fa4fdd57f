#pragma once

#include <QString>
#include <functional>

class BrowserPane;

// Finding text in a pane's page: the find dialog, then the search from the page's selection
// onwards (or backwards), with one question to go on from the other end. The page answers
// later, so the search ends in the pane's callbacks.
namespace KXCliMod {

// The search flags: frmHtmlFind's bits, and 8 to search again without the dialog.
inline constexpr qint32 FindAgain = 8;

// The last search, kept between calls.
struct FindState {
    QString SearchText;
    qint32 SearchFlags = 0;
};

// frmHtmlFind::Find: 0 when the reader confirmed `Text` and `Flags`.
using FindDialog = std::function<qint32(QString& Text, qint32& Flags)>;
// A question box: the button chosen (6 Yes).
using FindQuestion = std::function<qint32(const QString& text, qint32 style, const QString& title)>;
// Runs once the search has ended: whether the text was found and selected.
using FindDone = std::function<void(bool found)>;

// "FIND" (`ShowDialog` true) and "FINDNEXT" (false): the last search again, through the dialog
// when asked or when there was none (`ShowDialog` then becomes true). True on failure.
[[nodiscard]] bool HtmlSearch(BrowserPane& Browser, bool& ShowDialog, FindState& State,
                              const FindDialog& dialog, const FindQuestion& question,
                              FindDone done = {});

// Asks for `Text` and `Flags` unless `Flags` has FindAgain and `Text` is given (a cancelled
// dialog ends the call without searching), then selects the next match in the page. Whole
// words and the wrap-around are worked out in the page. True on failure (recorded as
// "KXCliMod.HtmlFind").
[[nodiscard]] bool HtmlFind(BrowserPane& Browser, QString& Text, qint32& Flags,
                            const FindDialog& dialog, const FindQuestion& question,
                            FindDone done = {});

}  // namespace KXCliMod
