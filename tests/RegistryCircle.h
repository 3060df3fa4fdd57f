#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Turns the demo registry's two author lists into lists that open each other (action 29, each
// naming the other), the circle a registry must be refused for.
inline void LinkAuthorListsInACircle(QJsonObject& root) {
    QJsonArray databases = root.value(QStringLiteral("Databases")).toArray();
    QJsonObject demo = databases[0].toObject();
    QJsonArray browses = demo.value(QStringLiteral("Browses")).toArray();
    for (auto&& entry : browses) {
        QJsonObject browse = entry.toObject();
        const QString name = browse.value(QStringLiteral("Name")).toString();
        if (name != u"AUTHORS" && name != u"AUTHORWORDS")
            continue;
        browse.insert(QStringLiteral("Action"), 29);
        browse.insert(QStringLiteral("ActionArg"), name == u"AUTHORS"
                                                       ? QStringLiteral("AUTHORWORDS")
                                                       : QStringLiteral("AUTHORS"));
        entry = browse;
    }
    demo.insert(QStringLiteral("Browses"), browses);
    databases[0] = demo;
    root.insert(QStringLiteral("Databases"), databases);
}
