// The editor's window: start, toolbar states and dispatch, loading and saving the autorun lists.
#include "autolist/frmMain.h"

#include <QVariantList>
#include <exception>

#include "autolist/sections/AutoRunSections.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityRegistry.h"

using namespace AutoRunSections;
namespace Utility = KxRtxOle::Utility;

namespace {

constexpr qint32 kErrDuplicateKey = 457;

const char* const kInfoFile = "KXAUTOLIST.DVL";

}  // namespace

// The port is held by reference, so it must outlive this object.
frmMain::frmMain(frmMainPort& port, frmMainConfig config)
    : port_(port), config_(std::move(config)) {}

// The three texts go in through one arg call, so a "%2" inside the description is not taken for a
// place marker. A duplicate key in LoadSection ends in "[457] LoadSection".
void frmMain::ErrorBox(const QString& description, qint32 number, const char* procedure) {
    (void)Utility::MessageBox(
        QStringLiteral("%1 [%2] %3")
            .arg(description, QString::number(number), QLatin1String(procedure)),
        0);
}

// Callers raise the error before they call this, because the box without arguments has no text of
// its own and shows what is pending.
void frmMain::Recorded(const char* procedure, bool show) {
    DvRtxExtra::ErrorRecord(QStringLiteral("frmMain.") + QLatin1String(procedure));
    if (show)
        (void)Utility::MessageBox();
}

// Loads the backups, the live lists, the uninstall entries and the desktop folders, in that order,
// and stops with true at the first step that fails. The toolbar comes last because EnableButtons
// looks at the uninstall rows. An exception shows its box and falls through to the final return,
// so it counts as a failure too.
bool frmMain::Init() {
    try {
        caption_ = config_.Product.Caption(ProductInfo::kCaptionVersion, {});
        if (!config_.VersionKnown) {
            (void)Utility::MessageBox(
                QStringLiteral("Impossibile determinare il sistema operativo in uso. Questa "
                               "applicazione potrebbe causare problemi se utilizzata con sistemi "
                               "non compatibili."),
                0);
            // An unknown system is treated as not Windows 9x, so its RunServices lists are neither
            // loaded nor saved.
            NotWin9x = true;
        } else {
            NotWin9x = !config_.Win9x;
        }
        for (RunList& list : RunLists)
            list.Clear();
        StartLists = {};
        OldRunLists = {};
        makerKey_ = AutoRunSections::MakerKey();
        const QList<qint32> missing{kKeyMissing};

        // This section is where Save puts its backup. Before the first save it does not exist, and
        // the tolerated status lets it read as empty without a question.
        if (LoadSection(makerKey_, kOldRun, OldRunLists[0], missing))
            return true;
        if (!NotWin9x && LoadSection(makerKey_, kOldRunServices, OldRunLists[1], missing))
            return true;
        // Windows entries first, then the system's, each in the registry's order. This desktop
        // keeps no Run key of its own: a missing one reads as empty like the system's sections.
        QList<RegEntry> run;
        if (LoadSection(kWindowsKey, kRun, run, missing))
            return true;
        // Adds to the entries just read, so LoadSection also refuses a key that stands in both
        // sections.
        if (LoadSection(makerKey_, kSystemList, run, missing))
            return true;
        // The copy is taken before the user can edit anything and is what Save writes as the
        // backup. Save does not renew it, so a second save in the same session writes the same
        // start state again.
        if (DuplicateSection(run, StartLists[0]) || PopulateList(0, run))
            return true;
        if (!NotWin9x) {
            QList<RegEntry> services;
            // No status is tolerated here, so a missing RunServices section leads to the question
            // whether to go on.
            if (LoadSection(kWindowsKey, kRunServices, services))
                return true;
            if (DuplicateSection(services, StartLists[1]) || PopulateList(1, services))
                return true;
        }
        if (LoadUnstKeys() || LoadDesktopIcons())
            return true;
        Changed = false;
        toolbar_.WaitPressed = false;
        toolbar_.AutoListPressed = false;
        (void)EnableButtons();
        return false;
    } catch (const std::exception& e) {
        ErrorBox(QString::fromLocal8Bit(e.what()), 20000, "Init");
    }
    return true;
}

// The question is whether to discard the changes: Yes lets the window close, No returns true and
// keeps it open. The second button is the default, so a hasty Enter loses nothing.
bool frmMain::Form_QueryUnload(bool byProgram) {
    if (byProgram || !Changed)
        return false;
    const qint32 answer = Utility::MessageBox(QStringLiteral("Vuoi annullare le modifiche?"),
                                              kBoxYesNo | kBoxQuestion | kBoxSecondDefault);
    return answer == kAnswerNo;
}

void frmMain::SSTab1_Click(qint32 tab) {
    // The range test relies on the order of the Tab values. A refused tab leaves tab_ and the
    // toolbar as they were.
    if (tab < TabRun || tab > TabUninstall || (tab == TabRunServices && NotWin9x))
        return;
    tab_ = tab;
    (void)EnableButtons();
}

bool frmMain::EnableButtons() {
    // A key that is never set here counts as enabled in IsEnabled, which is how SAVE works on
    // every tab.
    QHash<QString, bool>& on = toolbar_.Enabled;
    // Here this means every tab but Uninstall, so the Desktop tab is included; in
    // Toolbar2_ButtonClick the variable of the same name covers the two autorun tabs only.
    const bool lists = tab_ != TabUninstall;
    for (const char* key : {"NEW", "EDIT", "DUPLICATE", "MOVEUP", "MOVEDOWN"})
        on[QLatin1String(key)] = lists;
    const bool uninstallRows = !uninstall_.isEmpty();
    on[QStringLiteral("DELETE")] = lists || uninstallRows;
    on[QStringLiteral("EXPLORER")] = tab_ == TabRun;
    toolbar_.ExplorerTag = tab_ == TabRunServices ? QStringLiteral("1") : QStringLiteral("0");
    for (const char* key : {"AUTOLIST", "WAIT", "NOWAIT"})
        on[QLatin1String(key)] = tab_ == TabRun;
    on[QStringLiteral("UNINSTALL")] = tab_ == TabUninstall && uninstallRows;
    on[QStringLiteral("REFRESH")] = tab_ == TabUninstall;
    return false;
}

void frmMain::lwRun_Click(qint32 index, qint32 row) {
    if (index < 0 || index > 1)
        return;
    // A click beside the rows keeps the chosen row, as the list keeps its chosen item.
    if (row != 0)
        List(index).Select(row);
    // Reached with no selection when nothing was chosen before, or when the row lies outside the
    // list and Select turned it into 0.
    if (List(index).Selected() == 0) {
        Utility::MessageBeep();
        return;
    }
    (void)DispAutoListItem(index);
}

bool frmMain::DispAutoListItem(qint32 list) {
    const RunList& rows = List(list);
    // Without a selected row the toggle buttons keep the state they had.
    if (rows.Selected() == 0)
        return false;
    const QString type = rows.Row(rows.Selected()).Waitable;
    // Only the waiting type presses WAIT; every other type, the Windows one included, shows as
    // NOWAIT.
    toolbar_.WaitPressed = type == kTypeWait;
    toolbar_.AutoListPressed = IsSystemType(type);
    return false;
}

void frmMain::Press(const QString& key) {
    if (key == QLatin1String("WAIT") || key == QLatin1String("NOWAIT"))
        toolbar_.WaitPressed = key == QLatin1String("WAIT");
    else
        toolbar_.AutoListPressed = key == QLatin1String("AUTOLIST");
}

void frmMain::Toolbar2_ButtonClick(const QString& key) {
    // A disabled button sends nothing; the states keep each command to its tabs.
    if (!toolbar_.IsEnabled(key))
        return;
    const bool lists = tab_ == TabRun || tab_ == TabRunServices;
    // The commands go by tab: the two autorun tabs share the AutoListItem methods, which work on
    // the list of the current tab.
    if (key == QLatin1String("NEW") || key == QLatin1String("EDIT") ||
        key == QLatin1String("DUPLICATE")) {
        if (lists)
            AutoListItemEdit(key == QLatin1String("NEW"), key == QLatin1String("DUPLICATE"));
        else if (tab_ == TabDesktop)
            DeskTopItemEdit();
    } else if (key == QLatin1String("DELETE")) {
        if (lists)
            AutoListItemDelete();
        else if (tab_ == TabDesktop)
            DeskTopItemDelete();
        else
            UninstItemDelete();
    } else if (key == QLatin1String("MOVEUP") || key == QLatin1String("MOVEDOWN")) {
        if (lists)
            AutoListItemMove(key == QLatin1String("MOVEUP") ? -1 : 1);
        else if (tab_ == TabDesktop)
            DesktopItemMove();
    } else if (key == QLatin1String("SAVE")) {
        (void)Save();
    } else if (key == QLatin1String("WAIT") || key == QLatin1String("NOWAIT") ||
               key == QLatin1String("EXPLORER") || key == QLatin1String("AUTOLIST")) {
        // The button is shown pressed before the command runs. DispAutoListItem corrects it
        // afterwards from the entry's real type, but only when a row is selected.
        Press(key);
        if (key == QLatin1String("WAIT") || key == QLatin1String("NOWAIT"))
            (void)ItemWaitable(key == QLatin1String("WAIT"));
        else
            (void)ItemExplorer(key == QLatin1String("EXPLORER"));
        // The pair shows the chosen entry's type again, also after a change that was refused.
        if (lists)
            (void)DispAutoListItem(CurrentList());
    } else if (key == QLatin1String("UNINSTALL")) {
        UninstItemUninstall();
    } else if (key == QLatin1String("REFRESH")) {
        (void)LoadUnstKeys();
    }
}

void frmMain::Toolbar2_ButtonMenuClick(const QString& key) {
    if (key == QLatin1String("INFO"))
        (void)ShowInfo();
}

bool frmMain::ShowInfo() {
    try {
        port_.ShowInfoBox(config_.Product,
                          Utility::AddBackslash(config_.ProgramFolder) + QLatin1String(kInfoFile));
        return false;
    } catch (const std::exception& e) {
        // The exception's text has to be raised first, so that Recorded finds it as the pending
        // error.
        Err::Raise(20000, QStringLiteral("frmMain.ShowInfo"), QString::fromLocal8Bit(e.what()));
    }
    Recorded("ShowInfo", true);
    return true;
}

bool frmMain::LoadSection(const QString& keyPath, const QString& section, QList<RegEntry>& target,
                          const QList<qint32>& tolerated) {
    // The section is read into a list of its own, so a failed read leaves the target untouched.
    QList<RegEntry> read;
    const qint32 status = ReadSection(keyPath, section, read);
    if (status != 0) {
        if (tolerated.contains(status))
            return false;
        const qint32 answer = Utility::MessageBox(
            QStringLiteral("Impossibile accedere alle impostazioni della sezione '%1': continuo "
                           "ugualmente?")
                .arg(section),
            kBoxYesNo);
        // Going on returns false with nothing added, so the callers treat the section as empty.
        return answer == kAnswerNo;
    }
    for (const RegEntry& entry : read) {
        const QString key = RegEntryKey(entry);
        // Each entry is compared with all that the target holds, including those of this section
        // already added. On a clash the entries before it stay in the target, so a caller must not
        // use it after true.
        for (const RegEntry& held : target) {
            if (RegEntryKey(held).compare(key, Qt::CaseInsensitive) == 0) {
                ErrorBox(QStringLiteral("Chiave \"%1\" già associata a un elemento dell'insieme")
                             .arg(key),
                         kErrDuplicateKey, "LoadSection");
                return true;
            }
        }
        target.append(entry);
    }
    return false;
}

bool frmMain::PopulateList(qint32 list, const QList<RegEntry>& entries) {
    // Assign reports only that two keys clash, not which, so this text names none. The list is
    // empty afterwards.
    if (!List(list).Assign(entries)) {
        ErrorBox(QStringLiteral("Chiave già associata a un elemento dell'insieme"),
                 kErrDuplicateKey, "PopulateList");
        return true;
    }
    return false;
}

bool frmMain::DuplicateSection(const QList<RegEntry>& source, QList<RegEntry>& target) {
    // The target is emptied before the source is read, so the two must not be the same list.
    target.clear();
    for (const RegEntry& entry : source)
        target.append(RegEntry{entry.RetValName, entry.RetVal, entry.Waitable});
    return false;
}

// Brings one section in line with the chosen rows: it collects the value names already there,
// writes the rows, then deletes the names no row claimed. Deleting last means that a failure
// midway leaves stale values behind rather than losing entries not yet written. With a list of 0
// or more, the entries argument is ignored.
bool frmMain::SaveList(qint32 list, const QList<RegEntry>& entries, const QString& keyPath,
                       const QString& section, bool create, bool prefix, const QStringList& types) {
    try {
        QStringList names;
        QVariantList data;
        QList<qint32> valueTypes;
        QStringList oldNames;
        // The call returns true on failure, so the first branch is the one for a section that
        // could be listed. The names gathered there are the candidates for removal.
        if (!Utility::RegistryListValues(keyPath + section, names, data, valueTypes)) {
            for (qsizetype i = 1; i < names.size(); ++i) {
                // The unnamed empty value that marks the section stays.
                if (!IsSectionMarker(names[i], data.value(i).toString()))
                    oldNames.append(names[i]);
            }
        } else if (create) {
            // Writing the unnamed empty value brings the section into being; it is the same marker
            // that the loop above keeps from removal.
            if (Utility::RegistryWriteValue(keyPath + section, QString(), QString())) {
                // The store's reason on a line of its own: a lock that cannot be taken, a
                // damaged file.
                (void)Utility::MessageBox(
                    QStringLiteral("Impossibile creare la sezione '%1'").arg(section) +
                    QStringLiteral("\r\n") + Utility::LastErrorDescription());
                return true;
            }
        } else {
            (void)Utility::MessageBox(
                QStringLiteral("La sezione %1%2 non esiste.").arg(keyPath, section));
            return true;
        }

        const qint32 count = list < 0 ? static_cast<qint32>(entries.size()) : List(list).Count();
        for (qint32 d = 1; d <= count; ++d) {
            const RegEntry& entry = list < 0 ? entries.at(d - 1) : List(list).Row(d);
            // A row of another type is skipped before its name is struck from oldNames. So an
            // entry changed from a system type to the Windows type loses its old value in the
            // system section, and the later call for the Run section writes it there.
            if (!types.isEmpty() && !types.contains(entry.Waitable))
                continue;
            // The comparison ignores case, so an entry renamed from "Foo" to "foo" does not have
            // its value deleted below right after it was written.
            oldNames.removeIf([&entry](const QString& name) {
                return name.compare(entry.RetValName, Qt::CaseInsensitive) == 0;
            });
            // Each value written goes to the end, so that the section ends in row order
            // whatever order its values stood in before.
            if (Utility::RegistryWriteValue(keyPath + section, entry.RetValName,
                                            ValueData(entry, prefix), WinReg::HKEY_LOCAL_MACHINE,
                                            WinReg::REG_SZ, WinReg::ValuePlace::Last)) {
                const qint32 answer = Utility::MessageBox(
                    QStringLiteral("Impossibile aggiornare la sezione '%1': continuo ugualmente?")
                        .arg(section),
                    kBoxYesNo);
                // On going on, the old value of this name stays, since the name was struck from
                // the candidates before the write.
                if (answer == kAnswerNo)
                    return true;
            }
        }
        for (const QString& name : oldNames) {
            if (Utility::RegistryDeleteValue(keyPath + section + u'\\', name)) {
                (void)Utility::MessageBox(
                    QStringLiteral("Impossibile rimuovere una o più chiavi esistenti."));
                return true;
            }
        }
        return false;
    } catch (const std::exception& e) {
        ErrorBox(QString::fromLocal8Bit(e.what()), 20000, "SaveList");
    }
    return true;
}

// Writes the backups before the live sections, so a failure there stops the save while the live
// lists are still untouched. A later failure does not undo the sections already written, but
// Changed stays set and closing the window still asks.
bool frmMain::Save() {
    const QStringList system{kTypeWait, kTypeNoWait};
    if (SaveList(-1, StartLists[0], makerKey_, kOldRun, true, false))
        return true;
    if (!NotWin9x && SaveList(-1, StartLists[1], makerKey_, kOldRunServices, true, false))
        return true;
    // The first list is split by type over two sections: this call takes the waiting and
    // non-waiting system entries, the next one the Windows entries. A type named in neither call
    // would not be saved.
    if (SaveList(0, {}, makerKey_, kSystemList, true, true, system))
        return true;
    // Created when missing, as this desktop has no Run key of its own (see Init).
    if (SaveList(0, {}, kWindowsKey, kRun, true, false, {kTypeWindows}))
        return true;
    // The section is not created here: when it is missing, SaveList says so and the save fails.
    // With no types given, all rows are written.
    if (!NotWin9x && SaveList(1, {}, kWindowsKey, kRunServices, false, false))
        return true;
    (void)Utility::MessageBox(QStringLiteral("Impostazioni salvate."), 0);
    Changed = false;
    return false;
}
