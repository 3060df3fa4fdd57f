#pragma once

#include <QMainWindow>
#include <QRect>
#include <functional>
#include <memory>

#include "client/startup/MDIFrm.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
struct qlcGlobals;

// The application frame on Qt Widgets: an MDI area that holds the main window, the start-up
// panel above it, and the window lock. The logic is MDIFrm's.
class MDIFrmView final : public QMainWindow, public MDIFrmPort {
    Q_OBJECT

public:
    // Makes the main window inside the frame's MDI area.
    using MainFrmFactory = std::function<MDIFrmChild*(QMdiArea& area)>;

    MDIFrmView(qlcGlobals& globals, QString commandLine, MainFrmFactory newMainFrm,
               QWidget* parent = nullptr);
    ~MDIFrmView() override;

    MDIFrm& Logic() { return *logic_; }
    QMdiArea& Area() { return *area_; }

    // The frame's load: runs the start-up. Afterwards InitFailed tells whether the frame is
    // still there.
    void Load();

    // MDIFrmPort.
    void Show() override;
    void SetCaption(const QString& caption) override;
    QString Caption() const override;
    void SetEnabled(bool enabled) override;
    void SetIcon(const QString& file) override;
    QString Icon() const override { return iconFile_; }
    void LoadPanelShow(const QString& text, bool withIcon) override;
    void LoadPanelHide() override;
    void SetMousePointer(qint32 pointer) override;
    void SetMaximised(bool maximised) override;
    void SubClassHook(const QList<qint32>& messages) override;
    void SubClassUnHook() override;
    MDIFrmChild* NewMainFrm() override;
    void Unload() override;
    qint32 WindowCount() const override;
    void UnloadWindow(qint32 position) override;

    bool Locked() const { return locked_; }
    // The geometry the window lock keeps the frame at.
    QRect LockedGeometry() const { return lockedGeometry_; }

signals:
    // The frame has closed; the program ends.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the window lock drops the system command `command` (MDIFrm::WindowMessage).
    bool LockDrops(qint32 message, qint64 command) const;
    void RestoreLockedGeometry();
    // The window that keys reaching the locked frame go to.
    QMdiSubWindow* KeyTarget() const;
    // Whether the keyboard is the frame's, or no window's.
    bool KeyboardHere() const;

    qlcGlobals& globals_;
    std::unique_ptr<MDIFrm> logic_;
    MainFrmFactory newMainFrm_;
    QMdiArea* area_;
    QWidget* picLoad_;  // the start-up panel
    QLabel* picLoadIcon_;
    QLabel* picLoadText_;
    QString iconFile_;
    bool unloadingByProgram_ = false;
    bool unloaded_ = false;
    bool locked_ = false;
    bool restoring_ = false;
    QRect lockedGeometry_;
    bool activated_ = false;
};
