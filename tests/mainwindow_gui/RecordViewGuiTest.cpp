#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "client/app/MainWindowParts.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/navigation/ActionRecord.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/IniStore.h"

namespace {

// The position of the first field with internal code `code` in `record`; 0 when none.
qint32 RecordFieldOf(const qlcRecord& record, qint32 code) {
    for (qint32 i = 1; i <= record.FieldsCount(); ++i) {
        if (record.FieldTag(i) == code)
            return i;
    }
    return 0;
}

// Links to field `position` in the page shown.
qint32 LinksTo(MainFrmView& view, qint32 position) {
    return PageValue(view, QStringLiteral("document.querySelectorAll('a[href=\"DVQ:LINK=%1\"]')"
                                          ".length")
                               .arg(position))
        .toInt();
}

}  // namespace

class RecordViewGuiTest : public DemoCatalogTest {};

// The reader opens a record from the records of a title, pages to the next record and back, changes
// its format in the chooser, selects and unselects it, follows the link of its series to the
// records that share it and comes back; the link of a series no other record has is cut from
// its page.
TEST_F(RecordViewGuiTest, DemoRecordPagingFormatSelectionAndLinks) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile().endsWith("home.htm"); }));
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    // The page `file` is shown and its document parsed. The page is asked outside the waits'
    // checks: an answer waited for inside a check would nest the loops.
    const auto shows = [&](const QString& file) {
        if (!WaitFor([&] { return view.Pane().url().toLocalFile() == file; }))
            return false;
        for (int tries = 0; tries < 200; ++tries) {
            if (PageValue(view, QStringLiteral("document.readyState")).toString() ==
                QStringLiteral("complete"))
                return view.Pane().url().toLocalFile() == file;
            WaitFor([] { return false; }, 50);
        }
        return false;
    };
    const auto panel = [&](const char* name) {
        return view.findChild<QLabel*>(QString::fromLatin1(name));
    };

    // From the list of titles, the first title word that several records hold opens the list
    // of them, and that list the first of them.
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
    qlcBrowse& titles = top()->Browse();
    ASSERT_TRUE(WaitFor([&] { return titles.CurrRow > 0; }));
    const auto occurrences = [&] {
        QString text;
        qint32 occs = 0;
        qint32 keyNo = (*titles.KeyList.Item(titles.CurrRow))->KeyNo;
        (void)qlcModule::BrowseKeyLoad(frm.CatalogContext(), titles, keyNo, qlcModule::KeyRaw, text,
                                       occs);
        return occs;
    };
    for (int row = 0; row < 20 && occurrences() < 2; ++row)
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("ROWDOWN"), {}, false), 0);
    ASSERT_GE(occurrences(), 2);
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(top()->Action, ActionNo::BrowseInternal);
    ASSERT_GE(top()->Browse().Keys, 2);
    ASSERT_TRUE(WaitFor([&] { return top()->Browse().CurrRow > 0; }));
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(top()->Action, ActionNo::Record);
    qlcRecord& record = top()->Record();
    ASSERT_TRUE(shows(record.RecordFile))
        << view.Pane().url().toString().toStdString() << " / " << record.RecordFile.toStdString();
    EXPECT_TRUE(view.Pane().isVisible());
    EXPECT_EQ(panel("Panel2")->text(),
              QStringLiteral("Notizia %1 di %2").arg(record.RecordCount).arg(record.Records));
    EXPECT_TRUE(panel("Panel3")->isVisible());
    EXPECT_EQ(panel("Panel3")->property("picture").toInt(), MainFrmPort::kPictureUnchecked);

    // Next record and back.
    const qint32 first = record.RecordNum;
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("NEXTREC"), {}, false), 0);
    EXPECT_NE(record.RecordNum, first);
    ASSERT_TRUE(shows(record.RecordFile));
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("PREVREC"), {}, false), 0);
    EXPECT_EQ(record.RecordNum, first);
    ASSERT_TRUE(shows(record.RecordFile));

    // The chooser: the digit 2 picks the complete format, and the record is shown in it.
    QTimer::singleShot(0, [] {
        QWidget* chooser = QApplication::activeModalWidget();
        if (chooser == nullptr || chooser->objectName() != QStringLiteral("FormatFrm"))
            return;
        QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        QApplication::sendEvent(chooser, &two);
    });
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0);
    EXPECT_EQ(record.Format, 2);
    ASSERT_TRUE(shows(record.RecordFile));

    // Selected and unselected: the status panel's box follows.
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("SELECT"), {}, false), 0);
    EXPECT_TRUE(record.Checked());
    EXPECT_EQ(panel("Panel3")->property("picture").toInt(), MainFrmPort::kPictureChecked);
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("UNSELECT"), {}, false), 0);
    EXPECT_FALSE(record.Checked());
    EXPECT_EQ(panel("Panel3")->property("picture").toInt(), MainFrmPort::kPictureUnchecked);

    // Demo record 1 belongs to the series "Oscar classici", which four other records share.
    const auto openRecord = [&](qint32 recordNo) { return RecordOpen(frm, recordNo); };
    ASSERT_FALSE(openRecord(1)) << KxRtxOle::Utility::LastErrorText().toStdString();
    // The complete format shows the series as a field of its own, with its link.
    QTimer::singleShot(0, [] {
        QWidget* chooser = QApplication::activeModalWidget();
        if (chooser == nullptr || chooser->objectName() != QStringLiteral("FormatFrm"))
            return;
        QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        QApplication::sendEvent(chooser, &two);
    });
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0);
    const qint32 level = qlcModule::StackLevel(frm.Stack());
    qlcRecord& one = top()->Record();
    const QString onePage = one.RecordFile;
    ASSERT_TRUE(shows(onePage));
    const qint32 series = RecordFieldOf(one, 134);
    ASSERT_GT(series, 0);
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:LINK=%1\"]").arg(series));
    ASSERT_TRUE(WaitFor([&] { return qlcModule::StackLevel(frm.Stack()) == level + 2; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    // The series' key opens the list of its five records.
    EXPECT_EQ(top()->Action, ActionNo::BrowseInternal);
    EXPECT_EQ(top()->Browse().Name, u"RECORDLIST");
    EXPECT_EQ(top()->Browse().Keys, 5);
    EXPECT_TRUE(top()->Browse().BloSet.IsMember(1));
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0);
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), level);
    // The list left the pane blank; the page comes back with its link.
    bool kept = false;
    for (int tries = 0; tries < 100 && !kept; ++tries) {
        kept = shows(onePage) && LinksTo(view, series) == 1;
        if (!kept)
            WaitFor([] { return false; }, 50);
    }
    EXPECT_TRUE(kept);

    // Demo record 14 is the only one of the series "I coralli": the reader is told so, and the
    // page comes back with the series as text, its link gone.
    ASSERT_FALSE(openRecord(14)) << KxRtxOle::Utility::LastErrorText().toStdString();
    QTimer::singleShot(0, [] {
        QWidget* chooser = QApplication::activeModalWidget();
        if (chooser == nullptr || chooser->objectName() != QStringLiteral("FormatFrm"))
            return;
        QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        QApplication::sendEvent(chooser, &two);
    });
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0);
    qlcRecord& fourteen = top()->Record();
    const QString page = fourteen.RecordFile;
    ASSERT_TRUE(shows(page));
    const qint32 dead = RecordFieldOf(fourteen, 134);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(LinksTo(view, dead), 1);
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:LINK=%1\"]").arg(dead));
    ASSERT_TRUE(WaitFor([&] {
        return panel("Panel1")->text() ==
               QStringLiteral("Non ci sono altri legami oltre a questa notizia.");
    }));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), level + 1);
    // The page laid out again shows the series, no longer as a link.
    bool back = false;
    for (int tries = 0; tries < 100 && !back; ++tries) {
        back = shows(page) &&
               PageValue(view, QStringLiteral("document.body.innerText"))
                   .toString()
                   .contains(QStringLiteral("I coralli")) &&
               PageValue(view, QStringLiteral("(function(){var n=0;for(const a of document.links)"
                                              "if(a.textContent.indexOf('I coralli')>=0)n++;"
                                              "return n;})()"))
                       .toInt() == 0;
        if (!back)
            WaitFor([] { return false; }, 50);
    }
    ASSERT_TRUE(back) << "links to the series: " << LinksTo(view, dead);
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

namespace {

// The text sizes of the `<font size="N">` tags of the record page `file` and of the frames it
// holds, as the page writer left them.
QStringList RecordPageFontSizes(const QString& file) {
    QStringList sizes;
    QStringList files{file};
    static const QRegularExpression frame(QStringLiteral("SRC=\"([^\"]+)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression font(QStringLiteral("<font size=\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile page(files[i]);
        if (!page.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(page.readAll());
        for (const QRegularExpressionMatch& m : frame.globalMatch(text)) {
            const QUrl source(m.captured(1));
            files.append(source.isLocalFile()
                             ? source.toLocalFile()
                             : QFileInfo(file).dir().filePath(
                                   QUrl::fromPercentEncoding(m.captured(1).toLatin1())));
        }
        for (const QRegularExpressionMatch& m : font.globalMatch(text))
            sizes.append(m.captured(1));
    }
    return sizes;
}

}  // namespace

// A profile that gives no text size writes its record pages at the program's 10 points (level
// 2), never at 0; the zoom command's larger size is the size of the next record's page.
TEST_F(RecordViewGuiTest, RecordPagesTakeTheProgramsTextSize) {
    registry.Config().HtmlFontSize = 0;
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    ASSERT_FALSE(RecordOpen(frm, 1)) << KxRtxOle::Utility::LastErrorText().toStdString();
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    ASSERT_EQ(top()->Action, ActionNo::Record);
    const auto sizesOfPage = [&] {
        WaitFor([&] { return view.Pane().url().toLocalFile() == top()->Record().RecordFile; });
        return RecordPageFontSizes(top()->Record().RecordFile);
    };
    QStringList sizes = sizesOfPage();
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.filter(QRegularExpression(QStringLiteral("^2$"))).size(), sizes.size())
        << sizes.join(u',').toStdString();

    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("FONT"), {}, false), 0);
    EXPECT_EQ(frm.PageFontSize, 12.0F);
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("NEXTREC"), {}, false), 0);
    sizes = sizesOfPage();
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.filter(QRegularExpression(QStringLiteral("^3$"))).size(), sizes.size())
        << sizes.join(u',').toStdString();
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
