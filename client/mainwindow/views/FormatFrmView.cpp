#include "client/mainwindow/views/FormatFrmView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "client/mainwindow/FormatFrm.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/ui/widgets/AnsweredDialog.h"

namespace {

// The chooser's width; a caption wider than this widens it.
constexpr int kMinimumWidth = 240;
// A step of the arrows past either end of the column: Home and End.
constexpr int kFormatColumnEnd = 1 << 16;

}  // namespace

FormatFrmView::FormatFrmView(FormatFrm& form, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowCloseButtonHint),
      form_(form) {
    setObjectName(QStringLiteral("FormatFrm"));
    setWindowTitle(QStringLiteral(" "));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    options_ = new QVBoxLayout;
    options_->setSpacing(0);
    layout->addLayout(options_);
    quit_ = new QPushButton(this);
    quit_->setObjectName(QStringLiteral("cmdQuit"));
    quit_->setAutoDefault(false);
    quit_->installEventFilter(this);
    connect(quit_, &QPushButton::clicked, this, [this] { form_.cmdQuit_Click(); });
    layout->addWidget(quit_);
    form_.Hide = [this] { done(QDialog::Rejected); };
}

bool FormatFrmView::ShowModal() {
    // The window stays for the session: its button says the reader's language of now. A blank
    // caption would leave the title bar with the program's name after an empty dash.
    setWindowTitle(QCoreApplication::translate("FormatFrm", "Formato"));
    quit_->setText(QCoreApplication::translate("FormatFrm", "<Esc = Annulla>"));
    // The options of the previous list go; option 1 is the first of the new one.
    qDeleteAll(buttons_);
    buttons_.clear();
    const QList<FormatFrm::Entry>& entries = form_.Entries();
    int width = kMinimumWidth;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto* button = new QPushButton(entries.at(i).Caption, this);
        const auto index = static_cast<qint32>(i + 1);
        button->setObjectName(QStringLiteral("cmdFormat_%1").arg(index));
        // A list to read down: each format's number and name from the left edge.
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 14px;"));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setAutoDefault(false);
        button->setChecked(index == form_.Selected);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this,
                [this, index] { form_.cmdFormat_Click(index); });
        options_->addWidget(button);
        buttons_.append(button);
        width = std::max(width, button->sizeHint().width());
    }
    width = std::max(width, quit_->sizeHint().width());
    setFixedWidth(width);
    // The client area holds the options and the cancel button exactly; the height of the
    // previous list is let go first.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    layout()->activate();
    setFixedHeight(sizeHint().height());
    if (parentWidget() != nullptr) {
        const QRect owner = parentWidget()->window()->geometry();
        move(owner.center() - rect().center());
    }
    if (!buttons_.isEmpty())
        buttons_.at(form_.Selected > 0 ? form_.Selected - 1 : 0)->setFocus();
    (void)AnsweredDialog::Exec(*this);
    return false;
}

void FormatFrmView::reject() {
    // Esc, and any other way out of the dialog, cancels.
    form_.cmdQuit_Click();
}

void FormatFrmView::closeEvent(QCloseEvent* event) {
    if (form_.Form_QueryUnload(0))
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool FormatFrmView::previewKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            form_.cmdQuit_Click();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        case Qt::Key_Up:
        case Qt::Key_Left:
            return moveFocus(-1);
        case Qt::Key_Down:
        case Qt::Key_Right:
            return moveFocus(1);
        case Qt::Key_Home:
            return moveFocus(-kFormatColumnEnd);
        case Qt::Key_End:
            return moveFocus(kFormatColumnEnd);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter chooses the option in focus (the pre-selected one when the chooser opens).
            for (QPushButton* button : buttons_) {
                if (button->hasFocus()) {
                    button->click();
                    return true;
                }
            }
            if (quit_->hasFocus())
                form_.cmdQuit_Click();
            return true;
        case Qt::Key_F1:
            // As on the views: the chooser has no help page of its own, and the reader is told so.
            (void)KxRtxOle::Utility::MessageBox(
                QCoreApplication::translate("MainFrm", "Per questa pagina non c'è un aiuto."),
                kStyleExclamation);
            return true;
        default:
            break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    return form_.Form_KeyPress(text.at(0).unicode());
}

bool FormatFrmView::moveFocus(int step) {
    // The arrows walk the options and the cancel button below them without choosing: the
    // options' own arrows (buttons of one group) would choose the next one and close.
    QList<QPushButton*> column = buttons_;
    column.append(quit_);
    qsizetype at = 0;
    while (at < column.size() && !column.at(at)->hasFocus())
        ++at;
    at = at < column.size() ? std::clamp<qsizetype>(at + step, 0, column.size() - 1) : 0;
    column.at(at)->setFocus(Qt::TabFocusReason);
    return true;
}

void FormatFrmView::keyPressEvent(QKeyEvent* event) {
    if (previewKey(event))
        return;
    QDialog::keyPressEvent(event);
}

bool FormatFrmView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && previewKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}
