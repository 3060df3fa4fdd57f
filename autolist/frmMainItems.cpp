// The item operations of the autorun lists: new, edit, copy, move, delete and the type toggles.
// They change the window's lists only; Save writes the registry.
#include <exception>

#include "autolist/frmMain.h"
#include "autolist/frmProcName.h"
#include "autolist/sections/AutoRunSections.h"
#include "platform/rtx/UtilityErrors.h"

using namespace AutoRunSections;
namespace Utility = KxRtxOle::Utility;

// True means the name is taken and the user has been told, so callers only have to stop or ask
// again. `ownRow` is the row being changed; AutoListItemEdit passes -1 for a new or copied item,
// which has no row yet.
bool frmMain::ItemExists(qint32 list, qint32 ownRow, const QString& type, const QString& name) {
    if (!List(list).NameTaken(ownRow, type, name))
        return false;
    (void)Utility::MessageBox(
        QStringLiteral("Esiste già un elemento con questo nome con le stesse caratteristiche."), 0);
    return true;
}

// The type is part of the key an entry is kept under (see RegEntryKey), so it is changed on a copy
// and put back through Replace: "KXM=Foo" may become "EXM=Foo". False means the list refused the
// entry; callers report it.
bool frmMain::ReplaceType(qint32 list, qint32 row, const QString& type) {
    RegEntry entry = List(list).Row(row);
    entry.Waitable = type;
    return List(list).Replace(row, entry);
}

// Serves three commands: new (`newItem`, which makes `copy` irrelevant), copy (the selected row
// fills the dialog, the result is appended) and edit (the result replaces the selected row).
// Cancelling the dialog leaves the list and Changed as they were.
void frmMain::AutoListItemEdit(bool newItem, bool copy) {
    try {
        const qint32 list = CurrentList();
        RunList& rows = List(list);
        frmProcName dialog;
        qint32 ownRow = -1;
        if (newItem) {
            dialog.SetWaitChecked(false);
            dialog.SetWaitEnabled(toolbar_.IsEnabled(QStringLiteral("WAIT")));
            dialog.SetExplorerChecked(false);
            dialog.SetExplorerEnabled(toolbar_.IsEnabled(QStringLiteral("EXPLORER")));
            // Must follow SetWaitEnabled above: checking this box disables the wait box, and
            // setting the toolbar's state afterwards could enable it again.
            if (toolbar_.ExplorerTag.toInt() == 1)
                dialog.SetExplorerChecked(true);
        } else {
            if (rows.Selected() < 1) {
                Utility::MessageBeep();
                return;
            }
            const RegEntry& entry = rows.Row(rows.Selected());
            dialog.txtName = entry.RetValName;
            dialog.txtCmdLine = entry.RetVal;
            dialog.SetWaitChecked(entry.Waitable == kTypeWait);
            dialog.SetWaitEnabled(toolbar_.IsEnabled(QStringLiteral("WAIT")));
            // Set after the wait box for the same reason: for an "EXM" entry this disables the
            // wait box, whatever the toolbar allowed.
            dialog.SetExplorerChecked(entry.Waitable == kTypeWindows);
            dialog.SetExplorerEnabled(toolbar_.IsEnabled(QStringLiteral("EXPLORER")));
            // A copy starts from the selected row but owns none, so the row it came from is not
            // exempt from the name check.
            ownRow = copy ? -1 : rows.Selected();
        }

        RegEntry result;
        // The same dialog object is shown each round, so after a refusal the user finds the texts
        // and boxes as they were left.
        for (;;) {
            if (!port_.ShowItemDialog(dialog))
                return;
            // Trimming comes before the empty checks, so a name of blanks alone is refused too.
            result.RetValName = dialog.txtName.trimmed();
            result.RetVal = dialog.txtCmdLine.trimmed();
            // Neither box checked gives "KXM". The box rules keep the two from being checked
            // together.
            result.Waitable = dialog.ExplorerChecked() ? kTypeWindows
                              : dialog.WaitChecked()   ? kTypeWait
                                                       : kTypeNoWait;
            if (result.RetValName.isEmpty()) {
                (void)Utility::MessageBox(QStringLiteral("Nome non valido."), 0);
                continue;
            }
            if (result.RetVal.isEmpty()) {
                (void)Utility::MessageBox(QStringLiteral("Programma non valido."), 0);
                continue;
            }
            // The type takes part in the comparison, so this can run only once the boxes have been
            // read.
            if (ItemExists(list, ownRow, result.Waitable, result.RetValName))
                continue;
            break;
        }

        // Rows count from 1, so -1 leads to Append.
        if (ownRow >= 1) {
            // A refusal is thrown to the catch below, which shows the text; Changed is then not
            // set by this call.
            if (!rows.Replace(ownRow, result))
                throw std::runtime_error("Chiave già associata a un elemento dell'insieme");
            rows.Select(ownRow);
        } else {
            if (!rows.Append(result))
                throw std::runtime_error("Chiave già associata a un elemento dell'insieme");
            rows.Select(rows.Count());
        }
        (void)DispAutoListItem(list);
        Changed = true;
    } catch (const std::exception& e) {
        ErrorBox(QString::fromLocal8Bit(e.what()), 20000, "AutoListItemEdit");
    }
}

// `direction` is the offset added to the row: row 3 with -1 ends, still selected, as row 2. No
// selection or a refused swap only beeps.
void frmMain::AutoListItemMove(qint32 direction) {
    RunList& rows = List(CurrentList());
    const qint32 row = rows.Selected();
    if (row < 1 || !rows.Swap(row, direction)) {
        Utility::MessageBeep();
        return;
    }
    rows.Select(row + direction);
    Changed = true;
}

void frmMain::AutoListItemDelete() {
    const qint32 list = CurrentList();
    RunList& rows = List(list);
    const qint32 row = rows.Selected();
    if (row < 1) {
        Utility::MessageBeep();
        return;
    }
    // Deletes without asking. Removing row 5 of 5 selects min(5, 4) = 4; removing the only row
    // gives 0, no selection.
    rows.Remove(row);
    // The row that took its place, or the new last row.
    rows.Select(std::min(row, rows.Count()));
    (void)DispAutoListItem(list);
    Changed = true;
}

// True means the type was not changed although a list tab is shown: no row, name taken or
// replacement refused. False means done or nothing to do here.
bool frmMain::ItemExplorer(bool toWindows) {
    if (tab_ != TabRun && tab_ != TabRunServices)
        return false;
    const qint32 list = CurrentList();
    const RunList& rows = List(list);
    const qint32 row = rows.Selected();
    if (row < 1) {
        Utility::MessageBeep();
        return true;
    }
    // An entry leaving the Windows type becomes "KXM", run without waiting.
    const QString type = toWindows ? kTypeWindows : kTypeNoWait;
    if (ItemExists(list, row, type, rows.Row(row).RetValName))
        return true;
    // A system entry moved within the system's list keeps its type.
    if (!toWindows && IsSystemType(rows.Row(row).Waitable))
        return false;
    if (!ReplaceType(list, row, type)) {
        ErrorBox(QStringLiteral("Chiave già associata a un elemento dell'insieme"), 457,
                 "ItemExplorer");
        return true;
    }
    Changed = true;
    return false;
}

// Returns as ItemExplorer does, but has no exception for system entries: both values of `wait`
// give a system type, so an "EXM" entry also changes kind here.
bool frmMain::ItemWaitable(bool wait) {
    if (tab_ != TabRun && tab_ != TabRunServices)
        return false;
    const qint32 list = CurrentList();
    const RunList& rows = List(list);
    const qint32 row = rows.Selected();
    if (row < 1) {
        Utility::MessageBeep();
        return true;
    }
    const QString type = wait ? kTypeWait : kTypeNoWait;
    if (ItemExists(list, row, type, rows.Row(row).RetValName))
        return true;
    if (!ReplaceType(list, row, type)) {
        ErrorBox(QStringLiteral("Chiave già associata a un elemento dell'insieme"), 457,
                 "ItemWaitable");
        return true;
    }
    // The row now has a system type, so the other toggle pair has to follow, as it may still show
    // EXPLORER.
    Press(QStringLiteral("AUTOLIST"));
    Changed = true;
    return false;
}
