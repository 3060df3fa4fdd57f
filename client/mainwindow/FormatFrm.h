#pragma once

#include <QList>
#include <QString>
#include <functional>

// The format chooser: a short list of choices shown as a column of push buttons, each picked by
// a click or by a digit key equal to its tag. The entry list holds per entry its caption, its
// tag and its default flag, each followed by a TAB; a default flag other than 0 marks the entry
// shown pre-selected (the last one so marked). Positions count from 1; 0 is no choice.
// This class holds what the window's controls show and answers their events; a view
// (FormatFrmView, a fake in tests) shows it modally. It is loaded once and reused.
class FormatFrm final {
public:
    struct Entry {
        QString Caption;
        QString Tag;
    };

    // Shows the form modally and returns once it is hidden; true when it cannot be shown.
    using View = std::function<bool(FormatFrm& form)>;
    void SetView(View view) { view_ = std::move(view); }
    // The message hook's flags (2 while the chooser is up, 0 after) and the idle clock, which
    // every key typed into the chooser restarts. Unset, they do nothing.
    std::function<void(qint32 Value)> HookFlagsSet;
    std::function<void()> IdleTimerReset;
    // Hides the window, which ends its modal show; the view sets it.
    std::function<void()> Hide;

    // Shows the entries of `EntryList` and returns the position chosen, or 0: nothing chosen,
    // a list that cannot be read (the chooser is then not shown) or a chooser that cannot be
    // shown. Nothing is recorded.
    [[nodiscard]] qint32 ShowFormat(const QString& EntryList);
    // Closes an open chooser as cancelled.
    void ShutDown();

    // Reads `EntryList`; true (and no entries) when it is empty or a field lacks its TAB.
    [[nodiscard]] bool Build(const QString& EntryList);
    const QList<Entry>& Entries() const { return entries_; }
    // The positions whose tag has a typed character's numeric value (a character that is not a
    // digit, like a tag that is no number, counts as 0), in order.
    QList<qint32> KeyMatches(QChar Typed) const;
    // The position a typed character chooses: the last of its matches; 0 when it has none.
    qint32 KeyChoice(QChar Typed) const;

    // Controls: the option shown selected (0 none), cmdQuit's Tag (the position chosen in
    // decimal, "" none), and whether the options are built, so that a click counts.
    qint32 Selected = 0;
    QString QuitTag;
    bool ListReady = false;
    bool Visible = false;

    // Events of the view.
    // Option `Index` (from 1) clicked: chosen, and the chooser hides; nothing until the list is
    // ready.
    void cmdFormat_Click(qint32 Index);
    // The cancel button, also Esc.
    void cmdQuit_Click();
    // A character typed anywhere in the chooser (the form sees every key first): every entry
    // whose tag has its numeric value is chosen in turn, so the last one is the answer. Whether
    // the key is swallowed.
    bool Form_KeyPress(qint32 KeyAscii);
    // An attempt to close the window: from its close box (`UnloadMode` 0) it cancels and only
    // hides (true, the close is refused); other unloads go ahead (false).
    bool Form_QueryUnload(qint32 UnloadMode);

private:
    void hide();
    void hookFlags(qint32 value);

    View view_;
    QList<Entry> entries_;
    qint32 preselected_ = 0;
};
