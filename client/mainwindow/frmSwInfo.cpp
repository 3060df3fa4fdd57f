/*
 * Reads software component lists and lays each component out as a row of text cells for a sortable
 * window. ShowSwInfo expands the paths, gathers the components of every list, keeps the rows in
 * list order in Listed and sorts a copy into Rows, which goes to the port before the modal window
 * opens. While the window is up, header clicks come back through lvwPrg_ColumnClick and sort
 * again.
 */
#include "client/mainwindow/frmSwInfo.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/UtilityFiles.h"

namespace {

const char* const kSwInfoSource = "QRove.frmSwInfo.ShowSwInfo";

QString DateCell(const QDateTime& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yy hh:mm:ss"))
                          : QStringLiteral("-----");
}

QString RegKindCell(qint32 kind) {
    switch (kind) {
        case 1:
            return QStringLiteral("Dll");
        case 2:
            return QStringLiteral("Exe");
        case 3:
            return QStringLiteral("Tlb");
        default:
            return {};
    }
}

// The files one piece of the list names: the piece itself, or the names in its folder that
// match the wildcards of its name part, in name order.
QStringList FilesOf(const QString& piece) {
    const QString path = KxRtxOle::Utility::PathConvert(piece.trimmed());
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A plain name that does not exist yields no file, so ShowSwInfo passes over it without an
    // error; -1 is kept for a list that is found but cannot be read.
    if (!name.contains(u'*') && !name.contains(u'?'))
        return info.exists() ? QStringList{path} : QStringList();
    QStringList files;
    const QDir folder = info.dir();
    for (const QString& entry : folder.entryList(QDir::Files, QDir::Name))
        if (KxRtxOle::Utility::WildcardMatch(entry, name))
            files.append(folder.filePath(entry));
    return files;
}

}  // namespace

const QStringList& frmSwInfo::Headers() {
    static const QStringList headers = {
        QStringLiteral("Nome"),        QStringLiteral("Posizione"),  QStringLiteral("Versione"),
        QStringLiteral("Data"),        QStringLiteral("Agg."),       QStringLiteral("Dimensioni"),
        QStringLiteral("Reg."),        QStringLiteral("Nome Reg."),  QStringLiteral("CLSID"),
        QStringLiteral("Inst. Ver."),  QStringLiteral("Inst. Data"), QStringLiteral("Inst. Dim."),
        QStringLiteral("Inst. Attr."),
    };
    return headers;
}

bool frmSwInfo::RightAligned(qint32 column) {
    // Columns count from 0: 5 is "Dimensioni" and 11 is "Inst. Dim.". Both must follow any change
    // in the order of Headers and Cells.
    return column == 5 || column == 11;
}

QStringList frmSwInfo::Cells(const KxRtxOle::ComponentInfo& item) {
    static const KxRtxOle::ComponentInfo none;
    // A component with nothing installed takes its installed cells from a default record. It is
    // static because `in` refers to it for the rest of the call.
    const KxRtxOle::ComponentInfo& in = item.Installed ? *item.Installed : none;
    return {
        item.Name,
        in.Name,
        item.Version,
        DateCell(item.FileDate),
        in.Updated ? QStringLiteral("S") : QStringLiteral("N"),
        QString::number(item.FileSize),
        RegKindCell(item.RegKind),
        in.RegName,
        in.Clsid,
        in.Version,
        DateCell(in.FileDate),
        QString::number(in.FileSize),
        QString::number(in.Attributes),
    };
}

qint16 frmSwInfo::ShowSwInfo(const QString& List) {
    Listed.clear();
    Rows.clear();
    const qint32 previous = ScreenPointer ? ScreenPointer(RunTime::PointerHourglass) : 0;
    const auto pointerBack = [&] {
        if (ScreenPointer)
            (void)ScreenPointer(previous);
    };
    // Rows are made only after every list has been read, so a failure part-way leaves Listed and
    // Rows empty, not half filled.
    QList<KxRtxOle::ComponentInfo> items;
    for (const QString& piece : List.split(u';')) {
        for (const QString& file : FilesOf(piece)) {
            if (KxRtxOle::Utility::ReadComponentList(file, items)) {
                DvRtxExtra::ErrorRecord(QLatin1String(kSwInfoSource), 4);
                pointerBack();
                return -1;
            }
        }
    }
    for (const KxRtxOle::ComponentInfo& item : items)
        Listed.append({Cells(item), item.Highlight});
    SortColumn = 0;
    Descending = false;
    sortRows();
    // The pointer goes back before the modal call, or the hourglass would stay up for as long as
    // the window is open.
    pointerBack();
    port_.ShowModal(*this);
    return 0;
}

void frmSwInfo::lvwPrg_ColumnClick(qint32 Column) {
    if (Column < 0 || Column >= kColumns)
        return;
    if (Column == SortColumn) {
        Descending = !Descending;
    } else {
        SortColumn = Column;
        Descending = false;
    }
    sortRows();
}

void frmSwInfo::sortRows() {
    const qint32 column = SortColumn;
    const bool descending = Descending;
    // Starting from Listed keeps rows with equal text in list order, whichever column was sorted
    // before and in both directions.
    Rows = Listed;
    std::stable_sort(Rows.begin(), Rows.end(), [=](const auto& a, const auto& b) {
        // Every column compares as lower-case text, sizes and dates too: ascending, "1000" comes
        // before "9", and "01/02/25" before "31/01/25".
        const int order = QString::localeAwareCompare(a.Cells.value(column).toLower(),
                                                      b.Cells.value(column).toLower());
        return descending ? order > 0 : order < 0;
    });
    port_.ShowRows(Rows, SortColumn, Descending);
}
