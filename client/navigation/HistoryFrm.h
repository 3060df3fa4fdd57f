#pragma once

#include <QString>

// What the history dialog's logic needs of its window ("Cronologia"). The Qt view implements
// it; tests use a fake.
class HistoryFrmPort {
public:
    virtual ~HistoryFrmPort() = default;

    virtual void Clear() = 0;
    // Appends a line holding `itemData`.
    virtual void AddItem(const QString& text, qint32 itemData) = 0;
    virtual qint32 ListCount() const = 0;
    // Selects line `index` (0 the first).
    virtual void SetListIndex(qint32 index) = 0;
    // The selected line, -1 when none is; the item data of line `index`.
    virtual qint32 ListIndex() const = 0;
    virtual qint32 ItemData(qint32 index) const = 0;
    // Shows the dialog modally; returns when it is hidden or closed.
    virtual void ShowModal() = 0;
    virtual void Hide() = 0;
    virtual void Beep() {}
};

// The dialog that lists the levels of the navigation stack and answers the one the reader
// picks: its Tag is the chosen level as decimal text, empty after a cancel.
class HistoryFrm final {
public:
    static constexpr qint32 kButtonBack = 0;    // "Torna al livello evidenziato (Invio)"
    static constexpr qint32 kButtonCancel = 1;  // "Annulla (Esc)"

    explicit HistoryFrm(HistoryFrmPort& port) : port_(port) {}

    HistoryFrmPort& List() { return port_; }
    // Button 0 takes the selected line's level (a beep and the dialog stays without one);
    // button 1 cancels. Either hides the dialog.
    void Command1_Click(qint32 Index);
    void List1_DblClick() { Command1_Click(kButtonBack); }
    // Cancels and hides: the window closing or the idle handling.
    void ShutDown();

    // The descriptions the program gives its frames, in the order of their forms.
    enum class Kind {
        Help,
        HelpFrom,
        MultiSearch,
        Search,
        And,
        Or,
        KeysOf,
        OpensRecord,
        Extract,
        Filter,
        Record,
        Logon
    };
    // The description of `kind` as the frame keeps it (in Italian, as the activity log writes
    // it), carrying `carried` (a key, name or count) where its form has one.
    static QString Describe(Kind kind, const QString& carried = {});
    // The line of a frame whose description is `desc`, in the session's language: the frames'
    // own descriptions (made by Describe) are translated here, the key or name they carry as it
    // is; any other description is shown as it is.
    static QString Line(const QString& desc);

    QString Tag;

private:
    HistoryFrmPort& port_;
};
