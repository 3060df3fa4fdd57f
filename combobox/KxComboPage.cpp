#include "combobox/KxComboPage.h"

#include <QFile>

namespace KxComboPage {

const QString& Script() {
    static const QString text = [] {
        QFile file(QStringLiteral(":/kxcombo/KxCombo.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

}  // namespace KxComboPage
