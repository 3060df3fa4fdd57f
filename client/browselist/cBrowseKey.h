#pragma once

#include <QString>
#include <QVector>
#include <memory>

#include "platform/rtx/Collection.h"

// One key of the browse list as shown: its rows of text (style codes included) and the right
// edge of each row in pixels. Rows count from 1 and are only ever appended. Reading or writing a
// row outside 1..Rows (writing: outside 1..Rows + 1, which appends) records run-time error 9
// under "cBrowseKey.Text" or "cBrowseKey.Width" and fails (true); the key is then unchanged.
// So does, with overflow error 6, a row beyond 32767 or a width outside 16 bits.
class cBrowseKey final {
public:
    qint32 KeyNo = 0;
    // The list row of the first text row (0 = top of the rows' picture); negative when the key
    // starts above it.
    qint16 TopRow = 0;
    qint16 Rows = 0;

    [[nodiscard]] bool Text(qint32 Row, QString& Value) const;
    [[nodiscard]] bool Width(qint32 Row, qint16& Value) const;
    [[nodiscard]] bool SetText(qint32 Row, const QString& Value);
    [[nodiscard]] bool SetWidth(qint32 Row, qint32 Value);
    // Unchecked reads for the drawing loops, which stay inside 1..Rows.
    const QString& TextAt(qint32 Row) const { return text_[Row - 1]; }
    qint16 WidthAt(qint32 Row) const { return width_[Row - 1]; }
    // No rows; the widths are kept and regrown by the next write.
    void Clear();

private:
    QVector<QString> text_;
    QVector<qint16> width_;
};

// The keys of a page, in list order.
using cBrowseKeys = KxRtxOle::Collection<std::shared_ptr<cBrowseKey>>;

// Puts `key` in front of the page's keys; true (recorded) on failure.
[[nodiscard]] bool BrowseKeyPutFirst(cBrowseKeys& keys, std::shared_ptr<cBrowseKey> key);
