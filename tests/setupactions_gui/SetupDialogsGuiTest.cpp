#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "platform/rtx/UtilityErrors.h"
#include "setupactions/frmIE.h"
#include "setupactions/views/frmDialogView.h"
#include "setupactions/views/frmIEView.h"

namespace {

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

}  // namespace
