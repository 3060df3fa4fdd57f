/*
 * Shows a message box for a MsgFrm, which holds the content, works out the layout and takes the
 * answer. Show builds the view from the form's fields, runs it modally and copies the typed text
 * back into the form. A click goes through Press to form_.Click and the timer goes through Tick to
 * form_.Tick; both paths stop the timer before they end the dialog. reject and closeEvent are
 * overridden so that Escape or a window manager's close cannot end the box outside these paths.
 */
#include "client/startup/views/MsgFrmView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include "platform/rtx/Err.h"
#include "platform/ui/BreakableText.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/QueuedInput.h"
#include "platform/ui/widgets/ScreenPlace.h"
#include "platform/ui/widgets/TwipsGeometry.h"

namespace {

constexpr int kTwips = MsgFrm::kTwipsPerPixel;
// Sizes are converted partly by dividing by kTwips and partly by ToPixels; with two different
// scales the window and its children would not fit together.
static_assert(kTwips == TwipsGeometry::kTwipsPerPixel);

using TwipsGeometry::ToPixels;

// Values other than 1 and 2 mean left. The same result aligns the label and measures its text, so
// the two agree.
Qt::Alignment AlignmentOf(qint32 alignment) {
    switch (alignment) {
        case 1:
            return Qt::AlignRight | Qt::AlignTop;
        case 2:
            return Qt::AlignHCenter | Qt::AlignTop;
        default:
            return Qt::AlignLeft | Qt::AlignTop;
    }
}

// Any value outside the three cases gets the information icon; the constructor asks only when Icon
// is not 0.
QStyle::StandardPixmap IconOf(qint32 icon) {
    switch (icon) {
        case 16:
            return QStyle::SP_MessageBoxCritical;
        case 32:
            return QStyle::SP_MessageBoxQuestion;
        case 48:
            return QStyle::SP_MessageBoxWarning;
        default:
            return QStyle::SP_MessageBoxInformation;
    }
}

// A variant that holds neither kind gives a null pixmap, which leaves the label blank.
QPixmap PictureOf(const QVariant& picture) {
    if (picture.canConvert<QPixmap>())
        return picture.value<QPixmap>();
    if (picture.canConvert<QImage>())
        return QPixmap::fromImage(picture.value<QImage>());
    return {};
}

// The arrow while the box is up, whatever the program showed before (an hourglass, typically).
class ArrowCursor final {
public:
    // Qt stacks override cursors, so each set needs exactly one restore. Tying the pair to an
    // object's lifetime keeps that balance on every way out, and a copy would restore twice.
    ArrowCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursor() { QGuiApplication::restoreOverrideCursor(); }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;
};

}  // namespace

// Reads the form's fields once to build and place the widgets; a caption or prompt changed
// afterwards does not reach the box.
MsgFrmView::MsgFrmView(MsgFrm& form, int tickMs, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      form_(form) {
    setWindowTitle(form_.Caption);
    setModal(true);

    picture_ = new QLabel(this);
    picture_->setVisible(form_.PictureVisible);
    // A standard icon takes precedence: Picture is used only when Icon is 0 and the picture is
    // visible.
    if (form_.Icon != 0) {
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        picture_->setPixmap(style()->standardIcon(IconOf(form_.Icon), nullptr, this).pixmap(side));
        picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else if (form_.PictureVisible) {
        picture_->setPixmap(PictureOf(form_.Picture));
    }

    label_ = new QLabel(this);
    // Messages may carry catalogue data and peer answers: never read them as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(AlignmentOf(form_.Alignment));
    // An empty name or a size of 0 keeps the label's own family or size, while bold, italic and
    // underline are set either way.
    if (form_.Font) {
        const MessageDialog::FontSpec& spec = *form_.Font;
        QFont font = label_->font();
        if (!spec.Name.isEmpty())
            font.setFamily(spec.Name);
        if (spec.Size > 0)
            font.setPointSizeF(spec.Size);
        font.setBold(spec.Bold);
        font.setItalic(spec.Italic);
        font.setUnderline(spec.Underline);
        label_->setFont(font);
    }
    label_->setText(BreakableText::ForLabel(form_.Prompt));

    text_ = new QLineEdit(this);
    text_->setVisible(form_.TextVisible);
    text_->setEnabled(form_.TextVisible);
    if (form_.Password) {
        text_->setEchoMode(QLineEdit::Password);
        // Character 42 is the asterisk, which replaces the style's own password mark.
        text_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    text_->setText(form_.Text);

    // buttons_ keeps the order of form_.Buttons, so one index serves Press, the layout,
    // DefaultButton and CancelButton.
    for (qsizetype i = 0; i < form_.Buttons.size(); ++i) {
        auto* button = new QPushButton(form_.Buttons[i].Caption, this);
        button->setDefault(i == form_.DefaultButton);
        connect(button, &QPushButton::clicked, this, [this, i] { Press(i); });
        buttons_.append(button);
    }

    // Text is measured in pixels but arranged in twips. At 15 twips a pixel, a label 3000 twips
    // wide is measured at 200 pixels, and a text 40 pixels high goes to Arrange as 600. The
    // measure uses the label's font, so the font must be set before this point.
    const int labelWidth = form_.LabelWidth() / kTwips;
    const QRect needed = label_->fontMetrics().boundingRect(
        QRect(0, 0, labelWidth, 0), int(Qt::TextWordWrap | AlignmentOf(form_.Alignment)),
        form_.Prompt);
    const MsgFrm::Layout layout = form_.Arrange(needed.height() * kTwips);
    setFixedSize(layout.Inner.width() / kTwips, layout.Inner.height() / kTwips);
    picture_->setGeometry(ToPixels(layout.Picture));
    label_->setGeometry(ToPixels(layout.Label));
    text_->setGeometry(ToPixels(layout.Text));
    for (qsizetype i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(ToPixels(layout.Buttons[i]));
    TwipsGeometry::FitToText(*this);

    ScreenPlace::Centre(*this);

    timer_.setInterval(tickMs);
    connect(&timer_, &QTimer::timeout, this, &MsgFrmView::Tick);
    // Started before the box is shown, but the ticks arrive only once an event loop runs.
    if (form_.TimerActive)
        timer_.start();
}

// Returns true if the box could not be shown and false once it has been. Widgets need a
// QApplication, so with a plain QCoreApplication, or none, an error carrying the prompt is raised
// instead.
bool MsgFrmView::Show(MsgFrm& form, int tickMs) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        Err::Raise(5, QStringLiteral("MsgBox.ShowMe"),
                   QCoreApplication::translate(
                       "MsgFrmView", "Manca il sistema di finestre per mostrare il messaggio: ") +
                       form.Prompt);
        return true;
    }
    const ArrowCursor arrow;
    MsgFrmView view(form, tickMs);
    (void)AnsweredDialog::Exec(view);
    // Copied back however the box ended, a timeout included.
    form.Text = view.text_->text();
    return false;
}

void MsgFrmView::Press(qsizetype index) {
    // The form takes the answer before done() ends the modal loop, so it is there when Show
    // returns.
    form_.Click(index);
    timer_.stop();
    done(QDialog::Accepted);
}

void MsgFrmView::Tick() {
    // The box's last second: what the reader did before it and the program has not read yet (a
    // busy program reads its input late) is read first, and an answer there wins.
    if (form_.TimerActive && form_.SecondsLeft <= 1) {
        // Reading the input can run Press inside this call. The state is therefore checked again,
        // or a box already answered would be ticked and then rejected.
        QueuedInput::ReadNow();
        if (!form_.TimerActive || !isVisible())
            return;
    }
    // True from the form means that its time is up.
    if (form_.Tick()) {
        timer_.stop();
        done(QDialog::Rejected);
    }
}

// QDialog::reject is not called. click() leads to Press, so Escape leaves the same answer as the
// button; with CancelButton at -1 it does nothing.
void MsgFrmView::reject() {
    // Escape presses the Cancel button where the set has one; the box has no other way to close.
    if (form_.CancelButton >= 0 && form_.CancelButton < buttons_.size())
        buttons_[form_.CancelButton]->click();
}

void MsgFrmView::closeEvent(QCloseEvent* event) {
    // No close box: the window manager's close (Alt+F4) must not end the box without an answer.
    if (isVisible())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Focus is chosen here because a child counts as visible only once its window is shown; in the
// constructor the text box would fail that test.
void MsgFrmView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (text_->isEnabled() && text_->isVisible())
        text_->setFocus();
    else if (form_.DefaultButton < buttons_.size())
        buttons_[form_.DefaultButton]->setFocus();
}
