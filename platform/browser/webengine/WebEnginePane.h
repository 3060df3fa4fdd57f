#pragma once

#include <QWebEngineView>

#include "platform/browser/BrowserPane.h"

// An HTML pane on Qt WebEngine. "dvq:" navigations are cancelled and handed to the pane's link
// handler with the link's text as the page wrote it; every other navigation passes the pane's
// navigation check first. Needs DvqScheme::Register before the QApplication and
// DvqScheme::Install after.
class WebEnginePane final : public QWebEngineView, public BrowserPane {
    Q_OBJECT

public:
    explicit WebEnginePane(QWidget* parent = nullptr);

    void Navigate(const QUrl& url) override;
    QUrl Url() const override;
    QString Title() const override;
    void Stop() override;
    bool Busy() const override { return loading_; }
    void SetSilent(bool silent) override { silent_ = silent; }
    bool Silent() const override { return silent_; }
    // Levels 0 to 4 are the page's zoom factor at 8, 9, 10, 12 and 14 points against 10.
    [[nodiscard]] bool ZoomRange(qint32& Current, qint32& Low, qint32& High) const override;
    [[nodiscard]] bool SetZoomLevel(qint32 Level) override;
    void CopySelection() override;
    void RunJavaScript(const QString& script, std::function<void(const QVariant&)> done) override;

signals:
    // The same as the load-finished handler, for views and tests that wait on a signal.
    void PageLoaded(const QUrl& url, bool ok);

private:
    class Page;
    bool loading_ = false;
    bool inRequest_ = false;
    bool silent_ = true;
};
