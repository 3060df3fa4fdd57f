#pragma once

#include <QList>
#include <QString>

// The format chooser's logic: a short list of choices, each picked by a click or by a digit key
// equal to its tag. The entry list holds per entry its caption, its tag and its default flag,
// each followed by a TAB; a default flag other than 0 marks the entry shown pre-selected (the
// last one so marked). Positions count from 1; 0 is no choice.
class FormatFrm final {
public:
    struct Entry {
        QString Caption;
        QString Tag;
    };

    // Reads `EntryList`; true (and no entries) when it is empty or a field lacks its TAB, in
    // which case the chooser is not shown.
    [[nodiscard]] bool Build(const QString& EntryList);
    const QList<Entry>& Entries() const { return entries_; }
    // The pre-selected position; 0 when none is marked.
    qint32 Preselected() const { return preselected_; }
    // The position a typed character chooses: the last entry whose tag has the character's
    // numeric value (a character that is not a digit, like a tag that is no number, counts as
    // 0); 0 when none has it.
    qint32 KeyChoice(QChar Typed) const;

private:
    QList<Entry> entries_;
    qint32 preselected_ = 0;
};
