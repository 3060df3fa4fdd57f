#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types `text` into `widget` key by key, as a keyboard does: a character without a key of its own
// on a Latin keyboard (Cyrillic, Han …) comes as the key event of an input method, its text.
inline void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}
