// A library whose registry links two lists to each other by key (each list seeks the key in the
// other and opens it there): the administrator who starts a terminal reads, in the login dialog,
// that the registry is refused and which lists open one another without end, and the dialog asks
// again; the reader never reaches a list that would open lists until the program fell over.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "KeyboardWalk.h"
#include "RegistryCircle.h"
#include "WalkHarness.h"
#include "XServerInput.h"

namespace {

// Far more than the walk takes on a loaded machine (a few seconds).
constexpr qint64 kMostWalkMs = 120000;

// The login dialog on the screen with the keyboard in its password box; null otherwise.
QDialog* LoginWithKeyboard() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->windowHandle() == nullptr ||
        !dialog->windowHandle()->isExposed())
        return nullptr;
    const QList<QLineEdit*> boxes = dialog->findChildren<QLineEdit*>();
    return boxes.size() == 3 && boxes[1]->isVisible() && QApplication::focusWidget() == boxes[1]
               ? dialog
               : nullptr;
}

TEST(RegistryRefusalWalkGuiTest, ListsThatOpenEachOtherWithoutEndAreNamedInTheLoginDialog) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    // The authors' list seeks its key among the words of the authors, and back.
    ASSERT_TRUE(RegistryEdited(run, LinkAuthorListsInACircle));
    WalkLog log(WalkFolder() + QStringLiteral("-registry-refusal"));
    QRoveProgram program(run.CommandLine());
    // The box the program shows once the dialog is cancelled is read and answered.
    std::optional<ShownBoxes> shown(std::in_place);

    // The reader's password, then, once the dialog comes back with the refusal, its picture and
    // Esc: the start ends there.
    int dialogs = 0;
    bool done = false;
    QString refusal;
    QTimer poll;
    poll.setInterval(50);
    // A step that never comes ends the start with a failure that names where the walk stood,
    // rather than holding the run until its time-out.
    QElapsedTimer walking;
    walking.start();
    bool givenUp = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!givenUp && walking.hasExpired(kMostWalkMs)) {
            givenUp = true;
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ADD_FAILURE() << "the walk stood still for " << kMostWalkMs / 1000 << " s: " << dialogs
                          << " login dialog(s) answered, refusal read: " << done
                          << ", the dialog up: " << (modal != nullptr) << ", the keyboard in "
                          << (QApplication::focusWidget() != nullptr
                                  ? QApplication::focusWidget()->metaObject()->className()
                                  : "nothing");
            done = true;
            if (modal != nullptr)
                modal->reject();
            return;
        }
        if (done)
            return;
        QDialog* dialog = LoginWithKeyboard();
        if (dialog == nullptr)
            return;
        auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("Label2"));
        const QString shown = prompt != nullptr ? prompt->text().remove(QChar(0x200B)) : QString();
        if (dialogs == 0) {
            ++dialogs;
            if (!x.Type(QStringLiteral("lettore")) || !x.Key("Return")) {
                ADD_FAILURE() << "the X server's keyboard has no key for the password";
                done = true;
                dialog->reject();
            }
            return;
        }
        if (shown.isEmpty() || shown == refusal)
            return;
        ++dialogs;
        refusal = shown;
        done = true;
        log.Shot(*dialog, "refusal-in-the-login-dialog");
        if (!x.Key("Escape"))
            dialog->reject();
    });
    poll.start();
    EXPECT_FALSE(program.Start()) << "the start went on past a refused registry";
    poll.stop();
    const QStringList boxes = shown->texts;
    shown.reset();
    ASSERT_TRUE(done) << "the login dialog never came back with the refusal";
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(refusal.contains(QStringLiteral("Databases[DEMO].Browses[AUTHORS].ActionArg")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral(
        "le liste si aprono l'una dall'altra senza fine: \"AUTHORS\" → \"AUTHORWORDS\" → "
        "\"AUTHORS\"")))
        << refusal.toStdString();
    EXPECT_EQ(program.MainWindow(), nullptr);
    // Cancelled: the start ends, as with any log-on given up.
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("La procedura verrà terminata.")));
    log.Print({});
}

}  // namespace
