#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "platform/rtx/UtilityComponents.h"

class frmSwInfo;

// What the installed-software window's logic needs of its window. The Qt view implements it;
// tests use a fake.
class frmSwInfoPort {
public:
    virtual ~frmSwInfoPort() = default;

    struct Row {
        QStringList Cells;  // the 13 columns
        bool Bold = false;
    };
    // Shows `rows` in this order, with the sort icon ("UP" ascending, "DOWN" descending) on
    // header `sortColumn` (0 the first) alone.
    virtual void ShowRows(const QList<Row>& rows, qint32 sortColumn, bool descending) = 0;
    // Shows the window modally, passing header clicks to `form`; returns when it is closed.
    virtual void ShowModal(frmSwInfo& form) = 0;
};

// The installed-software window "Informazioni sul Software": one row per listed component with
// what is installed beside it, in 13 columns, sorted by the text of one column. Rows are not
// keyed by name: two components of the same name are both listed.
class frmSwInfo final {
public:
    static constexpr qint32 kColumns = 13;

    explicit frmSwInfo(frmSwInfoPort& port) : port_(port) {}

    static const QStringList& Headers();
    // Right-aligned columns: the sizes.
    static bool RightAligned(qint32 column);
    // The 13 cells of one component.
    static QStringList Cells(const KxRtxOle::ComponentInfo& item);

    // Reads every list of `List` (";"-separated paths, wildcards in the name part), fills the
    // rows sorted by the first column and shows the window modally: 0 once it is closed. -1 when
    // a list cannot be read: recorded, the window not shown.
    [[nodiscard]] qint16 ShowSwInfo(const QString& List);
    // A click on a column header: the same column reverses the order, another sorts by it
    // ascending.
    void lvwPrg_ColumnClick(qint32 Column);

    // Sets the mouse pointer and answers the one before; empty: the pointer is left alone.
    std::function<qint32(qint32)> ScreenPointer;
    // The rows as the lists give them, and as shown: sorted from that order each time.
    QList<frmSwInfoPort::Row> Listed;
    QList<frmSwInfoPort::Row> Rows;
    qint32 SortColumn = 0;
    bool Descending = false;

private:
    void sortRows();

    frmSwInfoPort& port_;
};
