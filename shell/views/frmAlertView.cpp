/*
 * Shows a text in a modal window that closes by itself. The constructor builds a label and a
 * single-shot timer; ShowAlert fills the label, starts the timer and waits until done() is called,
 * by the timeout or by the code that holds the window.
 */
#include "shell/views/frmAlertView.h"

#include <QLabel>
#include <QTimer>

#include "platform/ui/BreakableText.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/TwipsGeometry.h"

frmAlertView::frmAlertView(QWidget* parent, int showMs)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAlert"));
    setWindowTitle(QStringLiteral("Sorbela Shell"));
    setModal(true);
    setFixedSize(TwipsGeometry::ToPixels(0, 0, 4275, 1245).size());
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    label1_->setTextFormat(Qt::PlainText);
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setGeometry(TwipsGeometry::ToPixels(0, 0, 4245, 1215));
    timer1_ = new QTimer(this);
    timer1_->setSingleShot(true);
    timer1_->setInterval(showMs);
    connect(timer1_, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });
}

void frmAlertView::ShowAlert(const QString& text) {
    label1_->setText(BreakableText::ForLabel(text));
    TwipsGeometry::FitToText(*this);
    // Started before Exec, which returns only when the dialog ends: a start placed after it would
    // come too late to close the window.
    timer1_->start();
    (void)AnsweredDialog::Exec(*this);
}
