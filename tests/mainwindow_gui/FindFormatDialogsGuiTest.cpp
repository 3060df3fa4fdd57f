// The demo's reader looks a title up through the find dialog of the browse list, opens its
// record and picks its format in the format chooser: by a click, by a digit, cancelled with Esc
// and closed by the idle time-out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "client/app/MainWindowParts.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/FormatFrm.h"
#include "client/navigation/ActionRecord.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/IniStore.h"
#include "platform/session/BrowseDef.h"

namespace {

// Acts once on the modal dialog `name` as soon as it is up; whether it came.
class OnDialog final {
public:
    OnDialog(const char* name, std::function<void(QDialog&)> act)
        : name_(QString::fromLatin1(name)), act_(std::move(act)) {
        poll_.setInterval(20);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != name_ || !dialog->isVisible())
                return;
            poll_.stop();
            came = true;
            act_(*dialog);
        });
        poll_.start();
    }
    bool came = false;

private:
    QString name_;
    std::function<void(QDialog&)> act_;
    QTimer poll_;
};

}  // namespace

class FindFormatDialogsGuiTest : public DemoCatalogTest {};

TEST_F(FindFormatDialogsGuiTest, DemoFindAKeyThenChooseTheRecordsFormat) {
    KxRegSvr::Database* database = registry.Databases().Item(QStringLiteral("DEMO"))->get();
    // Without the input box under the list, FIND asks through the dialog.
    KxRegSvr::BrowseDef& titles = **database->Browses.Item(QStringLiteral("TITLES"));
    titles.StemVisible = false;
    titles.StemFocus = false;
    titles.SeekAsYouType = false;

    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    // The list of title words (the first page's link lists whole titles), as
    // "DVQ:BROWSE=TITLES" opens it.
    {
        ActionRecord rec;
        rec.Action = ActionNo::Browse;
        rec.ActionArg = QStringLiteral("TITLES");
        bool stop = false;
        ASSERT_FALSE(frm.Configure(rec, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
    }
    ASSERT_TRUE(WaitFor([&] { return top()->Action == ActionNo::Browse; }));
    qlcBrowse& list = top()->Browse();
    const auto keyText = [&](qint32 keyNo) {
        QString text;
        qint32 occs = 0;
        (void)qlcModule::BrowseKeyLoad(frm.CatalogContext(), list, keyNo, qlcModule::KeyRaw, text,
                                       occs);
        return text;
    };
    const auto currentText = [&] { return keyText((*list.KeyList.Item(list.CurrRow))->KeyNo); };
    const QString first = currentText();
    // Three letters a title in the middle of the list begins with.
    QString word;
    for (qint32 keyNo = list.BloSet.MemberAt(list.Keys / 2); keyNo > 0 && word.isEmpty();
         keyNo = list.NextItem(keyNo)) {
        const QString text = keyText(keyNo);
        if (text.size() >= 3 && text.at(0).isLetter() && text.at(1).isLetter() &&
            text.at(2).isLetter())
            word = text.left(3);
    }
    ASSERT_FALSE(word.isEmpty());
    ASSERT_FALSE(first.startsWith(word, Qt::CaseInsensitive));

    // Typed, then the close box: the dialog only hides and the list stays.
    {
        OnDialog find("FindFrm", [&](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("FindFieldTxt_1"));
            ASSERT_NE(field, nullptr);
            QTest::keyClicks(field, word);
            dialog.close();
        });
        frm.tlbrMain_ButtonClick(QStringLiteral("1,FIND="));
        EXPECT_TRUE(find.came);
        EXPECT_EQ(currentText(), first);
    }
    // Typed and confirmed with Enter (the find button is the default one).
    {
        OnDialog find("FindFrm", [&](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("FindFieldTxt_1"));
            ASSERT_NE(field, nullptr);
            field->clear();
            QTest::keyClicks(field, word);
            QTest::keyClick(field, Qt::Key_Return);
        });
        frm.tlbrMain_ButtonClick(QStringLiteral("1,FIND="));
        EXPECT_TRUE(find.came);
        EXPECT_TRUE(currentText().startsWith(word, Qt::CaseInsensitive))
            << currentText().toStdString() << " / " << word.toStdString();
    }
    EXPECT_FALSE(MainWindowParts::Of(view).Browse().FindForm.Visible);

    // A record of the catalogue, and its format.
    ASSERT_FALSE(RecordOpen(frm, 1)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(top()->Action, ActionNo::Record);
    qlcRecord& record = top()->Record();
    ASSERT_EQ(record.Format, 1);
    const auto format = [&](const std::function<void(QDialog&)>& act) {
        OnDialog chooser("FormatFrm", act);
        frm.tlbrMain_ButtonClick(QStringLiteral("0,FORMAT="));
        EXPECT_TRUE(chooser.came);
        EXPECT_FALSE(frm.FormatForm().Visible);
        return record.Format;
    };
    // Esc: nothing; the options show the formats with the one in use marked.
    EXPECT_EQ(format([](QDialog& dialog) {
                  EXPECT_EQ(dialog.windowTitle(), u"Formato");
                  auto* one = dialog.findChild<QPushButton*>(QStringLiteral("cmdFormat_1"));
                  auto* two = dialog.findChild<QPushButton*>(QStringLiteral("cmdFormat_2"));
                  ASSERT_NE(one, nullptr);
                  ASSERT_NE(two, nullptr);
                  EXPECT_EQ(one->text(), u"1.  Scheda");
                  EXPECT_EQ(two->text(), u"2.  Scheda completa per bibliotecari");
                  EXPECT_TRUE(one->isChecked());
                  EXPECT_GT(two->geometry().top(), one->geometry().top());
                  // Keys go to the form first, whichever option has the focus.
                  QTest::keyClick(one, Qt::Key_Escape);
              }),
              1);
    // A click on the second format.
    EXPECT_EQ(format([](QDialog& dialog) {
                  dialog.findChild<QPushButton*>(QStringLiteral("cmdFormat_2"))->click();
              }),
              2);
    // The idle time-out closes the chooser as cancelled.
    EXPECT_EQ(format([&](QDialog&) { view.SecondaryWindowsShutDown(); }), 2);
    // The digit 1 typed on the option in use chooses the first.
    EXPECT_EQ(
        format([](QDialog& dialog) {
            EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("cmdFormat_2"))->isChecked());
            QTest::keyClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdFormat_2")),
                            Qt::Key_1);
        }),
        1);
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
