#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWindow>
#include <functional>

#include "client/mainwindow/views/MainFrmView.h"
#include "platform/browser/webengine/WebEnginePane.h"

// Waits, running the event loop, until `done` holds or `ms` have passed; whether it holds.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    limit.setSingleShot(true);
    limit.start(ms);
    if (!done())
        loop.exec();
    return done();
}

// Clicks with the mouse in the middle of the first element of the main window's page that
// `selector` (CSS) finds.
inline void ClickInPage(MainFrmView& view, const QString& selector) {
    QVariant box;
    bool answered = false;
    view.Pane().page()->runJavaScript(
        QStringLiteral("(function(){var r=document.querySelector(%1).getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2];})()")
            .arg(QLatin1Char('\'') + selector + QLatin1Char('\'')),
        [&](const QVariant& v) {
            box = v;
            answered = true;
        });
    ASSERT_TRUE(WaitFor([&] { return answered; }));
    const QVariantList xy = box.toList();
    ASSERT_EQ(xy.size(), 2) << selector.toStdString();
    const QPoint at = view.Pane().mapTo(&view, QPoint(xy[0].toInt(), xy[1].toInt()));
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}
