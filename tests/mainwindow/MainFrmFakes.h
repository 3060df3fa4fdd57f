#pragma once

#include <QList>
#include <QUrl>

#include "client/mainwindow/MainFrm.h"
#include "platform/browser/BrowserPane.h"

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

    QList<QUrl> navigated;
    int stops = 0;
    bool silent = false;
};

class FakeWindow final : public MainFrmPort {
public:
    void SetWindowCaption(const QString& text) override { caption = text; }
    void SetShellPanelVisible(bool on) override { shellPanel = on; }
    void SetIdleTimerEnabled(bool on) override { idleTimer = on; }
    BrowserPane& HtmlWeb() override { return pane; }
    bool HookInstall() override {
        ++installs;
        return false;
    }
    void HookRemove() override { ++removes; }
    void TakeFocus() override { focused = true; }
    void Beep() override { ++beeps; }

    FakePane pane;
    QString caption;
    bool shellPanel = false;
    bool idleTimer = false;
    bool focused = false;
    int installs = 0;
    int removes = 0;
    int beeps = 0;
};
