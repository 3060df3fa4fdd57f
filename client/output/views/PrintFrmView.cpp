/*
 * Builds the wizard's window once and lets the logic fill it step by step through the setters.
 * Button clicks and text changes go back to `logic_`, which each handler checks for null because
 * it is set after construction and cleared by Unload. `checking_` keeps the list's own updates
 * from being taken for the reader's, and `default_` decides both where FocusStep puts the focus
 * and what Esc does. Exec runs the dialog modally until Hide or Unload ends it. A step shows and
 * fills its controls first and calls SetDefaultButton after that, since the focus depends on them.
 */
#include "client/output/views/PrintFrmView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <memory>

#include "client/output/PrintFrm.h"
#include "client/output/qlcPrintParms.h"
#include "platform/browser/webengine/PrinterChoice.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WaitScope.h"
#include "platform/ui/BreakableText.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/ConfinedFileDialog.h"
#include "platform/ui/widgets/TwipsGeometry.h"

using TwipsGeometry::ToPixels;

namespace {

// Font sizes the font dialog offers.
constexpr int kFontLargest = 24;
constexpr int kFontSmallest = 8;

}  // namespace

PrintFrmView::PrintFrmView(QWidget* parent, QPrinter* printer)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      printer_(printer) {
    setObjectName(QStringLiteral("PrintFrm"));
    setWindowTitle(tr("Stampa"));
    setModal(true);
    setFixedSize(ToPixels(0, 0, 5775, 3330).size());
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image1"));
    image_->setGeometry(ToPixels(60, 90, 480, 960));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("MsgLab"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setGeometry(ToPixels(660, 90, 4995, 960));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("List1"));
    // As wide as the side buttons leave, and long names wrapped, never cut: a format is known
    // by its whole name.
    list_->setGeometry(ToPixels(660, 1110, 3945, 960));
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->hide();
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("Text1"));
    text_->setGeometry(ToPixels(1260, 1110, 3345, 285));
    text_->hide();
    // The buttons stand one under the other: their tops are at 1110 and 1440, a distance equal to
    // their height, so they touch without overlapping.
    for (int i = 0; i < 2; ++i) {
        side_[i] = new QPushButton(this);
        side_[i]->setObjectName(QStringLiteral("Command2_%1").arg(i));
        side_[i]->setGeometry(ToPixels(4650, 1110 + 330 * i, 1035, 330));
        side_[i]->setAutoDefault(false);
        side_[i]->hide();
        connect(side_[i], &QPushButton::clicked, this, [this, i] {
            if (logic_ != nullptr)
                logic_->Command2_Click(i);
        });
    }
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("lblInfo"));
    info_->setFrameShape(QFrame::Box);
    info_->setWordWrap(true);
    info_->setTextFormat(Qt::PlainText);
    info_->setGeometry(ToPixels(90, 1920, 5595, 795));
    info_->hide();
    back_ = new QPushButton(this);
    back_->setObjectName(QStringLiteral("BackCmd"));
    back_->setGeometry(ToPixels(83, 2850, 1815, 375));
    // Enter gives the step's default answer wherever the focus is; no button takes it over on
    // focus (Space presses the button in focus).
    back_->setAutoDefault(false);
    connect(back_, &QPushButton::clicked, this, [this] {
        if (logic_ != nullptr)
            logic_->BackCmd_Click();
    });
    // The left edges are 1973 and 3863. With a width of 1815 this leaves a gap of 75 between the
    // answers, the same as between Back (83 + 1815 = 1898) and the first answer.
    for (int i = 0; i < 2; ++i) {
        answer_[i] = new QPushButton(this);
        answer_[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        answer_[i]->setGeometry(ToPixels(1973 + 1890 * i, 2850, 1815, 375));
        answer_[i]->setAutoDefault(false);
        connect(answer_[i], &QPushButton::clicked, this, [this, i] {
            if (logic_ != nullptr)
                logic_->Command1_Click(i);
        });
    }
    connect(list_, &QListWidget::itemChanged, this, &PrintFrmView::ItemChanged);
    // textChanged also fires when SetText changes the text, so the logic gets Text1_Change for its
    // own writes as well as for typing.
    connect(text_, &QLineEdit::textChanged, this, [this] {
        if (logic_ != nullptr)
            logic_->Text1_Change();
    });
    // A click anywhere on an entry checks it, and so does choosing it with the arrows: a reader
    // with only a keyboard picks a format or a device and goes on with Enter.
    connect(list_, &QListWidget::itemClicked, this,
            [](QListWidgetItem* item) { item->setCheckState(Qt::Checked); });
    // FocusStep's setCurrentRow selects a row too and so arrives here; the row is checked already
    // and nothing changes.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = list_->selectedItems();
        if (!chosen.isEmpty())
            chosen.first()->setCheckState(Qt::Checked);
    });
}

// The picture is 32 x 64 for any resource. A number outside the nine known ones gives a
// transparent picture, so the label shows nothing.
QPixmap PrintFrmView::StepPicture(qint32 resource, qint32 number) {
    QPixmap picture(32, 64);
    picture.fill(Qt::transparent);
    if (resource < 32750 || resource > 32758)
        return picture;
    const int step = resource - 32750;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each step has its own hue, 40 degrees from the last: resource 32753 is step 3 and gets hue
    // 120, and the last, step 8, gets 320. The number drawn on top is independent of the resource.
    painter.setBrush(QColor::fromHsv(step * 40 % 360, 120, 200));
    painter.setPen(Qt::darkGray);
    painter.drawRoundedRect(QRectF(1, 1, 30, 62), 4, 4);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 64), Qt::AlignCenter, QString::number(number));
    return picture;
}

void PrintFrmView::SetPicture(qint32 resource, qint32 number) {
    image_->setPixmap(StepPicture(resource, number));
}

void PrintFrmView::SetMessage(const QString& text) {
    QString shown = text;
    // A CR LF pair becomes a single LF before the text is prepared for the label, so that each
    // line end counts once.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message_->setText(BreakableText::ForLabel(shown));
}

void PrintFrmView::ListClear() {
    checking_ = true;
    list_->clear();
    checking_ = false;
}

void PrintFrmView::ListAdd(const QString& text, qint32 data) {
    // The item joins the list in its constructor, so the calls that follow emit itemChanged; the
    // flag makes ItemChanged ignore them until the entry is complete.
    checking_ = true;
    auto* item = new QListWidgetItem(text, list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, data);
    checking_ = false;
}

qint32 PrintFrmView::ListCount() const {
    return list_->count();
}

// An index outside the list counts as unchecked.
bool PrintFrmView::ListChecked(qint32 index) const {
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr && item->checkState() == Qt::Checked;
}

// Checking runs through ItemChanged and so unchecks the other entries. Unchecking touches only
// this entry and can leave the list with none checked.
void PrintFrmView::ListSetChecked(qint32 index, bool checked) {
    if (QListWidgetItem* item = list_->item(index))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Gives the number stored by ListAdd. An index outside the list gives 0, which the caller can't
// tell from an entry whose number is 0.
qint32 PrintFrmView::ListData(qint32 index) const {
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
}

void PrintFrmView::ItemChanged(QListWidgetItem* item) {
    // One entry at most is checked: checking one unchecks the others.
    if (checking_ || item->checkState() != Qt::Checked)
        return;
    // Each uncheck below enters this slot again; the flag turns it back at once. With entry 0
    // checked and entry 2 newly checked, the loop clears 0 and leaves 2.
    checking_ = true;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i) != item)
            list_->item(i)->setCheckState(Qt::Unchecked);
    checking_ = false;
}

// The entries must be in the list before it is shown: its height is fitted only here, and ListAdd
// doesn't fit it again.
void PrintFrmView::SetListShown(bool shown) {
    list_->setVisible(shown);
    list_->setEnabled(shown);
    if (shown)
        FitList();
}

void PrintFrmView::FitList() {
    // Every entry in sight: the list is as tall as its rows, down to just above the buttons, so
    // that no format is cut and the reader sees how many there are.
    const QRect place = ToPixels(660, 1110, 3945, 960);
    // The room reaches from the list's top to 90 units above Back: 2850 - 1110 - 90, or 1650
    // units, against the 960 the list has at least.
    const int room = back_->geometry().top() - place.top() - ToPixels(0, 0, 0, 90).height();
    int rows = 2 * list_->frameWidth();
    for (int i = 0; i < list_->count(); ++i)
        rows += list_->sizeHintForRow(i);
    // The inner maximum keeps the upper bound from falling below the lower one, which qBound
    // requires. With a least height of 64 pixels and room for 110, rows of 30 give 64, rows of 80
    // give 80 and rows of 200 give 110, where the list scrolls.
    list_->setGeometry(place.left(), place.top(), place.width(),
                       qBound(place.height(), rows, std::max(place.height(), room)));
}

void PrintFrmView::SetText(const QString& text) {
    text_->setText(text);
}

QString PrintFrmView::Text() const {
    return text_->text();
}

void PrintFrmView::SetTextShown(bool shown) {
    text_->setVisible(shown);
    text_->setEnabled(shown);
    // The whole text is selected, so that typing replaces a proposed name at once.
    if (shown) {
        text_->setFocus();
        text_->selectAll();
    }
}

// An empty tag hides and disables the button. A click reports only the button's index, not its
// tag, so the logic has to know what the button stands for on the current step.
void PrintFrmView::SetSideButton(qint32 index, const QString& tag) {
    if (index < 0 || index > 1)
        return;
    QPushButton* button = side_[index];
    button->setProperty("tag", tag);
    if (tag == u"OPEN")
        button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    else if (tag == u"PRINTER")
        button->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    else if (tag == u"FONT")
        button->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    button->setVisible(!tag.isEmpty());
    button->setEnabled(!tag.isEmpty());
}

void PrintFrmView::SetBackCaption(const QString& caption) {
    back_->setText(caption);
}

// The second answer (index 1) stays visible and enabled whatever `shown` says; only the first can
// be taken away.
void PrintFrmView::SetAnswer(qint32 index, const QString& caption, bool shown) {
    if (index < 0 || index > 1)
        return;
    answer_[index]->setText(caption);
    answer_[index]->setVisible(shown || index == 1);
    answer_[index]->setEnabled(shown || index == 1);
}

// Call this after the step's text box or list is shown and its entry checked, because FocusStep
// reads both.
void PrintFrmView::SetDefaultButton(DefaultButton button) {
    default_ = button;
    answer_[0]->setDefault(button == DefaultButton::Answer0);
    answer_[1]->setDefault(button == DefaultButton::Answer1);
    back_->setDefault(button == DefaultButton::Back);
    FocusStep();
}

void PrintFrmView::FocusStep() {
    // Each step puts the focus where the reader answers it: the file name, the list, or else the
    // default button. Left to the toolkit, the focus of a control the step hides falls on the
    // next button in the tab order, Back or Close, and Enter would press that one.
    if (text_->isVisibleTo(this)) {
        text_->setFocus();
        return;
    }
    // isVisibleTo tells whether the control would be seen once the window is, so the choice is
    // also right before Exec has shown the dialog, when isVisible would still be false.
    if (list_->isVisibleTo(this)) {
        for (int i = 0; i < list_->count(); ++i) {
            if (list_->item(i)->checkState() == Qt::Checked) {
                // Makes the checked entry the current one, so that the arrow keys start from it.
                list_->setCurrentRow(i);
                break;
            }
        }
        list_->setFocus();
        return;
    }
    QPushButton* chosen = default_ == DefaultButton::Answer0   ? answer_[0]
                          : default_ == DefaultButton::Answer1 ? answer_[1]
                                                               : back_;
    chosen->setFocus();
}

void PrintFrmView::SetInfo(const QString& text, bool shown) {
    info_->setText(BreakableText::ForLabel(text));
    info_->setVisible(shown);
}

void PrintFrmView::Beep() {
    QApplication::beep();
}

void PrintFrmView::Exec() {
    // Tells Hide that a modal run is there to be ended.
    running_ = true;
    (void)AnsweredDialog::Exec(*this);
    running_ = false;
}

// During Exec the dialog must be ended with done, which also ends the modal run; Exec drops the
// result, so Rejected carries no meaning. Outside Exec, hide alone is enough.
void PrintFrmView::Hide() {
    if (running_)
        done(QDialog::Rejected);
    hide();
}

void PrintFrmView::Unload() {
    // Cleared before hiding, so that no signal sent on the way out reaches the logic. The object
    // itself remains and belongs to whoever created it.
    logic_ = nullptr;
    Hide();
}

void PrintFrmView::reject() {
    // Esc is Back, except on the limit step, where it presses the close button.
    if (logic_ == nullptr) {
        // With no logic attached nobody could answer the step, so Esc simply closes the dialog.
        QDialog::reject();
        return;
    }
    // The step is recognised by its default button alone: SetDefaultButton(Back) is what makes Esc
    // press the second answer here.
    if (default_ == DefaultButton::Back)
        logic_->Command1_Click(1);
    else
        logic_->BackCmd_Click();
}

// A request to close from the window system is refused, so the wizard can't vanish in mid-step
// without the logic knowing. It goes away through Hide or Unload.
void PrintFrmView::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void PrintFrmView::keyPressEvent(QKeyEvent* event) {
    // F1 as on the views: the wizard has no help page of its own, and the reader is told so
    // and stays on the step.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        (void)KxRtxOle::Utility::MessageBox(
            QCoreApplication::translate("MainFrm", "Per questa pagina non c'è un aiuto."),
            kStyleExclamation);
        return;
    }
    // QDialog turns Esc into reject and Enter into a click on the default button; keys not handled
    // above must get there.
    QDialog::keyPressEvent(event);
}

// Any language but "EN", in either case, gives the Italian texts. When the reader cancels, `file`
// keeps its value and the result is false.
bool PrintFrmView::SaveDialog(QString& file, const QStringList& folders, const QString& language) {
    const bool english = language.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0;
    const KxRtxOle::WaitScope waiting;
    const std::optional<QString> chosen = ConfinedFileDialog::Choose(
        this, english ? QStringLiteral("Save") : QStringLiteral("Salva"),
        ConfinedFileDialog::Purpose::Save, folders, language,
        english ? QStringLiteral("All files (*)") : QStringLiteral("Tutti i file (*)"));
    if (!chosen)
        return false;
    file = *chosen;
    return true;
}

bool PrintFrmView::PrinterDialog() {
    // Stands in when no printer was given; what is chosen on it is lost on return.
    QPrinter own;
    QPrinter& printer = printer_ != nullptr ? *printer_ : own;
    // The given printer outlives this window, so the number of copies from an earlier print would
    // otherwise come up again.
    printer.setCopyCount(1);
    return PrinterChoice::Ask(
        printer, this, QAbstractPrintDialog::PrintSelection | QAbstractPrintDialog::PrintPageRange);
}

bool PrintFrmView::FontDialog(ExportFont& font) {
    QFont current(font.Name);
    // A size outside the range is moved to its nearest end: the 0 of a new ExportFont becomes 8,
    // and 30 becomes 24.
    current.setPointSizeF(qBound<double>(kFontSmallest, font.Size, kFontLargest));
    current.setBold(font.Bold);
    current.setItalic(font.Italic);
    current.setUnderline(font.Underline);
    current.setStrikeOut(font.Strikethrough);
    // Filled while the dialog still exists: Exec takes ownership of it, so it can't be asked for
    // its font afterwards.
    QFont chosen;
    if (AnsweredDialog::Exec(std::make_unique<HiddenOnAnswer<QFontDialog>>(current, this),
                             [&chosen](QFontDialog& answered) {
                                 chosen = answered.selectedFont();
                             }) != QDialog::Accepted)
        return false;
    font.Name = chosen.family();
    // Bounded again because the dialog may return another size; a font measured in pixels reports
    // -1 points and becomes 8.
    font.Size =
        static_cast<float>(qBound<double>(kFontSmallest, chosen.pointSizeF(), kFontLargest));
    font.Bold = chosen.bold();
    font.Italic = chosen.italic();
    font.Underline = chosen.underline();
    font.Strikethrough = chosen.strikeOut();
    return true;
}
