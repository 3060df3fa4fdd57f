/*
 * Runs a text search inside a browser pane's page and reports the outcome through a callback.
 * HtmlSearch turns the stored search and the wish for a dialog into flags, HtmlFind lets the
 * dialog fill in text and flags when needed, and search() hands the script to the page. The page
 * answers later, so a false return does not mean a match: only `done` tells that. A miss may lead
 * to one more pass from the other end.
 */
#include "client/present/KXCliModFind.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "client/present/frmHtmlFind.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"

namespace KXCliMod {

namespace {

// The question box's number for Yes; any other answer ends the search as not found.
constexpr qint32 kAnswerYes = 6;

// Searches from the selection with the engine's own find; a whole word is a match whose
// neighbours in its text nodes are no letters, digits or "_". With `wrap` the selection first
// goes to the start (or, upwards, the end) of the body. When nothing is found the selection
// collapses where the search began.
const char* const kFindScript = R"JS(
(function (text, matchCase, up, whole, wrap) {
  var sel = window.getSelection();
  function collapseTo(range, start) { range.collapse(start); sel.removeAllRanges(); sel.addRange(range); }
  if (wrap) {
    var all = document.createRange();
    all.selectNodeContents(document.body);
    collapseTo(all, !up);
  }
  var begin = sel.rangeCount ? sel.getRangeAt(0).cloneRange() : null;
  function wordAt(node, offset) {
    if (!node || node.nodeType !== 3 || offset < 0 || offset >= node.data.length) return false;
    return /[\p{L}\p{N}_]/u.test(node.data.charAt(offset));
  }
  for (var guard = 0; guard < 10000; ++guard) {
    if (!window.find(text, matchCase, up, false, false, false, false)) break;
    if (!whole) return true;
    var r = sel.getRangeAt(0);
    if (!wordAt(r.startContainer, r.startOffset - 1) && !wordAt(r.endContainer, r.endOffset))
      return true;
  }
  if (begin) collapseTo(begin, !up);
  return false;
})
)JS";

// The callback keeps its own copies of the text, flags and question, so the caller's search state
// may change before the page answers.
void search(BrowserPane& browser, const QString& text, qint32 flags, bool wrapped,
            const FindQuestion& question, FindDone done) {
    const bool up = (flags & frmHtmlFind::Upwards) != 0;
    const QJsonArray arguments{text, (flags & frmHtmlFind::MatchCase) != 0, up,
                               (flags & frmHtmlFind::WholeWord) != 0, wrapped};
    QString call = QString::fromLatin1(kFindScript).trimmed();
    // The text goes in as data, never as script.
    QString json = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    // Dropping the array's brackets leaves an argument list: ["abc",false,true,false,false]
    // becomes ("abc",false,true,false,false).
    call += u'(' + json.mid(1, json.size() - 2) + u')';
    BrowserPane* pane = &browser;
    browser.RunScript(call, [pane, text, flags, wrapped, question,
                             done = std::move(done)](const QVariant& found) mutable {
        if (found.toBool()) {
            if (done)
                done(true);
            return;
        }
        const QString ask =
            (flags & frmHtmlFind::Upwards) != 0
                ? QStringLiteral("Raggiunto l'inizio del documento.\r\nContinuo dalla fine?")
                : QStringLiteral("Raggiunta la fine del documento.\r\nContinuo dall'inizio?");
        if (!wrapped && question &&
            question(ask, RunTime::BoxYesNoQuestion, QStringLiteral("Trova")) == kAnswerYes) {
            // `done` moves on to the second pass, which reports in place of this one; with
            // `wrapped` set, that pass cannot ask again.
            search(*pane, text, flags, true, question, std::move(done));
            return;
        }
        if (done)
            done(false);
    });
}

}  // namespace

bool HtmlSearch(BrowserPane& Browser, bool& ShowDialog, FindState& State, const FindDialog& dialog,
                const FindQuestion& question, FindDone done) {
    if (State.SearchText.isEmpty())
        ShowDialog = true;
    // FindAgain is set afresh on each call, whatever the last one left in the state: with the
    // dialog a stored 9 becomes 1, without it 1 becomes 9.
    if (ShowDialog)
        State.SearchFlags &= ~FindAgain;
    else
        State.SearchFlags |= FindAgain;
    if (HtmlFind(Browser, State.SearchText, State.SearchFlags, dialog, question, std::move(done))) {
        DvRtxExtra::ErrorRecord(QStringLiteral("KXCliMod.HtmlSearch"), 4);
        return true;
    }
    return false;
}

bool HtmlFind(BrowserPane& Browser, QString& Text, qint32& Flags, const FindDialog& dialog,
              const FindQuestion& question, FindDone done) {
    if ((Flags & FindAgain) == 0 || Text.isEmpty()) {
        // A missing or cancelled dialog is no failure: `done` hears false and so does the caller.
        if (!dialog || dialog(Text, Flags) != 0) {
            if (done)
                done(false);
            return false;
        }
    }
    // FindAgain only decides about the dialog, so it is masked out of the flags the search gets.
    search(Browser, Text, Flags & ~FindAgain, false, question, std::move(done));
    return false;
}

}  // namespace KXCliMod
