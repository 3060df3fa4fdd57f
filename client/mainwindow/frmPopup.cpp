/*
 * Turns a "||"-framed string of tags into check-list rows and back again. ListShow normalises the
 * caller's string in place, builds the rows from it, hands them to the port for the reader's ticks
 * and, once confirmed, writes the ticked tags over the same string.
 */
#include "client/mainwindow/frmPopup.h"

#include "client/mainwindow/PopupMenuPort.h"

namespace {
const QString kBars = QStringLiteral("||");
}

QString frmPopup::Normalise(const QString& Value) {
    QString text = Value;
    text.remove(u' ');
    if (text.isEmpty())
        return text;
    if (!text.startsWith(kBars))
        text.prepend(kBars);
    // "A || B" becomes "||A||B||", so a tag at either end is framed just like one in the middle
    // and Rows can find it whole.
    if (!text.endsWith(kBars))
        text.append(kBars);
    return text;
}

QList<frmPopup::Row> frmPopup::Rows(const qlcPopupList& list, const QString& normalised) {
    QList<Row> rows;
    qint32 ticked = 0;
    for (qint32 i = 1; i <= list.Count(); ++i) {
        const qlcPopup& item = *list.Item(i);
        if (item.Tag.isEmpty())
            continue;
        // Keys compare with case but ticks without it: tags "a" and "A" make two rows, and "||A||"
        // ticks both.
        const QString key = QStringLiteral("K") + item.Tag;
        const bool known = std::any_of(rows.cbegin(), rows.cend(),
                                       [&key](const Row& row) { return row.Key == key; });
        if (known)
            continue;
        Row row{key, item.Caption, false};
        row.Ticked = normalised.contains(kBars + item.Tag + kBars, Qt::CaseInsensitive);
        if (row.Ticked)
            ++ticked;
        rows.append(row);
    }
    // An input that names none of the tags starts with everything ticked.
    if (ticked == 0)
        for (Row& row : rows)
            row.Ticked = true;
    return rows;
}

QString frmPopup::Result(const QList<Row>& rows) {
    QStringList tags;
    for (const Row& row : rows)
        if (row.Ticked)
            tags.append(row.Key.mid(1));
    if (tags.size() == rows.size())
        return {};
    return tags.join(QStringLiteral(" || "));
}

bool frmPopup::ListShow(PopupMenuPort& port, const qlcPopupList& list, QString& Value) {
    Value = Normalise(Value);
    QList<Row> rows = Rows(list, Value);
    if (!port.CheckListShow(rows))
        return true;
    Value = Result(rows);
    return false;
}
