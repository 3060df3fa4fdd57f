/*
 * Shows a modal message box and returns once it is answered.
 */
#include "platform/ui/widgets/AboutBox.h"

#include <QIcon>
#include <QMessageBox>
#include <memory>

#include "platform/ui/widgets/AnsweredDialog.h"

namespace AboutBox {

void Show(QWidget* parent, const QString& title, const QString& text) {
    auto box = std::make_unique<HiddenOnAnswer<QMessageBox>>(QMessageBox::Information, title, text,
                                                             QMessageBox::Ok, parent);
    // Without this, text that looks like markup would be rendered as rich text.
    box->setTextFormat(Qt::PlainText);
    const QIcon icon = box->windowIcon();
    // Replaces the Information icon; actualSize gives at most 64 by 64.
    box->setIconPixmap(icon.pixmap(icon.actualSize(QSize(64, 64))));
    (void)AnsweredDialog::Exec(std::move(box));
}

}  // namespace AboutBox
