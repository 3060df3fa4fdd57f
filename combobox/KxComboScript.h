#pragma once

#include <QColor>
#include <QString>

#include "platform/browser/ScriptObject.h"

// What the combo-box controls of a page ask of the program ("KxComboBox.KxCombo"): the pictures
// of their buttons, painted here and handed over as PNG data addresses.
//   PaintButton(Index, State, Height) -> "data:image/png;base64,..."
class KxComboScript final : public ScriptObject {
public:
    // `face` is the button-face colour of the program's palette.
    explicit KxComboScript(QColor face) : face_(face) {}

    QString ClassName() const override { return QStringLiteral("KxCombo"); }
    bool Invoke(ScriptCall& call) override;

private:
    QColor face_;
};
