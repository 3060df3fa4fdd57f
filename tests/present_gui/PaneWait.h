#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/browser/webengine/WebEnginePane.h"

// Waiting on a browser pane without QTest::qWaitFor, which slows WebEngine down.
namespace PaneWait {

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
inline bool For(const std::function<bool()>& done, int ms = 20000) {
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

// The value of `script` in the pane's page.
inline QVariant Evaluate(WebEnginePane& pane, const QString& script) {
    const auto box = std::make_shared<std::optional<QVariant>>();
    pane.RunScript(script, [box](const QVariant& v) { *box = v; });
    EXPECT_TRUE(For([&] { return box->has_value(); }));
    return box->value_or(QVariant());
}

}  // namespace PaneWait
