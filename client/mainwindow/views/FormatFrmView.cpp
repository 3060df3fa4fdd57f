#include "client/mainwindow/views/FormatFrmView.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

FormatFrmView::FormatFrmView(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormatFrm"));
    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    options_ = new QVBoxLayout;
    options_->setSpacing(0);
    layout->addLayout(options_);
    auto* quit = new QPushButton(QStringLiteral("<Esc = Annulla>"), this);
    quit->setObjectName(QStringLiteral("cmdQuit"));
    quit->setAutoDefault(false);
    connect(quit, &QPushButton::clicked, this, [this] { choose(0); });
    layout->addWidget(quit);
}

qint32 FormatFrmView::ShowFormat(const QString& EntryList) {
    listReady_ = false;
    chosen_ = 0;
    qDeleteAll(buttons_);
    buttons_.clear();
    if (logic_.Build(EntryList))
        return 0;
    for (qint32 i = 0; i < logic_.Entries().size(); ++i) {
        auto* button = new QPushButton(logic_.Entries().at(i).Caption, this);
        button->setObjectName(QStringLiteral("cmdFormat%1").arg(i + 1));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setChecked(i + 1 == logic_.Preselected());
        connect(button, &QPushButton::clicked, this, [this, i] { choose(i + 1); });
        options_->addWidget(button);
        buttons_.append(button);
    }
    adjustSize();
    listReady_ = true;
    (void)exec();
    listReady_ = false;
    return chosen_;
}

void FormatFrmView::ShutDown() {
    choose(0);
}

void FormatFrmView::choose(qint32 position) {
    if (position != 0 && !listReady_)
        return;
    chosen_ = position;
    // Hidden, not destroyed: the chooser is reused.
    reject();
}

void FormatFrmView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (event->key() == Qt::Key_Escape) {
        choose(0);
        return;
    }
    if (text.size() == 1 && text.at(0).isPrint()) {
        const qint32 position = logic_.KeyChoice(text.at(0));
        if (position != 0)
            choose(position);
        return;
    }
    QDialog::keyPressEvent(event);
}
