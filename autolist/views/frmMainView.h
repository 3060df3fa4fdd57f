#pragma once

#include <QHash>
#include <QWidget>
#include <array>
#include <memory>

#include "autolist/frmMain.h"

class QAction;
class QListWidget;
class QTabWidget;
class QToolBar;
class QTreeWidget;

// The autorun list editor's window: the toolbar and the tabs "Run", "RunServices", "Desktop" and
// "Uninstall". It shows the state of its frmMain after every event and forwards the events.
class frmMainView final : public QWidget, public frmMainPort {
    Q_OBJECT
public:
    explicit frmMainView(frmMainConfig config, QWidget* parent = nullptr);
    ~frmMainView() override;

    // Runs the start; false when it failed (the program then ends).
    [[nodiscard]] bool Start();
    frmMain& Logic() { return *logic_; }
    // The toolbar's action of a button key.
    QAction* Button(const QString& key) const { return buttons_.value(key); }

    bool ShowItemDialog(frmProcName& dialog) override;
    void ShowInfoBox(const ProductInfo& product, const QString& infoFile) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbar();
    void BuildTabs();
    void Refresh();
    void ShowRunList(qint32 list);
    void ShowDesktop();
    void ShowUninstall();
    // The icon of a shortcut: its own, that of the program it starts, or the program's.
    QIcon GetIcon(const DeskShortcut& shortcut) const;

    std::unique_ptr<frmMain> logic_;
    QToolBar* toolbar_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::array<QTreeWidget*, 2> lwRun_{};
    std::array<QListWidget*, 2> lvwDesk_{};
    QTreeWidget* lvwUninst_ = nullptr;
    QHash<QString, QAction*> buttons_;
    bool refreshing_ = false;
};
