/*
 * Puts the shut-down choices on the screen and leaves the decisions to form_, which drives the
 * window back through the ShutdownPort methods. OK clicks and timer ticks are handed to form_;
 * ShutDown prepares it, waits in the modal dialog and then reads the flags it holds. Hide ends
 * that wait.
 */
#include "shell/views/frmShutdownView.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/TwipsGeometry.h"

// form_ takes this object as its port before the labels, options and timer exist, so the port
// methods can be used only once this body has run.
frmShutdownView::frmShutdownView(QWidget* parent, int tickMs)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::MSWindowsFixedSizeDialogHint),
      form_(*this) {
    setObjectName(QStringLiteral("frmShutdown"));
    setWindowTitle(frmShutdown::Caption());
    setModal(true);
    setFixedSize(TwipsGeometry::ToPixels(0, 0, 4770, 2430).size());

    auto* picture1 = new QLabel(this);
    picture1->setObjectName(QStringLiteral("Picture1"));
    picture1->setGeometry(TwipsGeometry::ToPixels(120, 120, 480, 480));
    picture1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));

    auto* label1 = new QLabel(QStringLiteral("Scegliere una delle seguenti opzioni:"), this);
    label1->setObjectName(QStringLiteral("Label1_0"));
    label1->setGeometry(TwipsGeometry::ToPixels(870, 240, 2580, 195));

    const char* counts[3] = {"Selezione automatica fra", "00", "secondi"};
    const QRect countPlaces[3] = {
        {870, 540, 1740, 195}, {2670, 540, 240, 195}, {2970, 540, 555, 195}};
    for (int i = 0; i < 3; ++i) {
        lblShutCount_[i] = new QLabel(QString::fromLatin1(counts[i]), this);
        lblShutCount_[i]->setObjectName(QStringLiteral("lblShutCount_%1").arg(i));
        lblShutCount_[i]->setGeometry(TwipsGeometry::ToPixels(countPlaces[i]));
    }
    lblShutCount_[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const char* options[3] = {"Arresta il sistema", "Riavvia il sistema", "Annulla"};
    for (int i = 0; i < 3; ++i) {
        option1_[i] = new QRadioButton(QString::fromLatin1(options[i]), this);
        option1_[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        // Tops step by 300 twips: 840, 1140 and 1440. At 255 high, the last option ends at 1695,
        // above the OK button at 1860.
        option1_[i]->setGeometry(TwipsGeometry::ToPixels(870, 840 + 300 * i, 1725, 255));
        // The text fit counts the caption only: leave room for the round mark too.
        option1_[i]->resize(std::max(option1_[i]->width(), option1_[i]->sizeHint().width()),
                            option1_[i]->height());
    }
    // One option is checked from the start, so OK without a choice reads as 0.
    option1_[0]->setChecked(true);

    auto* command1 = new QPushButton(QStringLiteral("OK"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(TwipsGeometry::ToPixels(1800, 1860, 1155, 375));
    command1->setDefault(true);
    connect(command1, &QPushButton::clicked, this, [this] { form_.Command1_Click(); });
    // Fitted while shown, so the count-down's place is kept for it; hidden until it starts.
    TwipsGeometry::FitToText(*this);
    for (QLabel* label : lblShutCount_)
        label->setVisible(false);

    timer1_ = new QTimer(this);
    // Only the interval is set here; the repeating timer runs from TimerStart until TimerStop.
    timer1_->setInterval(tickMs);
    connect(timer1_, &QTimer::timeout, this, [this] { form_.Timer1_Timer(); });
}

qint32 frmShutdownView::ShutDown(qint32 shutCount) {
    form_.Prepare(shutCount);
    (void)AnsweredDialog::Exec(*this);
    return form_.ExitFlags;
}

void frmShutdownView::CountShow() {
    for (QLabel* label : lblShutCount_)
        label->setVisible(true);
}

void frmShutdownView::CountSet(const QString& text) {
    lblShutCount_[1]->setText(text);
    // Draws the new number at once instead of waiting for the event loop to deliver a paint.
    lblShutCount_[1]->repaint();
}

void frmShutdownView::TimerStart() {
    timer1_->start();
}

void frmShutdownView::TimerStop() {
    timer1_->stop();
}

qint32 frmShutdownView::OptionSelected() const {
    for (int i = 0; i < 3; ++i) {
        if (option1_[i]->isChecked())
            return i;
    }
    // With nothing checked the answer is that of "Annulla", so no shut-down or restart is picked
    // by default.
    return 2;
}

void frmShutdownView::Hide() {
    // The result code carries no meaning: ShutDown drops it and answers form_'s ExitFlags.
    done(QDialog::Accepted);
}

void frmShutdownView::closeEvent(QCloseEvent* event) {
    // An ignored close event keeps the dialog open, as the empty reject() does for Esc.
    event->ignore();
}

void frmShutdownView::showEvent(QShowEvent* event) {
    HiddenOnAnswer<QDialog>::showEvent(event);
    emit Shown();
}
