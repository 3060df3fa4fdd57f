#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "session/SessionFixture.h"
#include "setupactions/PelRunDll.h"
#include "setupactions/frmIE.h"
#include "setupactions/views/SetupDialogsWidgets.h"
#include "setupactions/views/frmDialogView.h"
#include "setupactions/views/frmIEView.h"

namespace {

// Keeps what the installer's box shows when it shows, then clicks its "Installa".
class InstallerBoxWatcher final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* view = qobject_cast<frmIEView*>(watched);
        if (view == nullptr || event->type() != QEvent::Show)
            return false;
        ++shown;
        path = view->txtPath().text();
        QTimer::singleShot(0, view, [view] { view->Command1(0).click(); });
        return false;
    }
    // A box still up (its "Installa" found no installer and kept it) is answered "Non installare",
    // as the reader would, so that the test fails instead of waiting for a click.
    void GiveUp() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* view = qobject_cast<frmIEView*>(widget);
            if (view != nullptr && view->isVisible()) {
                gaveUp = true;
                view->Command1(1).click();
            }
        }
    }
    qint32 shown = 0;
    QString path;
    bool gaveUp = false;
};

TEST(SetupDialogsGuiTest, TheWaitDialogTakesItsOwnerOnceAndGivesItBack) {
    QWidget main;
    main.show();
    const qint64 mainHandle = static_cast<qint64>(main.winId());

    frmDialogView dialog(mainHandle);
    dialog.show();
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->transientParent(), main.windowHandle());
    EXPECT_EQ(dialog.OwnerHwnd(), 0);  // it had none before
    dialog.hide();
    dialog.show();  // a second showing changes nothing
    EXPECT_EQ(dialog.windowHandle()->transientParent(), main.windowHandle());
    dialog.close();

    frmDialogView alone(0);
    alone.show();
    EXPECT_EQ(alone.windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(alone.LabelText(), QStringLiteral("Copia dei file in corso..."));
    alone.close();
}

TEST(SetupDialogsGuiTest, TheInstallerDialogAnswersThroughItsButtons) {
    qint32 boxes = 0;
    KxRtxOle::Utility::SetMessageBoxHandler([&](const QString&, qint32, const QString&) {
        ++boxes;
        return 1;
    });
    frmIE form;
    form.Caption = QStringLiteral("Rove");
    form.Path = QStringLiteral("   ");
    frmIEView view(form);
    view.show();
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Rove"));
    EXPECT_EQ(view.Command1(0).text(), QStringLiteral("Installa"));
    EXPECT_EQ(view.Command1(1).text(), QStringLiteral("Non installare"));

    view.Command1(0).click();  // no path: the error is shown and the dialog stays
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(form.Tag.isEmpty());

    view.txtPath().setText(QStringLiteral("/bin/true"));
    view.Command1(0).click();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(form.Tag, QStringLiteral("*"));
    EXPECT_EQ(form.Path, QStringLiteral("/bin/true"));

    view.show();
    view.Command1(1).click();
    EXPECT_FALSE(view.isVisible());
    EXPECT_TRUE(form.Tag.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// The browser check of a site whose installer lies on a set-up disc: the session's source root
// that holds "Setup/ie/setup" stands for "%%", the box shows the installer's whole path, and
// "Installa" starts it.
TEST(SetupDialogsGuiTest, TheBrowserCheckOffersTheInstallerFoundUnderASourceRoot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString disc = dir.filePath(QStringLiteral("disc"));
    const QString installer = disc + QStringLiteral("/Setup/ie/setup");
    const QString marker = dir.filePath(QStringLiteral("installed"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installer).absolutePath()));
    {
        QFile script(installer);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n: > '%1'\n").arg(marker).toUtf8());
    }
    ASSERT_TRUE(
        QFile::setPermissions(installer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // An empty disc first: the root that holds the path is the one found.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("empty/Setup"))));
    QTemporaryDir site;
    ASSERT_TRUE(site.isValid());
    QJsonObject root = SessionFixture::minimal();
    root.insert(QStringLiteral("SourceRoots"),
                QJsonArray{dir.filePath(QStringLiteral("empty")), disc});
    KxRegSvr::Registry session;
    ASSERT_FALSE(session.LogonFile(SessionFixture::write(site, root), QStringLiteral("reader"),
                                   QStringLiteral("secret")))
        << KxRtxOle::Utility::LastErrorText().toStdString();

    QStringList boxes;
    KxRtxOle::Utility::SetMessageBoxHandler([&](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 6;  // yes: install now
    });
    // What the installer's box shows, then its "Installa" as the reader clicks it.
    InstallerBoxWatcher watcher;
    qApp->installEventFilter(&watcher);
    PelRunDll::Ports ports;
    ports.dialogs = std::make_shared<SetupDialogsWidgets>();
    ports.browserVersion = [] { return std::optional<QString>(QStringLiteral("4.70")); };
    PelRunDll dll(ports);
    QString packet = QStringLiteral(
        "PELRUN.PelRunDll,ACTION=IEDETECT;VERSION=4.71;INSTALLPATH=%%Setup\\ie\\setup");
    qint32 mode = 1;
    // Ample for the box to show and its installer to start on a loaded machine; a box still up
    // then waits for nothing more.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &watcher, [&watcher] { watcher.GiveUp(); });
    bound.start(20000);
    EXPECT_EQ(dll.Run(packet, mode, &session), 3) << dll.LastError().toStdString();
    bound.stop();
    EXPECT_FALSE(watcher.gaveUp) << "the installer's box stayed up";
    qApp->removeEventFilter(&watcher);
    KxRtxOle::Utility::SetMessageBoxHandler({});
    EXPECT_EQ(watcher.shown, 1);
    EXPECT_EQ(watcher.path, disc + QStringLiteral("/Setup\\ie\\setup"));
    EXPECT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 10000));
}

}  // namespace
