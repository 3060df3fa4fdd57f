/*
 * Keeps the rows of one list key as two parallel arrays, text and right edge, behind checked
 * 1-based access, and rebuilds a page's collection when a key must go in front. Both setters
 * append when given the row just past the last and grow the two arrays together, so a row's text
 * and width may be written in either order. A result of true means the failure was recorded; false
 * means success.
 */
#include "client/browselist/cBrowseKey.h"

#include <QCoreApplication>
#include <limits>
#include <vector>

#include "client/navigation/NavigationErrors.h"
#include "platform/rtx/ErrorNumbers.h"

namespace {

bool OutOfRange(const char* member, qint32 row) {
    return NavigationErrors::Fail(
        QStringLiteral("cBrowseKey.") + QLatin1String(member), kErrSubscript,
        QCoreApplication::translate("cBrowseKey", "Indice non compreso nell'intervallo (riga %1).")
            .arg(row));
}

// The rows are counted in 16 bits: a key that would need more (a long text wrapped in a narrow
// list, with its count and blank rows) fails instead of wrapping the count.
bool TooManyRows(const char* member) {
    return NavigationErrors::Fail(
        QStringLiteral("cBrowseKey.") + QLatin1String(member), kErrOverflow,
        QCoreApplication::translate("cBrowseKey", "La voce ha più di %1 righe.")
            .arg(std::numeric_limits<qint16>::max()));
}

}  // namespace

bool cBrowseKey::Text(qint32 Row, QString& Value) const {
    if (Row < 1 || Row > Rows)
        return OutOfRange("Text", Row);
    Value = text_[Row - 1];
    return false;
}

bool cBrowseKey::Width(qint32 Row, qint16& Value) const {
    if (Row < 1 || Row > Rows)
        return OutOfRange("Width", Row);
    Value = width_[Row - 1];
    return false;
}

bool cBrowseKey::SetText(qint32 Row, const QString& Value) {
    if (Row < 1 || Row > Rows + 1)
        return OutOfRange("Text", Row);
    // With Rows at 2, writing row 3 raises Rows to 3 and resizes both arrays; a SetWidth for row 3
    // then finds the row there and only stores its value.
    if (Row == Rows + 1) {
        if (Rows == std::numeric_limits<qint16>::max())
            return TooManyRows("Text");
        ++Rows;
        text_.resize(Rows);
        width_.resize(Rows);
    }
    text_[Row - 1] = Value;
    return false;
}

bool cBrowseKey::SetWidth(qint32 Row, qint32 Value) {
    if (Row < 1 || Row > Rows + 1)
        return OutOfRange("Width", Row);
    // Checked before the append, so a width such as 32768 is refused without leaving a new empty
    // row behind.
    if (Value < std::numeric_limits<qint16>::min() || Value > std::numeric_limits<qint16>::max())
        return NavigationErrors::Fail(
            QStringLiteral("cBrowseKey.Width"), kErrOverflow,
            QCoreApplication::translate("cBrowseKey", "La riga %1 è larga %2 punti, troppi.")
                .arg(Row)
                .arg(Value));
    if (Row == Rows + 1) {
        if (Rows == std::numeric_limits<qint16>::max())
            return TooManyRows("Width");
        ++Rows;
        text_.resize(Rows);
        width_.resize(Rows);
    }
    width_[Row - 1] = static_cast<qint16>(Value);
    return false;
}

void cBrowseKey::Clear() {
    // Every bounds check uses Rows, so widths left in the array cannot be read through Width until
    // rows are appended again.
    Rows = 0;
    text_.clear();
}

bool BrowseKeyPutFirst(cBrowseKeys& keys, std::shared_ptr<cBrowseKey> key) {
    // The collection only appends; a page holds a few dozen keys.
    std::vector<std::shared_ptr<cBrowseKey>> rest(keys.begin(), keys.end());
    // The copied shared pointers in rest keep the keys alive while the collection is emptied.
    keys.Clear();
    if (keys.Add(std::move(key)))
        return true;
    for (std::shared_ptr<cBrowseKey>& item : rest) {
        if (keys.Add(std::move(item)))
            return true;
    }
    return false;
}
