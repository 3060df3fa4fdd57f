#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "autolist/RunList.h"
#include "autolist/sections/RegEntry.h"
#include "platform/ui/ProductInfo.h"

class frmProcName;

// What the editor's window does for its logic: the modal item dialog and the information box.
class frmMainPort {
public:
    virtual ~frmMainPort() = default;
    // Shows the item dialog modally as `dialog` stands and leaves there what the user left in it;
    // true when the user chose OK.
    virtual bool ShowItemDialog(frmProcName& dialog) = 0;
    // The product-information box for an information file.
    virtual void ShowInfoBox(const ProductInfo& product, const QString& infoFile) = 0;
};

// What the editor learns from its surroundings at start.
struct frmMainConfig {
    ProductInfo Product;
    // The platform's version: known, and Windows 9x (the only platform with RunServices lists).
    bool VersionKnown = true;
    bool Win9x = false;
    // The program's folder (the information file lies there).
    QString ProgramFolder;
    // Where the desktop shortcut folders lie when the registry names no program-files folder.
    QString ProgramFilesDir;
};

// The toolbar as the logic sets it: enabled buttons, the pressed button of each toggle pair and
// the tag of EXPLORER.
struct frmMainToolbar {
    QHash<QString, bool> Enabled;
    bool WaitPressed = false;      // WAIT pressed, else NOWAIT
    bool AutoListPressed = false;  // AUTOLIST pressed, else EXPLORER
    QString ExplorerTag;
    bool IsEnabled(const QString& key) const { return Enabled.value(key, true); }
};

// One row of the Uninstall tab.
struct UninstallRow {
    QString Key;  // the entry's registry key name
    QString DisplayName;
    QString Command;
};

// One shortcut of the Desktop tab: its display name and where its icon comes from.
struct DeskShortcut {
    QString Name;
    QString IconFile;  // a file path or a theme icon name; "" for none
    qint32 IconIndex = 0;
    QString Target;  // the program the shortcut starts
    bool Read = false;
};

// The autorun list editor's window logic: the autorun lists of the tabs "Run" and "RunServices",
// the uninstall entries and the desktop shortcut folders, the toolbar's states and commands.
// Nothing here draws; the view shows the state after each call and forwards the user's events.
// Procedures with a bool result return true on failure, after showing or recording it.
class frmMain final {
public:
    enum Tab : qint32 { TabRun = 0, TabRunServices = 1, TabDesktop = 2, TabUninstall = 3 };

    frmMain(frmMainPort& port, frmMainConfig config);

    // --- the window ---------------------------------------------------------------------------
    [[nodiscard]] bool Init();
    QString Caption() const { return caption_; }
    qint32 CurrentTab() const { return tab_; }
    bool RunServicesAvailable() const { return !NotWin9x; }
    const frmMainToolbar& Toolbar() const { return toolbar_; }
    // True cancels a closing by the user (the question about unsaved changes).
    [[nodiscard]] bool Form_QueryUnload(bool byProgram);

    void SSTab1_Click(qint32 tab);
    [[nodiscard]] bool EnableButtons();
    // A click on list `index`: `row` is the row under the pointer (0 beside the rows), which
    // becomes the selected one; shows its type, or beeps when no row is selected.
    void lwRun_Click(qint32 index, qint32 row);
    [[nodiscard]] bool DispAutoListItem(qint32 list);
    void Toolbar2_ButtonClick(const QString& key);
    void Toolbar2_ButtonMenuClick(const QString& key);
    [[nodiscard]] bool ShowInfo();

    // --- autorun lists ------------------------------------------------------------------------
    RunList& List(qint32 list) { return RunLists[static_cast<size_t>(list)]; }
    const RunList& List(qint32 list) const { return RunLists[static_cast<size_t>(list)]; }
    const QList<RegEntry>& StartList(qint32 list) const {
        return StartLists[static_cast<size_t>(list)];
    }
    const QList<RegEntry>& OldRunList(qint32 list) const {
        return OldRunLists[static_cast<size_t>(list)];
    }
    QString MakerKey() const { return makerKey_; }

    [[nodiscard]] bool LoadSection(const QString& keyPath, const QString& section,
                                   QList<RegEntry>& target, const QList<qint32>& tolerated = {});
    [[nodiscard]] bool PopulateList(qint32 list, const QList<RegEntry>& entries);
    [[nodiscard]] bool DuplicateSection(const QList<RegEntry>& source, QList<RegEntry>& target);
    // list -1 writes `entries` in their order (the backups), else the rows of that list.
    [[nodiscard]] bool SaveList(qint32 list, const QList<RegEntry>& entries, const QString& keyPath,
                                const QString& section, bool create, bool prefix,
                                const QStringList& types = {});
    [[nodiscard]] bool Save();

    // --- item operations ----------------------------------------------------------------------
    void AutoListItemEdit(bool newItem, bool copy = false);
    void AutoListItemMove(qint32 direction);
    void AutoListItemDelete();
    [[nodiscard]] bool ItemExplorer(bool toWindows);
    [[nodiscard]] bool ItemWaitable(bool wait);
    [[nodiscard]] bool ItemExists(qint32 list, qint32 ownRow, const QString& type,
                                  const QString& name);

    // --- uninstall entries --------------------------------------------------------------------
    const QList<UninstallRow>& UninstallRows() const { return uninstall_; }
    qint32 UninstallSelected() const { return uninstallSelected_; }
    void SelectUninstall(qint32 row);
    [[nodiscard]] bool LoadUnstKeys();
    void UninstItemUninstall();
    void UninstItemDelete();

    // --- desktop shortcut folders -------------------------------------------------------------
    const QStringList& UserFolders() const { return userFolders_; }
    qint32 UserFolderSelected() const { return userFolderSelected_; }
    const QList<DeskShortcut>& Shortcuts() const { return shortcuts_; }
    // A click on the user folders (`row` from 1, 0 for none) fills the shortcuts.
    void lvwDesk_Click(qint32 index, qint32 row);
    // The folder of the user folders, ending in "/".
    [[nodiscard]] bool DesktopFolder(QString& folder) const;
    [[nodiscard]] bool LoadDesktopIcons();
    [[nodiscard]] bool PopulateDeskIcons();
    void DesktopItemMove() {}
    void DeskTopItemEdit() {}
    void DeskTopItemDelete() {}

    bool Changed = false;
    bool NotWin9x = true;

private:
    // Shows a plain box with an error's description, number and the procedure's name.
    static void ErrorBox(const QString& description, qint32 number, const char* procedure);
    // Records an error under "frmMain." + procedure; with `show` shows the pending error.
    static void Recorded(const char* procedure, bool show);
    // Gives a row's entry a new type; false when the list refused the new key.
    bool ReplaceType(qint32 list, qint32 row, const QString& type);
    qint32 CurrentList() const { return tab_ == TabRunServices ? 1 : 0; }
    void Press(const QString& key);

    frmMainPort& port_;
    frmMainConfig config_;
    QString caption_;
    QString makerKey_;
    qint32 tab_ = TabRun;
    frmMainToolbar toolbar_;
    std::array<RunList, 2> RunLists;
    std::array<QList<RegEntry>, 2> StartLists;
    std::array<QList<RegEntry>, 2> OldRunLists;
    QList<UninstallRow> uninstall_;
    qint32 uninstallSelected_ = 0;
    QStringList userFolders_;
    qint32 userFolderSelected_ = 0;
    QList<DeskShortcut> shortcuts_;
};
