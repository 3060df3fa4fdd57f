#include "combobox/KxComboPage.h"

#include <QFile>

#include "combobox/ComboPainter.h"

namespace KxComboPage {

const QString& Script() {
    static const QString text = [] {
        QFile file(QStringLiteral(":/kxcombo/KxCombo.js"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // The buttons the control lays out are as wide as the pictures drawn for them.
        return QString::fromUtf8(file.readAll())
            .replace(QLatin1String("@BUTTON_WIDTH@"), QString::number(ComboPainter::kButtonWidth));
    }();
    return text;
}

}  // namespace KxComboPage
