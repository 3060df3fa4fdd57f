#pragma once

#include <QList>
#include <QString>

#include "client/mainwindow/qlcPopup.h"

class PopupMenuPort;

// The check list of a pop-up list (MainFrm::ListShow): one row per tag, ticked from the
// caller's value, and the ticked tags handed back. The logic; the dialog is the port's.
class frmPopup final {
public:
    struct Row {
        QString Key;  // "K" and the item's tag
        QString Caption;
        bool Ticked = false;
    };

    // Blanks removed; a value that is not empty framed by "||" on both sides.
    static QString Normalise(const QString& Value);
    // One row per item with a tag, the first item of a tag giving its caption; a row is ticked
    // when "||tag||" stands in `normalised` (without regard to case); with no row ticked, every
    // row is.
    static QList<Row> Rows(const qlcPopupList& list, const QString& normalised);
    // The tags of the ticked rows joined by " || "; "" when every row, or none, is ticked.
    static QString Result(const QList<Row>& rows);

    // Shows the list through `port` and waits: true (cancelled) unless the reader confirmed, and
    // then `Value` holds the result; after a cancel `Value` holds the normalised input.
    static bool ListShow(PopupMenuPort& port, const qlcPopupList& list, QString& Value);
};
