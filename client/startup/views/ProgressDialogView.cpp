#include "client/startup/views/ProgressDialogView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/startup/views/AviPlayer.h"
#include "platform/ui/BreakableText.h"
#include "platform/ui/widgets/ActiveWindowBack.h"

ProgressDialogView::ProgressDialogView(QWidget* parent)
    : QDialog(parent),
      animation_(new AviPlayer(this)),
      message_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      button_(new QPushButton(this)) {
    bar_->hide();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout;
    row->addWidget(animation_);
    row->addWidget(message_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(bar_);
    layout->addWidget(button_, 0, Qt::AlignCenter);
    connect(button_, &QPushButton::clicked, this, &ProgressDialogView::reject);
    // The reader who stops the operation clicks into the dialog, which the operation then closes.
    new ActiveWindowBackOnHide(*this);
}

void ProgressDialogView::Prepare(const QString& title, const QString& message,
                                 const QString& button, const QString& aviFile) {
    setWindowTitle(title);
    message_->setText(BreakableText::ForLabel(message));
    button_->setText(button);
    QString error;
    animation_->setVisible(!aviFile.isEmpty() && !animation_->Open(aviFile, error));
}

void ProgressDialogView::SetRange(qint32 low, qint32 high) {
    bar_->setRange(low, high);
    bar_->setVisible(high > low);
}

void ProgressDialogView::SetValue(qint32 value) {
    bar_->setValue(value);
}

void ProgressDialogView::Start() {
    cancelled_ = false;
    show();
    animation_->Play();
}

void ProgressDialogView::reject() {
    // The button and the close box only mark the operation as stopped; the operation closes
    // the dialog when it has stopped.
    cancelled_ = true;
}
