/*
 * Puts the widgets around an AutoRunFrm: clicks and timer ticks go into form_, which drives the
 * window back through the AutoRunPort overrides. Start gives the form and the list the same lines,
 * starts the form and, if it is running, stays in the modal loop until the window is hidden. The
 * flag asking_ is shared by tick and press and keeps both out while a click on the second button
 * is handled.
 */
#include "shell/views/AutoRunFrmView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/TwipsGeometry.h"

AutoRunFrmView::AutoRunFrmView(QWidget* parent, int tickMs)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::MSWindowsFixedSizeDialogHint),
      form_(*this) {
    setObjectName(QStringLiteral("AutoRunFrm"));
    setWindowTitle(AutoRunFrm::Caption());
    setModal(true);
    setFixedSize(TwipsGeometry::ToPixels(0, 0, 5130, 2730).size());

    auto* label1 = new QLabel(AutoRunFrm::Prompt(), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setAlignment(Qt::AlignCenter);
    label1->setWordWrap(true);
    label1->setGeometry(TwipsGeometry::ToPixels(0, 0, 5085, 450));

    labCounter_ = new QLabel(this);
    labCounter_->setObjectName(QStringLiteral("labCounter"));
    labCounter_->setAlignment(Qt::AlignCenter);
    labCounter_->setGeometry(TwipsGeometry::ToPixels(2040, 540, 975, 255));

    // Disabled, as the reader cannot change it; the check marks show what the run reached.
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setEnabled(false);
    list1_->setGeometry(TwipsGeometry::ToPixels(60, 900, 4995, 960));

    const int lefts[2] = {60, 2580};
    for (int i = 0; i < 2; ++i) {
        command1_[i] = new QPushButton(
            i == 0 ? AutoRunFrm::AskCaption(false) : AutoRunFrm::InterruptCaption(), this);
        command1_[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        command1_[i]->setGeometry(TwipsGeometry::ToPixels(lefts[i], 2190, 2475, 405));
        // With auto-default on, Enter would press whichever button has the focus; without it Enter
        // goes to the default one, the first.
        command1_[i]->setAutoDefault(false);
        connect(command1_[i], &QPushButton::clicked, this, [this, i] { press(i); });
    }
    command1_[0]->setDefault(true);
    TwipsGeometry::FitToText(*this);

    // The count-down runs from the window's creation.
    timer1_ = new QTimer(this);
    timer1_->setInterval(tickMs);
    connect(timer1_, &QTimer::timeout, this, &AutoRunFrmView::tick);
    timer1_->start();
}

void AutoRunFrmView::Start(const QStringList& lines) {
    for (const QString& line : lines) {
        // Each text becomes one form line and one list row, in the same order; LineSelect relies
        // on this when it takes a line's index as its row.
        form_.AddLine(line);
        auto* item = new QListWidgetItem(line, list1_);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    form_.Start();
    // A form that is not running after its Start has nothing to wait for, so the modal loop is
    // skipped.
    if (form_.Running) {
        (void)AnsweredDialog::Exec(*this);
    }
}

void AutoRunFrmView::CounterShow(const QString& text) {
    labCounter_->setVisible(true);
    labCounter_->setText(text);
    labCounter_->repaint();
}

void AutoRunFrmView::CounterHide() {
    labCounter_->setVisible(false);
}

void AutoRunFrmView::TimerStop() {
    timer1_->stop();
}

void AutoRunFrmView::LineSelect(qsizetype line, bool ticked) {
    QListWidgetItem* item = list1_->item(int(line));
    // The list gives null for a row it does not have, and such a line is ignored.
    if (item == nullptr)
        return;
    list1_->setCurrentItem(item);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void AutoRunFrmView::AskCaptionSet(const QString& caption) {
    command1_[0]->setText(caption);
}

void AutoRunFrmView::EventsPump() {
    // Delivers waiting clicks and ticks, so tick and press can run inside the form's call to this
    // method.
    QCoreApplication::processEvents();
}

void AutoRunFrmView::Hide() {
    hide();
    done(QDialog::Accepted);
}

void AutoRunFrmView::reject() {
    // Esc takes the button's own path, the asking_ check included, and does not close the dialog
    // by itself.
    command1_[1]->click();
}

void AutoRunFrmView::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void AutoRunFrmView::showEvent(QShowEvent* event) {
    HiddenOnAnswer<QDialog>::showEvent(event);
    emit Shown();
}

void AutoRunFrmView::tick() {
    // No tick while the interruption question is up: the count-down goes on after the answer.
    if (asking_)
        return;
    form_.Timer1_Timer();
}

void AutoRunFrmView::press(qint32 index) {
    if (asking_)
        return;
    // Only the second button raises the guard; while a click on the first is handled, ticks and an
    // interruption still get in.
    asking_ = index == 1;
    form_.Command1_Click(index);
    asking_ = false;
}
