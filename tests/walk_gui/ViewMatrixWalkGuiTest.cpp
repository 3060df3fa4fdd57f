// Every view a reader reaches on the demo, every toolbar button it shows and every key it answers
// to, in Italian and in English: no press shows an error box, none sends the reader back to the
// first page unasked, and no window, box or page shows a text of the other language. Pictures
// of each view and of each window it opens in the walk's folder "-matrix-it" / "-matrix-en".
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QRegularExpression>
#include <set>

#include "PageStops.h"
#include "ReaderKeys.h"
#include "WalkLanguage.h"
#include "WindowKeys.h"
#include "client/startup/WinKeyMap.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

// Long enough that the idle return never comes during the walk: a return to the first page is
// the reader's or a fault.
constexpr int kMatrixIdleLimitMs = 30 * 60 * 1000;
// The first page's level of the navigation stack: the frame above the session's base.
constexpr qint32 kMatrixHomeLevel = 2;

// What the reader does on a view: a toolbar button pressed with the mouse, or a key.
struct MatrixPress {
    QString button;  // the toolbar button's key, or empty for a key
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Or a click: the right button on the list or the page, or a link of the copies' frame.
    enum class Click { None, Right, LoanLink } click = Click::None;
    QString Name() const {
        if (click == Click::Right)
            return QStringLiteral("right-click");
        if (click == Click::LoanLink)
            return QStringLiteral("loan-request");
        if (!button.isEmpty())
            return button;
        return QKeySequence(static_cast<int>(key) | static_cast<int>(modifiers))
            .toString(QKeySequence::PortableText);
    }
};

// Where the reader stands: the view on top of the stack and the page it shows.
struct MatrixPlace {
    qint32 level = 0;
    qint32 action = 0;
    QString arg;
    QString page;
    bool operator==(const MatrixPlace&) const = default;
    std::string Told() const {
        return QStringLiteral("level %1 action %2 %3 %4")
            .arg(QString::number(level), QString::number(action), arg, QFileInfo(page).fileName())
            .toStdString();
    }
};

MatrixPlace MatrixWhere(MainFrmView& main) {
    MatrixPlace place;
    place.level = qlcModule::StackLevel(main.Logic().Stack());
    if (const qcliStack* top = Top(main)) {
        place.action = top->Action;
        place.arg = top->ActionArg.toUpper();
    }
    place.page = main.Pane().url().toLocalFile();
    return place;
}

// A box that reports a failure: an error with its number, a definition not found, a print or
// export that did not succeed.
bool MatrixErrorText(const QString& text) {
    static const QRegularExpression numbered(QStringLiteral("\\b(Errore|Error) \\d+"));
    return numbered.match(text).hasMatch() || text.contains(QStringLiteral("non trovat")) ||
           text.contains(QStringLiteral("not found")) ||
           text.contains(QStringLiteral("non è riuscit")) ||
           text.contains(QStringLiteral("did not succeed"));
}

// The key of a registry shortcut: a character, or a virtual key with its shift word (1 Shift,
// 2 Ctrl, 4 Alt).
MatrixPress MatrixShortcut(const QJsonObject& button) {
    MatrixPress press;
    const int code = button.value(QStringLiteral("ShortcutKey")).toInt();
    if (button.value(QStringLiteral("ShortcutIsChar")).toInt() != 0) {
        press.key = static_cast<Qt::Key>(QChar(code).toUpper().unicode());
        return press;
    }
    press.key = WinKeyMap::VkToQt(code);
    const int shift = button.value(QStringLiteral("ShortcutShift")).toInt();
    if ((shift & 1) != 0)
        press.modifiers |= Qt::ShiftModifier;
    if ((shift & 2) != 0)
        press.modifiers |= Qt::ControlModifier;
    if ((shift & 4) != 0)
        press.modifiers |= Qt::AltModifier;
    return press;
}

// The shortcuts of the demo's buttons, by button key.
const QHash<QString, MatrixPress>& MatrixShortcuts() {
    static const QHash<QString, MatrixPress> keys = [] {
        QHash<QString, MatrixPress> found;
        QFile registry(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"));
        EXPECT_TRUE(registry.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(registry.readAll()).object();
        for (const QJsonValue& database : root.value(QStringLiteral("Databases")).toArray()) {
            for (const QJsonValue& value : database[QStringLiteral("Buttons")].toArray()) {
                const QJsonObject button = value.toObject();
                if (button.contains(QStringLiteral("ShortcutKey")))
                    found.insert(button.value(QStringLiteral("Key")).toString(),
                                 MatrixShortcut(button));
            }
        }
        return found;
    }();
    return keys;
}

// The walk in one language: the program, its windows' answers and what they found.
class Matrix {
public:
    Matrix(QRoveProgram& program, Language language, WalkLog& log)
        : program_(program),
          main_(*program.MainWindow()),
          frame_(program.Frame()),
          language_(language),
          log_(log) {
        // The program's own boxes, on the screen: the walk reads each and answers it there.
        InstallMessageBoxHandler();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }
    ~Matrix() { KxRtxOle::Utility::SetMessageBoxHandler({}); }

    MainFrmView& Main() { return main_; }
    MDIFrmView& Frame() { return frame_; }
    XServerInput& X() { return x_; }
    QString Folder() const {
        return QStringLiteral("pages/%1/").arg(QLatin1String(::Folder(language_)));
    }
    void SetStep(const QString& step) { step_ = step; }
    // While held, the boxes are the caller's to answer.
    void Hold(bool held) { held_ = held; }

    // The toolbar buttons the view shows, and the keys: the shortcuts of those buttons, F1 and
    // Esc everywhere, and on a list the keys that move in it, open and find. A `brief` list, of
    // a kind walked whole already, gets the buttons that open no wizard and a step and Enter.
    QList<MatrixPress> Presses(bool brief) {
        QList<MatrixPress> presses;
        QStringList shown;
        for (QAction* action : main_.MainToolbar().actions()) {
            if (action->objectName().isEmpty() || !action->isVisible() || !action->isEnabled())
                continue;
            shown.append(action->objectName());
            // QUIT asks for the exit password: pressed once on the first page, below.
            if (action->objectName() == u"QUIT" ||
                (brief && (action->objectName() == u"PRINT" || action->objectName() == u"SETOPS")))
                continue;
            presses.append({action->objectName()});
        }
        if (brief) {
            for (Qt::Key key : {Qt::Key_F1, Qt::Key_Escape, Qt::Key_Down, Qt::Key_Return})
                presses.append({{}, key});
            return presses;
        }
        for (const QString& button : shown) {
            if (MatrixShortcuts().contains(button))
                presses.append(MatrixShortcuts().value(button));
        }
        if (!MatrixShortcuts().contains(QStringLiteral("HELP")) || !shown.contains(u"HELP"))
            presses.append({{}, Qt::Key_F1});
        presses.append({{}, Qt::Key_Escape});
        presses.append({{}, Qt::Key_unknown, Qt::NoModifier, MatrixPress::Click::Right});
        if (Top(main_) != nullptr && Top(main_)->Action == ActionNo::Record &&
            Top(main_)->Record().LoanVisible)
            presses.append({{}, Qt::Key_unknown, Qt::NoModifier, MatrixPress::Click::LoanLink});
        if (RowsShown(main_)) {
            for (Qt::Key key :
                 {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp,
                  Qt::Key_Home, Qt::Key_C, Qt::Key_Backspace, Qt::Key_Return})
                presses.append({{}, key});
        }
        return presses;
    }

    // Does `press` and waits until the program is done with it and its boxes are answered.
    void Do(const MatrixPress& press) {
        if (press.click == MatrixPress::Click::Right) {
            // On the list's first row, or in the middle of the page.
            const bool list = RowsShown(main_);
            QWidget* target =
                list ? static_cast<QWidget*>(&MainWindowParts::Of(main_).BrowseList().Rows())
                     : &PagePicture(main_);
            const QPoint at = list ? RowText(main_, 1) : target->rect().center();
            ASSERT_TRUE(ClickAndWait(x_, *target, target->mapToGlobal(at), Qt::RightButton))
                << step_.toStdString() << ": the right click never reached "
                << (list ? "the list" : "the page");
        } else if (press.click == MatrixPress::Click::LoanLink) {
            ASSERT_NO_FATAL_FAILURE(
                ClickInFrame(main_, "LOAN", QStringLiteral("a[href^=\"DVQ:LOANIC=\"]")));
        } else if (!press.button.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(Press(main_, press.button.toLatin1().constData()));
        } else {
            // On the X server's keyboard, which the program gave to its window: the key must
            // come to it.
            ASSERT_TRUE(KeyboardComes(frame_))
                << step_.toStdString() << ": the keyboard is with " << KeyboardHolder();
            KeyArrival arrival(press.key);
            ASSERT_TRUE(ReaderPress(x_, press.key, press.modifiers)) << step_.toStdString();
            ASSERT_TRUE(Until([&] { return arrival.Arrived(); }, kReaderKeyboardWaitMs))
                << step_.toStdString() << ": the key reached no window of the program";
        }
        ASSERT_TRUE(Settled()) << step_.toStdString();
    }

    // The program is done: no box up, the page loaded, and so for a few turns of the events.
    bool Settled() {
        int calm = 0;
        return Until([&] {
            const bool quiet =
                QApplication::activeModalWidget() == nullptr &&
                QApplication::activePopupWidget() == nullptr && !main_.Pane().Busy() &&
                PageValue(main_, QStringLiteral("document.readyState")).toString() == u"complete";
            calm = quiet ? calm + 1 : 0;
            return calm >= 4;
        });
    }

    // The language of the frame's windows and of the page shown.
    void CheckLanguage(bool page) {
        const std::string step = step_.toStdString();
        ExpectLanguage(frame_, language_, step.c_str());
        if (page)
            ExpectPageLanguage(main_, language_, step.c_str());
    }

    void Shot(const QString& name) {
        const QByteArray step = (QLatin1String(::Folder(language_)) + u'-' + name).toUtf8();
        log_.Shot(frame_, step.constData());
    }

    QStringList errors;

private:
    void Seen(const QString& text, const QString& title) {
        if (MatrixErrorText(text))
            errors.append(step_ + QStringLiteral(": ") + text);
        EXPECT_FALSE(Foreign(text, language_)) << step_.toStdString() << ": " << text.toStdString();
        // A description among the box's other lines.
        const QString inside = ForeignInside(text, language_);
        EXPECT_TRUE(inside.isEmpty()) << step_.toStdString() << ": \"" << inside.toStdString()
                                      << "\" in " << text.toStdString();
        EXPECT_FALSE(Foreign(title, language_))
            << step_.toStdString() << ": " << title.toStdString();
    }

    // A window that has had the reader's input and still shows what it showed then waits; one
    // that never moves on fails the step and is closed, so that the walk goes on to fail.
    bool Waited(QWidget& window, const char* waitingFor) {
        if (&window != waitedOn_) {
            waitedOn_ = &window;
            waiting_.restart();
            return true;
        }
        if (waiting_.elapsed() < kReaderKeyboardWaitMs)
            return true;
        ADD_FAILURE() << step_.toStdString() << ": " << window.objectName().toStdString()
                      << " waited in vain for " << waitingFor << "; the keyboard is with "
                      << KeyboardHolder() << "; the server's keys go to window "
                      << x_.KeyboardWindow() << ", the window's is " << window.internalWinId();
        waitedOn_ = nullptr;
        actedOn_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(&window))
            dialog->reject();
        else
            window.close();
        return false;
    }

    // What a window shows that an answer changes: its words and, in the print wizard, its step
    // (the parts shown, the name typed, the entries checked, the next answer's word).
    static QString Showing(QWidget& window) {
        QString shown = window.windowTitle() + u'\n' + BoxText(window);
        if (window.objectName() != u"PrintFrm")
            return shown;
        for (const char* name :
             {"MsgLab", "lblInfo", "List1", "Text1", "Command1_0", "Command1_1"}) {
            const auto* part = window.findChild<QWidget*>(QLatin1String(name));
            if (part == nullptr || !part->isVisible())
                continue;
            shown += u'\n' + QLatin1String(name);
            if (const auto* label = qobject_cast<const QLabel*>(part))
                shown += u' ' + label->text();
            else if (const auto* line = qobject_cast<const QLineEdit*>(part))
                shown += u' ' + line->text();
            else if (const auto* button = qobject_cast<const QPushButton*>(part))
                shown += u' ' + button->text();
            else if (const auto* list = qobject_cast<const QListWidget*>(part))
                for (int i = 0; i < list->count(); ++i)
                    shown += list->item(i)->checkState() == Qt::Checked ? u'x' : u'-';
        }
        return shown;
    }

    // Answers the window on top as soon as the X server shows it, one step each turn of the
    // timer: its texts read and checked, its picture the first time a window of its name comes,
    // then the reader's key or click sent through the X server, and the window waited for to go
    // or to show its next step (the print wizard walked to its summary first).
    void Answer() {
        if (held_ || busy_)
            return;
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* shown = popup != nullptr ? popup : QApplication::activeModalWidget();
        if (shown == nullptr || !shown->isVisible() || shown->internalWinId() == 0 ||
            !x_.OnScreen(shown->internalWinId()))
            return;
        if (shown == actedOn_ && Showing(*shown) == showing_) {
            // A box that took Esc and stays is left by its last button, as the reader would.
            if (popup == nullptr && escArrival_ != nullptr && escArrival_->Arrived() &&
                ++turnsSinceEscape_ > 3) {
                busy_ = true;
                ClickLastButton(*shown);
                busy_ = false;
                return;
            }
            (void)Waited(*shown, waitingFor_);
            return;
        }
        busy_ = true;
        if (popup != nullptr) {
            // A pop-up menu: its entries read, then left with Esc, which the menu takes while it
            // is up.
            const std::string step = (step_ + QStringLiteral(" / pop-up")).toStdString();
            for (QAction* action : popup->actions())
                EXPECT_FALSE(Foreign(action->text(), language_))
                    << step << ": " << action->text().toStdString();
            if (!shotWindows_.contains(QStringLiteral("pop-up"))) {
                shotWindows_.insert(QStringLiteral("pop-up"));
                Shot(QStringLiteral("pop-up"));
            }
            SendKey(*popup, "Escape");
            busy_ = false;
            return;
        }
        const QString name = shown->objectName();
        const std::string step = (step_ + QStringLiteral(" / ") + name).toStdString();
        if (shown != checked_) {
            checked_ = shown;
            ExpectLanguage(*shown, language_, step.c_str());
            Seen(BoxText(*shown), shown->windowTitle());
            if (!shotWindows_.contains(name)) {
                shotWindows_.insert(name);
                Shot(QStringLiteral("window-") + (name.isEmpty() ? QStringLiteral("box") : name));
            }
        }
        if (name == u"PrintFrm")
            WizardStep(*shown, step);
        else
            Close(*shown);
        busy_ = false;
    }

    // Closes `box` as a reader does: the sets' window by its Annulla, which puts the list's own
    // set back; a message by Enter, its default answer, which the program gives it when nobody
    // chooses; a dialog by its Cancel, No or only button; any other window by Esc.
    void Close(QWidget& box) {
        if (box.objectName() == u"SetopsFrm") {
            for (QToolBar* toolbar : box.findChildren<QToolBar*>()) {
                for (QAction* action : toolbar->actions()) {
                    QWidget* button = toolbar->widgetForAction(action);
                    if (action->objectName() == u"UNDO" && button != nullptr) {
                        ClickIn(box, *button, "its Annulla to close it");
                        return;
                    }
                }
            }
        }
        if (qobject_cast<QMessageBox*>(&box) != nullptr) {
            SendKey(box, "Return");
            return;
        }
        if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* button : buttons->buttons()) {
                const auto role = buttons->buttonRole(button);
                if (role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::NoRole ||
                    buttons->buttons().size() == 1) {
                    ClickIn(box, *button, "its button to close it");
                    return;
                }
            }
        }
        SendKey(box, "Escape");
    }

    // The reader's input goes to `window` now: the window is waited for to go or to show
    // something else.
    void Sent(QWidget& window, const char* waitingFor) {
        actedOn_ = &window;
        showing_ = Showing(window);
        waitingFor_ = waitingFor;
        escArrival_.reset();
        turnsSinceEscape_ = 0;
        waitedOn_ = nullptr;
    }

    // The X key `key` on the X server's keyboard, to the window on top: `window`.
    void SendKey(QWidget& window, const char* key) {
        Sent(window, qstrcmp(key, "Escape") == 0 ? "Esc to close it" : "its key to answer it");
        if (qstrcmp(key, "Escape") == 0)
            escArrival_ = std::make_unique<KeyArrival>(Qt::Key_Escape);
        EXPECT_TRUE(x_.Key(key)) << step_.toStdString() << ": no key " << key;
    }

    // A click of the X server's mouse in the middle of `control`, a part of `window`.
    void ClickIn(QWidget& window, QWidget& control, const char* waitingFor) {
        Sent(window, waitingFor);
        x_.ClickAt(control.mapToGlobal(control.rect().center()));
    }

    // A click of the X server's mouse on the box's last button that can be pressed.
    void ClickLastButton(QWidget& box) {
        const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            if ((*it)->isVisible() && (*it)->isEnabled()) {
                ClickIn(box, **it, "its last button to close it");
                return;
            }
        }
    }

    // One step of the print wizard: the file name typed, a list's first entry checked, the next
    // answer pressed; on the summary its words read and the wizard closed.
    void WizardStep(QWidget& wizard, const std::string& step) {
        auto* info = wizard.findChild<QLabel*>(QStringLiteral("lblInfo"));
        auto* name = wizard.findChild<QLineEdit*>(QStringLiteral("Text1"));
        auto* list = wizard.findChild<QListWidget*>(QStringLiteral("List1"));
        const auto answer = [&](int i) {
            auto* b = wizard.findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(i));
            return b != nullptr && b->isVisible() && b->isEnabled() ? b : nullptr;
        };
        if (info != nullptr && info->isVisible()) {
            if (!shotWindows_.contains(QStringLiteral("PrintFrm-summary"))) {
                shotWindows_.insert(QStringLiteral("PrintFrm-summary"));
                Shot(QStringLiteral("window-PrintFrm-summary"));
            }
            ExpectLanguage(wizard, language_, step.c_str());
            EXPECT_FALSE(info->text().contains(u'=')) << step << ": " << info->text().toStdString();
            nameTyped_ = nullptr;
            if (QPushButton* close = answer(0))
                ClickIn(wizard, *close, "its summary's answer to close it");
            else
                (void)Waited(wizard, "the summary's answer to come");
            return;
        }
        if (list != nullptr && list->isVisible()) {
            // Every entry is read whole: none is cut short.
            for (int i = 0; i < list->count(); ++i) {
                const QRect shown = list->visualItemRect(list->item(i));
                const int needed = list->fontMetrics().horizontalAdvance(list->item(i)->text());
                EXPECT_TRUE(list->wordWrap() || shown.width() >= needed)
                    << step << ": " << list->item(i)->text().toStdString();
                EXPECT_LE(shown.right(), list->viewport()->width())
                    << step << ": " << list->item(i)->text().toStdString();
            }
            if (!shotWindows_.contains(QStringLiteral("PrintFrm-list"))) {
                shotWindows_.insert(QStringLiteral("PrintFrm-list"));
                Shot(QStringLiteral("window-PrintFrm-list"));
            }
            bool checked = false;
            for (int i = 0; i < list->count(); ++i)
                checked = checked || list->item(i)->checkState() == Qt::Checked;
            if (!checked && list->count() > 0) {
                Sent(wizard, "its first entry checked");
                x_.ClickAt(
                    list->viewport()->mapToGlobal(list->visualItemRect(list->item(0)).center()));
                return;
            }
        }
        // The step that asks for the file name is typed into as it shows, and the wizard goes
        // on once the field shows the name.
        const QString typed = QStringLiteral("matrice");
        if (name != nullptr && name->isVisible() && name == nameTyped_ && name->text() != typed) {
            (void)Waited(wizard, "the file name typed to show");
            return;
        }
        if (name != nullptr && name->isVisible() && name->text().isEmpty()) {
            nameTyped_ = name;
            Sent(wizard, "the file name typed");
            EXPECT_TRUE(x_.Type(typed)) << step;
            return;
        }
        nameTyped_ = nullptr;
        if (QPushButton* next = answer(1))
            ClickIn(wizard, *next, "its next step");
        else
            (void)Waited(wizard, "an answer to press");
    }

    QRoveProgram& program_;
    MainFrmView& main_;
    MDIFrmView& frame_;
    Language language_;
    WalkLog& log_;
    QString step_;
    QTimer timer_;
    QPointer<QWidget> checked_;
    QSet<QString> shotWindows_;
    bool busy_ = false;
    bool held_ = false;
    XServerInput x_;
    // The window the reader's last input went to, what it showed then and what the reader
    // waits for.
    QPointer<QWidget> actedOn_;
    QString showing_;
    const char* waitingFor_ = "";
    // Esc, when that was the input, and its arrival.
    std::unique_ptr<KeyArrival> escArrival_;
    int turnsSinceEscape_ = 0;
    // The window waited for since `waiting_` started.
    QPointer<QWidget> waitedOn_;
    QElapsedTimer waiting_;
    // The wizard's file name, typed.
    QPointer<QWidget> nameTyped_;
};

// The views and how the reader reaches each from the first page.
struct MatrixView {
    const char* name;
    std::function<void(Matrix&)> reach;
    bool brief = false;  // a list of a kind walked whole already: its short set of presses
};

void MatrixLink(Matrix& m, const char* href) {
    ClickOnPage(m.Main(), QStringLiteral("a[href=\"%1\"]").arg(QLatin1String(href)));
}

// An index list a search form's browse button opens, clicked: a button beside the form's first
// field, as a library's page may have it, that asks the page bridge for the list keeping the
// form for the key captured.
MatrixView MatrixFormList(const char* name, const char* browse) {
    return {name,
            [browse](Matrix& m) {
                MatrixLink(m, "DVQ:QUERY=SIMPLE");
                ASSERT_TRUE(Shows(m.Main(), m.Folder() + QStringLiteral("query.htm")));
                ASSERT_TRUE(m.Settled());
                ASSERT_TRUE(
                    PageCall(m.Main(),
                             QStringLiteral(
                                 "var f=document.getElementsByName('FV01')[0];if(!f)return false;"
                                 "var b=document.createElement('button');b.type='button';"
                                 "b.id='matrix-browse';b.textContent='...';b.onclick=function(){"
                                 "QRove.create('QRove.qClient').then(function(c){"
                                 "return c.OpenBrowse(a,'FV01','');});};"
                                 "f.parentNode.appendChild(b);return true;"),
                             QLatin1String(browse))
                        .toBool());
                ClickOnPage(m.Main(), QStringLiteral("#matrix-browse"));
                ASSERT_TRUE(Until([&] { return RowsShown(m.Main()); }))
                    << KxRtxOle::Utility::LastErrorText().toStdString();
            },
            true};
}

void MatrixRecord(Matrix& m) {
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(m.Main(), QStringLiteral("Calvino"), m.Folder()));
    ClickRow(m.Main(), RowText(m.Main(), 1));
    ASSERT_TRUE(RecordShown(m.Main())) << KxRtxOle::Utility::LastErrorText().toStdString();
}

// The record in its format `digit` (the chooser's key).
std::function<void(Matrix&)> MatrixFormat(Qt::Key digit) {
    return [digit](Matrix& m) {
        ASSERT_NO_FATAL_FAILURE(MatrixRecord(m));
        qlcRecord& record = Top(m.Main())->Record();
        const qint32 format = digit - Qt::Key_0;
        // The chooser is answered by the key as the X server shows it, not by the matrix's Esc.
        QTimer chooser;
        bool typed = false;
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            QWidget* box = ModalOnScreen(m.X());
            if (typed || box == nullptr || box->objectName() != u"FormatFrm")
                return;
            typed = true;
            EXPECT_TRUE(ReaderPress(m.X(), digit));
        });
        chooser.start(20);
        // The press may run once the program is done with what it waits for: the chooser is
        // answered whenever it comes.
        m.Hold(true);
        Press(m.Main(), "FORMAT");
        const bool chosen =
            Until([&] { return typed && record.Format == format; }, kReaderKeyboardWaitMs);
        m.Hold(false);
        chooser.stop();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(chosen) << format << " typed " << typed << " shown " << record.Format;
        // A format may show the record in a frameset beside its copies: the page is done.
        ASSERT_TRUE(m.Settled());
    };
}

const QList<MatrixView>& MatrixViews() {
    static const QList<MatrixView> views{
        {"home", [](Matrix&) {}},
        {"query-simple", [](Matrix& m) { MatrixLink(m, "DVQ:QUERY=SIMPLE"); }},
        {"query-subject", [](Matrix& m) { MatrixLink(m, "DVQ:QUERY=SUBJECT"); }},
        {"hits",
         [](Matrix& m) {
             ASSERT_NO_FATAL_FAILURE(SearchAuthor(m.Main(), QStringLiteral("Calvino"), m.Folder()));
         }},
        {"index-titles",
         [](Matrix& m) {
             MatrixLink(m, "DVQ:BROWSE=WHOLETITLES");
             ASSERT_TRUE(Until([&] { return RowsShown(m.Main()); }));
         }},
        {"index-authors",
         [](Matrix& m) {
             MatrixLink(m, "DVQ:BROWSE=AUTHORS");
             ASSERT_TRUE(Until([&] { return RowsShown(m.Main()); }));
         }},
        {"index-subjects",
         [](Matrix& m) {
             MatrixLink(m, "DVQ:BROWSE=SUBJECTS");
             ASSERT_TRUE(Until([&] { return RowsShown(m.Main()); }));
         }},
        MatrixFormList("index-title-words", "TITLES"),
        MatrixFormList("index-author-words", "AUTHORWORDS"),
        MatrixFormList("index-isbn", "ISBN"),
        MatrixFormList("index-years", "YEARS"),
        MatrixFormList("index-identifiers", "IDENTIFIERS"),
        MatrixFormList("index-series", "SERIES"),
        {"record-1", MatrixFormat(Qt::Key_1)},
        {"record-2", MatrixFormat(Qt::Key_2)},
        {"record-3", MatrixFormat(Qt::Key_3)},
        {"record-4", MatrixFormat(Qt::Key_4)},
        {"record-5", MatrixFormat(Qt::Key_5)},
        {"availability",
         [](Matrix& m) {
             ASSERT_NO_FATAL_FAILURE(MatrixRecord(m));
             qlcRecord& record = Top(m.Main())->Record();
             ASSERT_NO_FATAL_FAILURE(Press(m.Main(), "OWNED"));
             ASSERT_TRUE(Until([&] { return record.LoanVisible; }));
         }},
        {"help", [](Matrix& m) { ASSERT_NO_FATAL_FAILURE(Press(m.Main(), "HELP")); }},
    };
    return views;
}

// Presses that leave the view by the reader's own wish: back a step, home, or back to the search
// form with the key taken.
bool MatrixLeaves(const MatrixPress& press) {
    static const QStringList leaving{QStringLiteral("BACK"),     QStringLiteral("HOME"),
                                     QStringLiteral("CLOSE"),    QStringLiteral("CLOSEALL"),
                                     QStringLiteral("CLOSEWIN"), QStringLiteral("CAPTURE")};
    if (!press.button.isEmpty())
        return leaving.contains(press.button);
    for (const QString& button : leaving) {
        const MatrixPress key = MatrixShortcuts().value(button);
        if (key.key == press.key && key.modifiers == press.modifiers)
            return true;
    }
    return false;
}

// Down the stack by the toolbar: a step with BACK where the view has it enabled, else CLOSE (the
// BACK of a help or search page goes back among its own pages only); else HOME, to the first
// page.
bool MatrixStepDown(Matrix& m) {
    MainFrmView& main = m.Main();
    // The view below has its toolbar once its page is there.
    if (!m.Settled())
        return false;
    QToolButton* button = nullptr;
    const bool found = Until([&] {
        for (const char* key : {"BACK", "CLOSE", "HOME", "CLOSEALL"}) {
            button = ToolButton(main, key);
            if (button != nullptr && button->isVisible() && button->isEnabled())
                return true;
        }
        return false;
    });
    if (!found)
        return false;
    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    if (!ClickAndWait(m.X(), *button, button->mapToGlobal(button->rect().center())))
        return false;
    return Until([&] { return qlcModule::StackLevel(main.Logic().Stack()) < level; }) &&
           m.Settled();
}

// Back to the first page by the toolbar, step by step.
void MatrixHome(Matrix& m) {
    MainFrmView& main = m.Main();
    for (int i = 0; i < 12 && qlcModule::StackLevel(main.Logic().Stack()) > kMatrixHomeLevel; ++i)
        ASSERT_TRUE(MatrixStepDown(m)) << MatrixWhere(main).Told();
    ASSERT_TRUE(Shows(main, m.Folder() + QStringLiteral("home.htm")));
    ASSERT_TRUE(m.Settled());
}

// Reaches `view` from the first page, checks its language and takes its picture; its place.
void MatrixReach(Matrix& m, const MatrixView& view, MatrixPlace& place) {
    ASSERT_NO_FATAL_FAILURE(MatrixHome(m));
    m.SetStep(QStringLiteral("%1 reached").arg(QLatin1String(view.name)));
    ASSERT_NO_FATAL_FAILURE(view.reach(m));
    ASSERT_TRUE(m.Settled());
    place = MatrixWhere(m.Main());
}

// A reader without a mouse on the view's page: Tab after Tab from the page's first stop (where
// a Tab from outside brings the focus) visits every link and field of the page in the
// document's order and then goes on to the toolbar; Shift+Tab comes back to the page's last stop.
// On the first page Enter follows the help link reached by Shift+Tab.
void MatrixTabWalk(Matrix& m, XServerInput& x, const char* name) {
    MainFrmView& main = m.Main();
    m.SetStep(QStringLiteral("%1: Tab").arg(QLatin1String(name)));
    SCOPED_TRACE(std::string(name) + ": Tab");
    ASSERT_TRUE(m.Settled());
    // The program keeps the keyboard in its window: nobody else gives it.
    ASSERT_TRUE(KeyboardComes(m.Frame())) << "the keyboard is with " << KeyboardHolder();
    // A record in a format without links may have none.
    const QStringList stops = PageStops(main);
    ASSERT_TRUE(!stops.isEmpty() || qstrncmp(name, "record", 6) == 0)
        << "no link or field on the page";
    // Into the page from outside, as a Tab from the stop before it brings the focus: out of the
    // page first, Tab after Tab past its last stop, then on round the window to the page again.
    // The engine goes back to the stop the page had (a link clicked by an earlier press) until
    // a Tab past the page's last stop lets that go: then the page is entered again at its start.
    QStringList visited;
    QString focus = FocusAt(main);
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < stops.size() + 20 && InPage(focus); ++i)
            focus = PressAndWait(main, x, "Tab", false, focus);
        ASSERT_FALSE(InPage(focus)) << "Tab never left the page";
        for (int i = 0; i < 20 && !InPage(focus); ++i)
            focus = PressAndWait(main, x, "Tab", false, focus);
        ASSERT_TRUE(InPage(focus)) << "Tab never came back to the page: " << focus.toStdString();
        // The engine gives the page's first stop the focus just after the pane takes it.
        if (!stops.isEmpty())
            (void)Until([&] { return FocusAt(main) != u"page "; }, 3000);
        focus = FocusAt(main);
        if (focus == u"page " || stops.isEmpty() || focus == QStringLiteral("page ") + stops[0])
            break;
        ASSERT_EQ(round, 0) << "the page kept its stop " << focus.toStdString();
    }
    WalkPageByTab(main, x, visited, focus);
    EXPECT_EQ(visited.join(u'\n').toStdString(), stops.join(u'\n').toStdString());
    // The tips pane, which has no stop, may stand between.
    const auto onToolbar = [&] {
        const QWidget* w = QApplication::focusWidget();
        return w != nullptr && main.MainToolbar().isAncestorOf(w);
    };
    for (int i = 0; i < 2 && !onToolbar(); ++i)
        focus = PressAndWait(main, x, "Tab", false, focus);
    EXPECT_TRUE(onToolbar()) << "after the page's last stop Tab reached " << focus.toStdString();
    if (stops.isEmpty())
        return;
    for (int i = 0; i < 3 && !InPage(focus); ++i)
        focus = PressAndWait(main, x, "Tab", true, focus);
    EXPECT_EQ(focus.toStdString(), "page " + stops.last().toStdString());
    m.Shot(QStringLiteral("%1-tab").arg(QLatin1String(name)));
    if (qstrcmp(name, "home") != 0)
        return;
    const auto help = [&] { return focus.endsWith(QLatin1String(" A DVQ:HELP=HELP")); };
    for (qsizetype i = 0; i < stops.size() && InPage(focus) && !help(); ++i)
        focus = PressAndWait(main, x, "Tab", true, focus);
    ASSERT_TRUE(help()) << "Shift+Tab reached " << focus.toStdString();
    (void)PressAndWait(main, x, "Return", false, focus, 0);
    EXPECT_TRUE(Shows(main, m.Folder() + QStringLiteral("help.htm")))
        << "Enter on the help link: " << MatrixWhere(main).Told();
    ASSERT_TRUE(m.Settled());
}

void MatrixWalk(Matrix& m) {
    MainFrmView& main = m.Main();
    XServerInput& x = m.X();
    // The views each press opens on top, in a picture the first time.
    std::set<QString> opened;
    for (const MatrixView& view : MatrixViews()) {
        MatrixPlace place;
        ASSERT_NO_FATAL_FAILURE(MatrixReach(m, view, place));
        // A list is drawn by the program, not by a page.
        const bool page = !RowsShown(main);
        m.CheckLanguage(page);
        m.Shot(QLatin1String(view.name));
        const QList<MatrixPress> presses = m.Presses(view.brief);
        for (const MatrixPress& press : presses) {
            const QString step =
                QStringLiteral("%1: %2").arg(QLatin1String(view.name), press.Name());
            SCOPED_TRACE(step.toStdString());
            m.SetStep(step);
            if (MatrixWhere(main) != place) {
                ASSERT_NO_FATAL_FAILURE(MatrixReach(m, view, place));
            }
            m.SetStep(step);
            ASSERT_NO_FATAL_FAILURE(m.Do(press));
            const MatrixPlace after = MatrixWhere(main);
            m.CheckLanguage(false);
            // Esc leaves a help page as the page's CLOSE button does.
            const bool helpLeft = place.action == ActionNo::Help && press.button.isEmpty() &&
                                  press.key == Qt::Key_Escape && press.modifiers == Qt::NoModifier;
            if (!MatrixLeaves(press) && !helpLeft) {
                EXPECT_FALSE(after.level <= kMatrixHomeLevel && place.level > kMatrixHomeLevel)
                    << step.toStdString() << ": back on the first page, from " << place.Told()
                    << " " << KxRtxOle::Utility::LastErrorText().toStdString();
                EXPECT_GE(after.level, place.level) << step.toStdString() << ": " << after.Told();
            }
            // A view opened on top is left with BACK, the view below it shown again as it was.
            if (after.level > place.level) {
                m.CheckLanguage(!RowsShown(main));
                if (opened.insert(press.Name()).second)
                    m.Shot(QStringLiteral("%1-%2").arg(QLatin1String(view.name), press.Name()));
                while (qlcModule::StackLevel(main.Logic().Stack()) > place.level)
                    ASSERT_TRUE(MatrixStepDown(m)) << MatrixWhere(main).Told();
                ASSERT_TRUE(m.Settled());
            }
        }
        if (page) {
            if (MatrixWhere(main) != place) {
                ASSERT_NO_FATAL_FAILURE(MatrixReach(m, view, place));
            }
            ASSERT_NO_FATAL_FAILURE(MatrixTabWalk(m, x, view.name));
        }
    }
    EXPECT_TRUE(m.errors.isEmpty()) << m.errors.join(QLatin1Char('\n')).toStdString();
}

// The history window, by the button the walk's registry adds to the record's toolbar; and QUIT
// with its exit prompt, answered with Cancel.
void MatrixHistoryAndQuit(Matrix& m) {
    ASSERT_NO_FATAL_FAILURE(MatrixHome(m));
    ASSERT_NO_FATAL_FAILURE(MatrixRecord(m));
    m.SetStep(QStringLiteral("record: HISTORY"));
    ASSERT_NO_FATAL_FAILURE(m.Do({QStringLiteral("HISTORY")}));
    ASSERT_TRUE(RecordShown(m.Main()));
    m.SetStep(QStringLiteral("record: QUIT"));
    ASSERT_NO_FATAL_FAILURE(m.Do({QStringLiteral("QUIT")}));
    ASSERT_TRUE(RecordShown(m.Main()));
    ASSERT_NO_FATAL_FAILURE(MatrixHome(m));
}

// Leaves with the exit password, from the search page (the first page has no QUIT).
void MatrixLeave(QRoveProgram& program, const QString& folder) {
    MainFrmView& main = *program.MainWindow();
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("query.htm")));
    BoxAnswers boxes;
    boxes.Then([](QWidget& asked) { TypePasswordAndEnter(asked, QStringLiteral("esci")); });
    ASSERT_NO_FATAL_FAILURE(Press(*program.MainWindow(), "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !program.Registry().LoggedOn(); }));
}

void MatrixRun(Language language) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run(0, kMatrixIdleLimitMs);
    ASSERT_TRUE(run.ready);
    ASSERT_TRUE(QDir(run.dir.path()).mkpath(QStringLiteral("FILTERS")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QR_DEMO_FILTERS_DB),
                            run.dir.filePath(QStringLiteral("FILTERS/Filters.qfa"))));
    ASSERT_TRUE(RegistryEdited(run, HistoryButtonOnTheRecord));
    WalkLog log(WalkFolder() + QStringLiteral("-matrix-") + QLatin1String(Folder(language)));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
    QString folder;
    {
        Matrix m(program, language, log);
        if (!m.X().Available())
            GTEST_SKIP() << "no X server to type through";
        if (language == Language::English) {
            m.SetStep(QStringLiteral("home: English"));
            MatrixLink(m, "DVQ:LANG=EN");
            ASSERT_TRUE(Shows(m.Main(), QStringLiteral("pages/en/home.htm")));
        }
        ASSERT_NO_FATAL_FAILURE(MatrixWalk(m));
        ASSERT_NO_FATAL_FAILURE(MatrixHistoryAndQuit(m));
        folder = m.Folder();
    }
    ASSERT_NO_FATAL_FAILURE(MatrixLeave(program, folder));
    log.Print({});
}

}  // namespace

// The check knows the texts the program once left in one language: a history line and a box's
// description of the other language are found, the session's own are not.
TEST(ViewMatrixWalkGuiTest, TheOtherLanguagesHistoryLinesAndDescriptionsAreFound) {
    struct Shown {
        const char* text;
        Language language;
        bool foreign;
    };
    const Shown lines[] = {
        {"Apre notizia: Il barone rampante", Language::English, true},
        {"Richiesta aiuto da ''", Language::English, true},
        {"Ricerca con più parametri", Language::English, true},
        {"Opens record: Il barone rampante", Language::English, false},
        {"Apre notizia: Il barone rampante", Language::Italian, false},
        {"Apri il db selezionato", Language::English, true},
    };
    for (const Shown& line : lines)
        EXPECT_EQ(Foreign(QString::fromUtf8(line.text), line.language), line.foreign) << line.text;
    const Shown boxes[] = {
        {"Errore 91: No view is open.\r\nS=MainFrm.ViewShow", Language::Italian, true},
        {"Errore 91: The page did not answer.\r\nS=MainFrm.X", Language::Italian, true},
        {"Error 91: Nessuna definizione di nome HELP\r\nS=MainFrm.X", Language::English, true},
        {"Errore 91: Non è aperta nessuna vista.\r\nS=MainFrm.ViewShow", Language::Italian, false},
        {"Error 91: No view is open.\r\nS=MainFrm.ViewShow", Language::English, false},
    };
    for (const Shown& box : boxes)
        EXPECT_EQ(!ForeignInside(QString::fromUtf8(box.text), box.language).isEmpty(), box.foreign)
            << box.text;
}

TEST(ViewMatrixWalkGuiTest, EveryButtonAndKeyOfEveryViewInItalian) {
    MatrixRun(Language::Italian);
}

TEST(ViewMatrixWalkGuiTest, EveryButtonAndKeyOfEveryViewInEnglish) {
    MatrixRun(Language::English);
}
