#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

#include "client/mainwindow/MainFrm.h"
#include "platform/browser/BrowserPane.h"
#include "platform/session/Registry.h"
#include "session/SessionFixture.h"

// The main window's pane and window for tests: they record what the logic asked of them.
class FakePane final : public BrowserPane {
public:
    // A page shown without navigating to it.
    void Show(const QUrl& url) { navigated.append(url); }
    void Navigate(const QUrl& url) override { navigated.append(url); }
    QUrl Url() const override { return navigated.isEmpty() ? QUrl() : navigated.back(); }
    QString Title() const override { return {}; }
    void Stop() override { ++stops; }
    bool Busy() const override { return false; }
    void SetSilent(bool on) override { silent = on; }
    bool Silent() const override { return silent; }
    bool ZoomRange(qint32& current, qint32& low, qint32& high) const override {
        return noDocument || BrowserPane::ZoomRange(current, low, high);
    }
    void CopySelection() override { ++copies; }

    QList<QUrl> navigated;
    int copies = 0;
    bool noDocument = false;
    int stops = 0;
    bool silent = false;
};

class FakeWindow final : public MainFrmPort {
public:
    void SetWindowCaption(const QString& text) override { caption = text; }
    void SetShellPanelVisible(bool on) override { shellPanel = on; }
    void SetIdleTimerEnabled(bool on) override { idleTimer = on; }
    void SetActionTimerEnabled(bool on) override { actionTimer = on; }
    void SecondaryWindowsShutDown() override { ++secondaryShutDowns; }
    void ScreenLockShow(SaveScreenFrm&) override { ++screenLocks; }
    BrowserPane& HtmlWeb() override { return pane; }
    bool HookInstall() override {
        ++installs;
        return false;
    }
    void HookRemove() override { ++removes; }
    void TakeFocus() override { focused = true; }
    void Beep() override { ++beeps; }
    // Records "toolbar:key:0|1"; answers what `answers` holds for "toolbar:key", else 1.
    qint32 EnableButtonLow(Toolbar toolbar, const QString& key, bool enabled) override {
        const QString at = QStringLiteral("%1:%2").arg(static_cast<int>(toolbar)).arg(key);
        buttons.append(at + (enabled ? QStringLiteral(":1") : QStringLiteral(":0")));
        return answers.value(at, 1);
    }

    QString PopupMenuShow() override {
        ++popups;
        return popupChoice;
    }

    FakePane pane;
    QString popupChoice;
    int popups = 0;
    QString caption;
    bool shellPanel = false;
    bool idleTimer = false;
    bool actionTimer = false;
    int secondaryShutDowns = 0;
    int screenLocks = 0;
    bool focused = false;
    int installs = 0;
    int removes = 0;
    int beeps = 0;
    QStringList buttons;
    QHash<QString, qint32> answers;
};

// Logs `registry` on to the session fixture written into `dir`, its profile's first action the
// menu HOME; `edit` may change the registry's root and the profile before they are written.
inline bool LogonWithHome(
    const QTemporaryDir& dir, KxRegSvr::Registry& registry,
    const std::function<void(QJsonObject& root, QJsonObject& profile)>& edit = {}) {
    QJsonObject root = SessionFixture::minimal();
    QJsonObject profile = root[QStringLiteral("Profiles")].toArray()[0].toObject();
    profile[QStringLiteral("FirstAction")] = 1;
    profile[QStringLiteral("FirstActionArg")] = QStringLiteral("HOME");
    if (edit)
        edit(root, profile);
    root[QStringLiteral("Profiles")] = QJsonArray{profile};
    const QString file = SessionFixture::write(dir, root);
    return registry.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret"));
}
