#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "client/output/FiltersDb.h"
#include "client/output/SetSaveFrm.h"
#include "platform/rtx/Bloom.h"

namespace KxRegSvr {
class Registry;
}

// The set-operations window "Operazioni sugli insiemi": it works on a copy of a browse list's
// key set (the current set), which the reader replaces by stored sets, combines with them by
// OR, AND, XOR and EXCL, stores under a name, or writes to and reads from a set file. The stored
// sets offered are those of the session's current database and the list's index. CLOSE gives
// the current set back to the list, UNDO (and the close box) leaves the list's set alone. A view
// (SetopsFrmView, a fake in tests) shows it modally and forwards the toolbar's keys.
class SetopsFrm final {
    Q_DECLARE_TR_FUNCTIONS(SetopsFrm)

public:
    // What the window needs of the program.
    struct Context {
        KxRegSvr::Registry* Registry = nullptr;  // the session; not owned
        QString BaseFolder;                      // the database lies in its "FILTERS" folder
        QString FiltersFolder;                   // where the file dialog starts
    };
    // One entry of the list: a stored set of this database and index.
    struct Entry {
        QString Key;  // "K" and the row's id
        QString Name;
        QString Desc;
        QString DateText;
        qint32 Size = 0;
        bool Good = true;  // stored at or after the index file's last change
        bool Selected = false;
        qint32 Id() const { return Key.mid(1).toInt(); }
    };

    // Shows the window modally until CLOSE or UNDO hides it; true when it cannot be shown
    // (error raised).
    using View = std::function<bool(SetopsFrm& form)>;

    SetopsFrm(Context context, View view, SetSaveFrm::View nameView,
              SetSaveFrm::FileDialog fileDialog);

    static QString Caption() { return tr("Operazioni sugli insiemi"); }
    // The toolbar: the buttons' keys in order ("" a separator), and each key's tooltip.
    static QStringList ToolbarKeys();
    static QString Tooltip(const QString& key);
    // The word a toolbar button carries, in the session's language; its tip says more.
    static QString ButtonText(const QString& key);

    // The entry: 1 with the current set in `set`, 0 with `set` unchanged, -1 after a failure it
    // has shown.
    [[nodiscard]] qint32 ShowSetOps(const QString& indexName, KxRtxOle::Bloom& set);

    // The toolbar's commands; each true when it failed (the reason shown).
    void Toolbar1ButtonClick(const QString& key);
    [[nodiscard]] bool SetOpsLoad();
    [[nodiscard]] bool SetOpsMerge(const QString& op);
    [[nodiscard]] bool SetOpsDelete();
    [[nodiscard]] bool SetOpsClean();
    [[nodiscard]] bool SetOpsEdit();
    [[nodiscard]] bool SetOpsSave();
    [[nodiscard]] bool SetOpsImport();
    [[nodiscard]] bool SetOpsExport();
    [[nodiscard]] bool SetOpsHelp();
    [[nodiscard]] bool SetOpsClose(bool keep);
    // Stores the current set as a new row (id 0) or gives row `id` a new name, description and
    // date; refills the list. True on failure, recorded and not shown.
    [[nodiscard]] bool SaveSet(const QString& name, const QString& desc, qint32 id);
    // Refill the list and the labels; true on failure, recorded and not shown.
    [[nodiscard]] bool SetOpsPopulate();
    [[nodiscard]] bool ShowSetInfo();
    // Closing the window other than by the program acts as UNDO and is refused.
    bool QueryUnload(bool byProgram);

    // State.
    FiltersDb Db;
    QString IndexName;
    KxRtxOle::Bloom CurrentSet;
    QString CurrentDesc;
    qint32 OpsResult = 0;

    // Controls, as the view shows them.
    QString LblSetName;
    QString LblSetSize;
    QList<Entry> Items;
    qint32 SelectedItem = -1;  // the list's current entry, -1 none
    bool Visible = false;
    // Called after the list or the labels changed; the view sets it.
    std::function<void()> Changed;
    // The clock of saves and marks; tests set their own.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

private:
    // The ids of the entries a command works on: the selected GOOD ones, every selected one, or
    // every BAD one.
    enum class Choice { SelectedGood, Selected, Bad };
    QList<qint32> chosen(Choice choice) const;
    // Shows the pending error (recorded under `source` when it was raised there): true.
    bool shown(const QString& source, bool raisedHere);
    bool warn(const QString& text);
    bool ask(const QString& text);
    bool indexStamp(QDateTime& stamp);
    bool deleteRows(const QList<qint32>& ids, const QString& source);
    bool combine(const QString& op, const QString& source);
    void changed();

    Context context_;
    View view_;
    SetSaveFrm::View nameView_;
    SetSaveFrm::FileDialog fileDialog_;
};
