/*
 * Asks for a user name, a password and, if wanted, a database, and returns them as one
 * comma-separated string. Prepare sets the mode and empties the fields and the list, so
 * SetDatabases has to follow it; ShowModal then blocks and returns answer_. Only confirm fills
 * that string, so an empty result means no answer: even two empty boxes confirmed give ",". In
 * screen-lock mode a timer ends an idle form through the same reject as Escape.
 */
#include "client/startup/views/LoginFormView.h"
#include "platform/ui/BreakableText.h"
#include "platform/ui/widgets/AnsweredDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const int kMaxLength = 255;  // of each text box
const char* const kPrompt = "Specificare il nome utente e la password:";

}  // namespace

LoginFormView::LoginFormView(QWidget* parent) : HiddenOnAnswer<QDialog>(parent) {
    setObjectName(QStringLiteral("LoginForm"));
    setModal(true);
    prompt_ = new QLabel(QLatin1String(kPrompt), this);
    prompt_->setWordWrap(true);
    prompt_->setTextFormat(Qt::PlainText);
    usrTxt_ = new QLineEdit(this);
    usrTxt_->setObjectName(QStringLiteral("UsrTxt"));
    usrTxt_->setMaxLength(kMaxLength);
    pwdTxt_ = new QLineEdit(this);
    pwdTxt_->setObjectName(QStringLiteral("PwdTxt"));
    pwdTxt_->setMaxLength(kMaxLength);
    pwdTxt_->setEchoMode(QLineEdit::Password);
    dbLst_ = new QComboBox(this);
    dbLst_->setObjectName(QStringLiteral("DbLst"));
    dbLabel_ = new QLabel(QStringLiteral("&Database:"), this);
    dbLabel_->setBuddy(dbLst_);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Utente:"), usrTxt_);
    fields->addRow(QStringLiteral("&Password:"), pwdTxt_);
    fields->addRow(dbLabel_, dbLst_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("Command1"));
    // The box's addButton makes a QPushButton, so the cast back from the stored base pointer
    // holds.
    static_cast<QPushButton*>(ok_)->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("&Annulla"), QDialogButtonBox::RejectRole);
    connect(ok_, &QAbstractButton::clicked, this, &LoginFormView::confirm);
    connect(cancel, &QAbstractButton::clicked, this, &LoginFormView::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // The window follows the layout's size hint, so it shrinks or grows as Prepare hides or shows
    // the database row, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The form's own timer: in screen-lock mode a form nobody uses closes with no answer.
    timer1_ = new QTimer(this);
    timer1_->setSingleShot(true);
    timer1_->setInterval(kLockShowMs);
    connect(timer1_, &QTimer::timeout, this, &LoginFormView::reject);
    // Restarts the wait only if it is running; outside lock mode typing must not start it.
    // textEdited is raised by the user's edits, not by text the program sets.
    const auto typed = [this] {
        if (timer1_->isActive())
            timer1_->start();
    };
    connect(usrTxt_, &QLineEdit::textEdited, this, typed);
    connect(pwdTxt_, &QLineEdit::textEdited, this, typed);
    dbLabel_->hide();
    dbLst_->hide();
}

QAbstractButton& LoginFormView::Command1() const {
    return *ok_;
}

bool LoginFormView::Prepare(qint32 flags, const QString& text) {
    // Ends a form still on screen before the flags change below, because setWindowFlag hides a
    // visible window.
    Close();
    lockMode_ = (flags & kScreenLock) != 0;
    databaseList_ = (flags & kDatabaseList) != 0;
    setWindowTitle(text.isEmpty() ? QStringLiteral("Sorbela Rove") : text);
    prompt_->setText(QLatin1String(kPrompt));
    // Over the black window of the screen lock, which is itself above everything.
    setWindowFlag(Qt::WindowStaysOnTopHint, lockMode_);
    setWindowFlag(Qt::WindowCloseButtonHint, !lockMode_);
    dbLabel_->setVisible(databaseList_);
    dbLst_->setVisible(databaseList_);
    dbLst_->clear();
    ClearEntries();
    return false;
}

// With listIndex -1 nothing is selected, and confirm then appends an empty database name.
void LoginFormView::SetDatabases(const QStringList& names, qint32 listIndex) {
    dbLst_->clear();
    dbLst_->addItems(names);
    dbLst_->setCurrentIndex(listIndex);
}

QString LoginFormView::ShowModal() {
    // Cleared before the form runs, so that a Close from outside cannot return the answer of an
    // earlier show.
    answer_.clear();
    if (lockMode_)
        timer1_->start();
    usrTxt_->setFocus();
    (void)AnsweredDialog::Exec(*this);
    timer1_->stop();
    // The form object outlives the show, so the password is wiped here; the user name stays until
    // ClearEntries.
    pwdTxt_->clear();
    return answer_;
}

// The refusal takes the place of the prompt until the next Prepare puts the standard text back.
void LoginFormView::ShowRefusal(const QString& text) {
    prompt_->setText(BreakableText::ForLabel(text));
}

void LoginFormView::ClearEntries() {
    usrTxt_->clear();
    pwdTxt_->clear();
}

// On a hidden form this only stops the timer and wipes the password, so Prepare can call it each
// time.
void LoginFormView::Close() {
    timer1_->stop();
    if (isVisible())
        done(QDialog::Rejected);
    pwdTxt_->clear();
}

// Taken from the hints and not from the current size, so it can be asked before the form has been
// shown.
QSize LoginFormView::FormSize() const {
    return sizeHint().expandedTo(minimumSizeHint());
}

// Counts from the primary screen's corner: with that screen at (1920, 0), Move(100, 50) puts the
// form at (2020, 50). With no screen the origin is (0, 0).
void LoginFormView::Move(qint32 left, qint32 top) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen != nullptr ? screen->geometry().topLeft() : QPoint();
    move(origin + QPoint(left, top));
}

void LoginFormView::reject() {
    timer1_->stop();
    answer_.clear();
    QDialog::reject();
}

// User "user1", password "abc" and database "Db2" give "user1,abc,Db2"; without the database list
// the answer is "user1,abc".
void LoginFormView::confirm() {
    timer1_->stop();
    answer_ = usrTxt_->text() + u',' + pwdTxt_->text();
    if (databaseList_)
        answer_ += u',' + dbLst_->currentText();
    QDialog::accept();
}
