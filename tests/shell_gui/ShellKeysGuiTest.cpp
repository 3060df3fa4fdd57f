#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "XServerInput.h"
#include "shell/SetupFileMod.h"
#include "shell/views/AutoRunFrmView.h"
#include "shell/views/ShellWindowsView.h"
#include "shell/views/frmShutdownView.h"

namespace {

// The time between two keys a quick reader types.
constexpr int kReaderKeyPaceMs = 100;
// The longest the display takes to show a box the program has mapped.
constexpr int kMostMapMs = 5000;
// A box still up this long after the reader's keys waits for keys that went elsewhere.
constexpr qint64 kMostBoxMs = 10000;

// A terminal too loaded to read the display as a box comes: right after the toolkit has asked
// the display to map each window the program shows, the program reads nothing until the reader
// (hands of their own, on a connection of their own to the X server) has typed `keys` into the
// box at a reader's pace, from the moment the server shows it.
class ReaderWhileTheProgramWaits final : public QObject {
public:
    explicit ReaderWhileTheProgramWaits(QStringList keys) : keys_(std::move(keys)) {
        qApp->installEventFilter(this);
    }
    ~ReaderWhileTheProgramWaits() override { qApp->removeEventFilter(this); }
    ReaderWhileTheProgramWaits(const ReaderWhileTheProgramWaits&) = delete;
    ReaderWhileTheProgramWaits& operator=(const ReaderWhileTheProgramWaits&) = delete;

    // The boxes that came on the screen, and those the reader could not type into.
    int shown = 0;
    int failed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A widget hears that it shows once the toolkit has mapped its window.
        if (event->type() != QEvent::ShowToParent || !watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->isWindow())
            return false;
        const unsigned long box = static_cast<QWidget*>(watched)->winId();
        std::atomic<bool> typed{false};
        std::thread hands([this, box, &typed] {
            XServerInput reader;
            QElapsedTimer waited;
            waited.start();
            while (reader.Available() && !reader.OnScreen(box) && waited.elapsed() < kMostMapMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!reader.OnScreen(box))
                return;
            for (qsizetype i = 0; i < keys_.size(); ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(kReaderKeyPaceMs));
                const QStringList held = keys_.at(i).split(u'+');
                if (!(held.size() == 2 ? reader.KeyWith(qPrintable(held[0]), qPrintable(held[1]))
                                       : reader.Key(qPrintable(held[0]))))
                    return;
            }
            typed = true;
        });
        hands.join();
        ++shown;
        if (!typed)
            ++failed;
        return false;
    }

private:
    QStringList keys_;
};

// Esc presses "&Interrompi" and Enter the ask button; the count-down is long enough not to run.
TEST(ShellKeysGuiTest, RunnerEscInterruptsEnterAsks) {
    QStringList questions;
    SetupFileMod::SetMessageBox([&questions](const QString& text, qint32, const QString&) {
        questions.append(text);
        return qint32(SetupFileMod::vbYes);
    });
    AutoRunFrmView view(nullptr, 60000);
    view.Form().AddLine(QStringLiteral("Uno ==> KXW=/bin/true"));
    view.Form().Start();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* ask = view.findChild<QPushButton*>(QStringLiteral("Command1_0"));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(view.Form().AskEach);
    EXPECT_EQ(ask->text(), QStringLiteral("&Non chiedere conferma"));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("Confermi l'interruzione delle procedure automatiche?")});
    EXPECT_FALSE(view.Form().Running);
    EXPECT_TRUE(view.isVisible());  // the run, when it comes, ends the window
    SetupFileMod::SetMessageBox({});
}

// Esc and the close request leave the shut-down dialog up; OK answers the choice.
TEST(ShellKeysGuiTest, ShutdownOnlyOkEndsIt) {
    frmShutdownView view(nullptr, 60000);
    qint32 answer = -1;
    QTimer::singleShot(0, &view, [&view] {
        QTest::keyClick(&view, Qt::Key_Escape);
        view.close();
        EXPECT_TRUE(view.isVisible());
        view.findChild<QRadioButton*>(QStringLiteral("Option1_1"))->click();
        view.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    answer = view.ShutDown(0);
    EXPECT_EQ(answer, 2);
}

// The shell's questions on a loaded terminal with no window manager, the first as the shell
// starts, the next once the first has gone and the keyboard with it: each is mapped with the
// keyboard in one go, so that Shift+Tab to "Sì" and Enter, typed while the shell reads nothing,
// reach the question and not the screen behind it.
TEST(ShellKeysGuiTest, TheQuestionsTakeTheKeysTypedWhileTheShellReadsNothing) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "real key presses need a display server";
    ShellWindowsView::Install();
    // The mouse in a corner, over no box: keys sent to the screen go nowhere.
    x.MoveTo(QPoint(0, 0));
    // A question the keys never answered goes, so that the test ends.
    QTimer watch;
    QPointer<QWidget> watched;
    QElapsedTimer since;
    int leftUp = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box != watched) {
            watched = box;
            since.start();
        } else if (box != nullptr && since.elapsed() > kMostBoxMs) {
            ++leftUp;
            box->close();
        }
    });
    watch.start(100);
    ReaderWhileTheProgramWaits reader({QStringLiteral("Shift_L+Tab"), QStringLiteral("Return")});
    const qint32 style =
        SetupFileMod::vbYesNo | SetupFileMod::vbQuestion | SetupFileMod::vbDefaultButton2;
    const qint32 first = SetupFileMod::dfMsgBox(QStringLiteral("Avviare le procedure?"), style);
    const qint32 second = SetupFileMod::dfMsgBox(QStringLiteral("Ripristinare il sistema?"), style);
    EXPECT_EQ(reader.shown, 2);
    EXPECT_EQ(reader.failed, 0) << "a question did not come on the screen";
    EXPECT_EQ(leftUp, 0) << "a question waited for keys that went elsewhere";
    EXPECT_EQ(first, SetupFileMod::vbYes);
    EXPECT_EQ(second, SetupFileMod::vbYes);
    SetupFileMod::SetMessageBox({});
}

}  // namespace
