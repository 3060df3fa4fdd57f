// The installer dialog by the keyboard alone, with the display server's own key presses: Enter
// is "Installa" (the path checked, the installer started), Esc is "Non installare".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "RealKeys.h"
#include "platform/rtx/UtilityErrors.h"
#include "setupactions/frmIE.h"
#include "setupactions/views/frmIEView.h"

namespace {

// Runs the dialog twice, once for each key, with a new form each time, so that the second result
// cannot be left over from the first.
TEST(SetupKeysGuiTest, EnterInstallsEscDoesNot) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "real key presses need a display server";
    // "/bin/true" is a path that can be started, so a message box here means that the check or the
    // start went wrong.
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "box: " << text.toStdString();
        return 1;
    });
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    const auto installer = [](QWidget* modal) {
        return qobject_cast<frmIEView*>(modal) != nullptr;
    };
    const struct {
        const char* key;
        const char* tag;
    } cases[] = {{"key Return", "*"}, {"key Escape", ""}};
    for (const auto& c : cases) {
        frmIE form;
        form.Path = QStringLiteral("/bin/true");
        frmIEView view(form);
        // Set before show, since Qt ignores a change of modality on a visible window.
        view.setModal(true);
        KeyWalker walker({{"installer", installer, {QLatin1String(c.key)}}}, pictures.path());
        view.show();
        // Waiting lets Qt's events through, the key presses among them. Both conditions are
        // needed: the walker may be done before the dialog has closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return walker.Done() && !view.isVisible(); }, 30000))
            << c.key;
        EXPECT_EQ(form.Tag, QLatin1String(c.tag)) << c.key;
    }
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace
