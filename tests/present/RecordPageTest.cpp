/*
 * Shows a catalogue record as an HTML page in several formats and compares the files written with
 * golden copies or literal bytes. Many tests prepare record_, its template or a new format, call
 * show, and then read the paths the record keeps for its page, second page and frameset. A new
 * page replaces the earlier one, so some tests also count what is left in the temporary directory.
 * Formats with a server specification go to a fake server, reached through server_, whose counters
 * and settable answers tell which call was made. Two tests at the end need no record and check the
 * frameset writer and the font size steps.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <climits>

#include "RecordPageFixture.h"
#include "platform/browser/HtmlZoom.h"

namespace {

class RecordPageTest : public RecordPageFixture {};

TEST_F(RecordPageTest, DefaultFormatFillsTheDemoTemplate) {
    EXPECT_EQ(record_->Format, 1);
    ASSERT_FALSE(show(0)) << LastErrorDescription().toStdString();
    EXPECT_FALSE(record_->HasFrame);
    EXPECT_TRUE(record_->LoanFile.isEmpty());
    EXPECT_TRUE(record_->FrameFile.isEmpty());
    // Comparing the whole directory listing also proves that no second page or frameset was left
    // beside the record's page.
    EXPECT_EQ(tempFiles(), QStringList{QFileInfo(record_->RecordFile).fileName()});
    expectGolden(record_->RecordFile, QStringLiteral("default.htm"));
}

// Only a record with images links to them: the demo's first record has six, the second none.
// The link's text is the image list page's caption in the reader's language.
TEST_F(RecordPageTest, OnlyARecordWithImagesLinksToThem) {
    // Both languages share the same href and differ in the caption alone, so a failing row tells a
    // missing link from a wrong caption.
    const QByteArray it = "<a href=\"DVQ:IMAGELIST=0\">Immagini</a>";
    const QByteArray en = "<a href=\"DVQ:IMAGELIST=0\">Images</a>";
    const struct {
        qint32 record;
        const char* language;
        qint32 flags;
        // Empty means that the page must not mention the image list at all.
        QByteArray link;
    } cases[] = {
        {1, "IT", 0, it},
        {2, "IT", 0, {}},
        {1, "EN", 0, en},
        {1, "IT", qlcModule::PageNoLinks, {}},
        {1, "IT", qlcModule::PagePlain, {}},
        {1, "IT", qlcModule::PageText, {}},
    };
    for (const auto& c : cases) {
        // Language and record carry over from one row to the next, so each row sets both before
        // the page is written: row three has to go back from record 2 to record 1.
        ASSERT_FALSE(registry_.User().SetLanguage(QString::fromLatin1(c.language)));
        ASSERT_FALSE(record_->Read(c.record, 0));
        ASSERT_FALSE(show(0, c.flags)) << LastErrorDescription().toStdString();
        QFile page(record_->RecordFile);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QByteArray text = page.readAll();
        const auto where = ::testing::Message()
                           << "record " << c.record << ", " << c.language << ", flags " << c.flags;
        // Counting the occurrences also catches a link written twice, which a plain contains would
        // let pass.
        EXPECT_EQ(text.count("DVQ:IMAGELIST"), c.link.isEmpty() ? 0 : 1) << where;
        if (!c.link.isEmpty()) {
            EXPECT_TRUE(text.contains(c.link)) << where << "\n" << text.toStdString();
        }
    }
}

TEST_F(RecordPageTest, BuiltInTemplateAndMarkerVariants) {
    // The rows go from no template, where the built-in one is used, through both markers and an
    // opening marker alone, to a template that has no marker to show where the record belongs.
    const struct {
        QByteArray templ;
        const char* golden;
    } cases[] = {
        {"", "builtin.htm"},
        {"<html><body>A<DVQRECORD>B</DVQRECORD>C</body></html>", "both-markers.htm"},
        {"<html><body>A<DVQRECORD>C</body></html>", "open-marker.htm"},
        {"<html><body>A</body></html>", "no-marker.htm"},
    };
    for (const auto& c : cases) {
        record_->HtmlTemplate = c.templ;
        ASSERT_FALSE(show(0)) << c.golden << ": " << LastErrorDescription().toStdString();
        expectGolden(record_->RecordFile, QString::fromLatin1(c.golden));
    }
    EXPECT_EQ(tempFiles().size(), 1);  // each write replaced the page before
}

TEST_F(RecordPageTest, CreateHandsBackTheRecordPart) {
    record_->HtmlTemplate = "A<DVQRECORD>B</DVQRECORD>C";
    QString name;
    qint32 fileNo = 0;
    QByteArray part;
    // Creating the page leaves it open: fileNo is the handle for the writes that follow, and part
    // receives what stood between the markers. RecordWrite must come between create and close,
    // because closing adds the rest of the template.
    ASSERT_FALSE(qlcModule::RecordCreateHtml(*record_, 0, name, fileNo, false, part));
    EXPECT_EQ(part, "B");
    ASSERT_FALSE(qlcModule::RecordWrite(fileNo, "text", false));
    ASSERT_FALSE(qlcModule::RecordCloseHtml(*record_, fileNo, 0, false));
    // Closing resets the caller's handle to 0, so it can't be taken for an open file afterwards.
    EXPECT_EQ(fileNo, 0);
    QFile page(name);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // B is not in the page: it was handed back in part, and the text written by the caller took
    // its place between A and C.
    EXPECT_EQ(page.readAll(), "A\r\ntext</font>C\r\n");

    // With an empty template the part handed back is that of the built-in one. This page is closed
    // without a record text, as the part is all that is checked.
    record_->HtmlTemplate.clear();
    ASSERT_FALSE(qlcModule::RecordCreateHtml(*record_, 0, name, fileNo, false, part));
    EXPECT_EQ(part, "$$DVQMARQUEE$$");
    ASSERT_FALSE(qlcModule::RecordCloseHtml(*record_, fileNo, 0, false));
}

TEST_F(RecordPageTest, CookedFormatEscapesTheCookField) {
    KxRegSvr::Format& cooked = addFormat(2);
    auto tag = std::make_shared<KxRegSvr::FormatField>();
    // The tag is read from the record's own first field, so the format is sure to find it there; a
    // tag that the record lacks would send the page to a server instead.
    tag->Tag = record_->FieldTag(1);
    ASSERT_FALSE(cooked.CookTags.Add(tag));
    // The value holds an ampersand, angle brackets and double quotes, the characters that would
    // otherwise be read as HTML markup.
    ASSERT_FALSE(record_->SetFieldValue(1, "Rossi & Bianchi <\"ed.\">"));
    ASSERT_FALSE(show(cooked.Number)) << LastErrorDescription().toStdString();
    // Asking for a format by number also makes it the record's current one.
    EXPECT_EQ(record_->Format, cooked.Number);
    expectGolden(record_->RecordFile, QStringLiteral("cooked.htm"));
}

// Two cooked formats of the same record, one after the other: each shows its own field.
TEST_F(RecordPageTest, ASecondCookedFormatShowsItsOwnField) {
    record_->HtmlTemplate = "<DVQRECORD></DVQRECORD>";
    ASSERT_FALSE(record_->SetFieldValue(1, "First field"));
    ASSERT_FALSE(record_->SetFieldValue(2, "Second field"));
    qint32 numbers[2] = {0, 0};
    for (qint32 i = 0; i < 2; ++i) {
        KxRegSvr::Format& cooked = addFormat(2);
        auto tag = std::make_shared<KxRegSvr::FormatField>();
        tag->Tag = record_->FieldTag(i + 1);
        ASSERT_FALSE(cooked.CookTags.Add(tag));
        numbers[i] = cooked.Number;
    }
    // Guards the test itself: with equal tags both formats would show the same field, and the loop
    // below could not tell them apart.
    ASSERT_NE(record_->FieldTag(1), record_->FieldTag(2));
    // The first format comes round again at the end, so a field kept from the second one would
    // show up as a wrong text.
    for (const auto& [number, text] :
         {std::pair{numbers[0], "First field"}, std::pair{numbers[1], "Second field"},
          std::pair{numbers[0], "First field"}}) {
        ASSERT_FALSE(show(number, qlcModule::PageNoTemplate))
            << LastErrorDescription().toStdString();
        QFile page(record_->RecordFile);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(page.readAll().contains(text)) << "format " << number << ": " << text;
    }
}

TEST_F(RecordPageTest, CookedFormatWithoutCookFieldSaysSo) {
    const KxRegSvr::Format& cooked = addFormat(2);
    record_->HtmlTemplate = "<DVQRECORD></DVQRECORD>";
    ASSERT_FALSE(show(cooked.Number, qlcModule::PageNoTemplate));
    QFile page(record_->RecordFile);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The whole content is compared: without a cook field the page is the Italian message and its
    // line end, and nothing else.
    EXPECT_EQ(page.readAll(), "Formato non disponibile.\r\n");
}

TEST_F(RecordPageTest, ServerFormatGetsTheParametersAndThePackedRecord) {
    // The specification is the server's name up to the comma, then parameters separated by
    // semicolons.
    KxRegSvr::Format& format = addFormat(2, QStringLiteral("QRTEST.Format,STYLE=2;"));
    // A cook tag that the record lacks hands the record to the server.
    auto tag = std::make_shared<KxRegSvr::FormatField>();
    tag->Tag = 9999;
    ASSERT_FALSE(format.CookTags.Add(tag));
    ASSERT_FALSE(show(format.Number)) << LastErrorDescription().toStdString();
    // The counters below are read through this pointer, so a missing server has to end the test
    // here.
    ASSERT_NE(server_, nullptr);
    EXPECT_EQ(server_->records, 1);
    EXPECT_EQ(server_->extended, 0);
    QByteArray packed;
    qint32 flags = 4;
    // The expected bytes come from packing the same record again, so the check is that the server
    // received this packing, whatever its layout is.
    ASSERT_FALSE(record_->PackFields(packed, &flags));
    EXPECT_EQ(server_->packed, packed);
    expectGolden(record_->RecordFile, QStringLiteral("server.htm"));

    // Text output: no template, the text parameter instead of the page ones.
    ASSERT_FALSE(show(format.Number, qlcModule::PageText | qlcModule::PageNoOwn));
    expectGolden(record_->RecordFile, QStringLiteral("server-text.htm"));
    // Two pages were made by the same server name, yet the list holds one entry: the object is
    // reused.
    EXPECT_EQ(servers_.Count(), 1);
}

TEST_F(RecordPageTest, ServerParametersFollowThePageFlags) {
    KxRegSvr::Format& format = addFormat(2, QStringLiteral("QRTEST.Format,@EXPHTMLFMT=1;A=b"));
    present_.ActivityLogFile = QStringLiteral("/var/log/qr.log");
    // The parameters of the specification come first and keep their order, then those that follow
    // from the flags, then font size and log file. For text, @EXPHTMLFMT=1 is dropped and
    // @EXPTEXTFMT=1 is added after A=b; a binary page keeps @EXPHTMLFMT=1 but gets no @EXPVIDEO=1.
    // The order matters, as the lists are compared item by item.
    const struct {
        qint32 flags;
        QStringList params;
    } cases[] = {
        {0, {"@EXPHTMLFMT=1", "A=b", "@EXPVIDEO=1", "@FONTSIZE=3", "@LOGFILE=/var/log/qr.log"}},
        {qlcModule::PageText | qlcModule::PageNoOwn,
         {"A=b", "@EXPTEXTFMT=1", "@EXPNOOWN=1", "@FONTSIZE=3", "@LOGFILE=/var/log/qr.log"}},
        {qlcModule::PageBinary,
         {"@EXPHTMLFMT=1", "A=b", "@FONTSIZE=3", "@LOGFILE=/var/log/qr.log"}},
    };
    for (const auto& c : cases) {
        QStringList params;
        QByteArray buffer;
        QString server;
        ASSERT_FALSE(qlcModule::RecordServerPrepare(present_, *record_, format, c.flags, params,
                                                    buffer, server, false));
        EXPECT_EQ(server, "QRTEST.Format");
        EXPECT_EQ(params, c.params) << params.join(u';').toStdString();
        EXPECT_FALSE(buffer.isEmpty());
    }
    // The built-in layout with ServerOnly packs nothing.
    format.ServerSpec = QStringLiteral("this,A=b");
    QStringList params;
    QByteArray buffer;
    // Starts with a value so that the empty name expected below proves that the call cleared it.
    QString server = QStringLiteral("x");
    ASSERT_FALSE(qlcModule::RecordServerPrepare(present_, *record_, format, 0, params, buffer,
                                                server, true));
    EXPECT_TRUE(server.isEmpty());
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(RecordPageTest, ServerCapabilityChoosesRecordEx) {
    const KxRegSvr::Format& format = addFormat(2, QStringLiteral("QRTEST.Format,"));
    qint32 number = format.Number;
    // The format is set before the loop, with the server list and the factory, because the rows
    // change the fake server through server_.
    ASSERT_FALSE(
        qlcModule::RecordFormatSet(context_, servers_, &factory_, *record_, number, 1, {}));
    // The extended call is used when the server answers true, but also when its answer can't be
    // read as a truth value. A false, the text "False" or a query that fails leads to the plain
    // call; the last row has the answer true and still expects the plain one, since the query
    // itself fails.
    const struct {
        QVariant answer;
        bool fails;
        bool extended;
    } cases[] = {{true, false, true},
                 {false, false, false},
                 {QStringLiteral("not a truth"), false, true},
                 {QStringLiteral("False"), false, false},
                 {true, true, false}};
    for (const auto& c : cases) {
        server_->capability = c.answer;
        server_->capabilityFails = c.fails;
        // Both counters start again in each row, so they count this one call.
        server_->records = server_->extended = 0;
        QStringList params;
        QByteArray buffer = "x";
        ASSERT_FALSE(qlcModule::RecordServerCall(present_, &registry_,
                                                 QStringLiteral("QRTEST.Format"), params, buffer));
        EXPECT_EQ(server_->extended, c.extended ? 1 : 0) << c.answer.toString().toStdString();
        EXPECT_EQ(server_->records, c.extended ? 0 : 1);
    }
}

TEST_F(RecordPageTest, ServerFailureResultFailsThePage) {
    KxRegSvr::Format& format = addFormat(2, QStringLiteral("QRTEST.Format"));
    auto tag = std::make_shared<KxRegSvr::FormatField>();
    tag->Tag = 9999;
    ASSERT_FALSE(format.CookTags.Add(tag));
    qint32 number = format.Number;
    ASSERT_FALSE(
        qlcModule::RecordFormatSet(context_, servers_, &factory_, *record_, number, 1, {}));
    // INT_MIN is returned by the server as an ordinary result, and the page writer has to turn it
    // into an error. Setting it back to 0 below shows that the failure does not stick to the
    // record or the server.
    server_->result = INT_MIN;
    // Format 0 stands for the record's current format, here the server format set above.
    EXPECT_TRUE(show(0));
    EXPECT_TRUE(LastErrorDescription().contains(QLatin1String("the fake server failed")));
    // The source names the inner call that found the failure, although the error came back through
    // show.
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordServerCall");
    server_->result = 0;
    EXPECT_FALSE(show(0));

    // No object for the name: the call fails.
    QStringList params;
    QByteArray buffer;
    EXPECT_TRUE(
        qlcModule::RecordServerCall(present_, &registry_, QStringLiteral("THIS"), params, buffer));
}

TEST_F(RecordPageTest, FramesetFormatWritesTwoPagesAndTheFrameset) {
    for (const qint32 layout : {1, 2}) {
        table_->FrameLayout = layout;
        table_->FrameSize = 30;
        // Each round adds its own format; the value 0x400 is what makes it a frameset format.
        const qint32 number = addFormat(0x400).Number;
        ASSERT_FALSE(show(number)) << LastErrorDescription().toStdString();
        ASSERT_FALSE(show(number));  // again: the first pages go
        EXPECT_TRUE(record_->HasFrame);
        // Record page, second page and frameset make three. The number stays three after the
        // repeated show and in the second round, because each set of files replaces the one
        // before.
        EXPECT_EQ(tempFiles().size(), 3);
        const QString golden = QStringLiteral("frameset-layout%1.htm").arg(layout);
        expectGolden(record_->FrameFile, golden);
        expectGolden(record_->LoanFile, QStringLiteral("second-page.htm"));
    }
}

TEST_F(RecordPageTest, NewPageForTheCallerIsWhatTheFramesetShows) {
    const qint32 number = addFormat(0x400).Number;
    // An empty name asks for a new page and receives its path. The page then belongs to the
    // caller: the record does not note it in RecordFile, but its frameset still points to it.
    QString fileName = QStringLiteral("");
    qint32 format = number;
    QString frame;
    ASSERT_FALSE(qlcModule::RecordShow(present_, *record_, 0, &fileName, format, {}, frame));
    EXPECT_FALSE(fileName.isEmpty());
    EXPECT_TRUE(record_->RecordFile.isEmpty());
    QFile frameset(record_->FrameFile);
    ASSERT_TRUE(frameset.open(QIODevice::ReadOnly));
    const QByteArray text = frameset.readAll();
    // The frameset refers to its pages by encoded file URLs, so the path is converted in the same
    // way; a bare path would not match if the temporary directory held a space, for example.
    EXPECT_TRUE(
        text.contains(QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded).toLatin1()))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QUrl::fromLocalFile(record_->LoanFile).toString(QUrl::FullyEncoded).toLatin1()));
}

TEST_F(RecordPageTest, GivenPathIsRegisteredAndNothingWritten) {
    // A page has to exist first, so that the check below can see it removed when another path
    // takes its place.
    ASSERT_FALSE(show(0));
    const QString first = record_->RecordFile;
    const QString given = temp_.filePath(QStringLiteral("given.htm"));
    // A name that is not empty is taken as a page that the caller provides: its path becomes
    // RecordFile, and the file itself is neither created nor checked for.
    QString fileName = given;
    qint32 format = 0;
    QString frame;
    ASSERT_FALSE(qlcModule::RecordShow(present_, *record_, 0, &fileName, format, {}, frame));
    EXPECT_EQ(record_->RecordFile, given);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(given));
}

TEST_F(RecordPageTest, BinaryPageHoldsOnlyTheRecord) {
    // The value 0x200 in the format is enough for a binary page; no page flag is passed to show.
    const qint32 number = addFormat(0x200).Number;
    ASSERT_FALSE(show(number));
    expectGolden(record_->RecordFile, QStringLiteral("binary.htm"));
}

TEST_F(RecordPageTest, SessionRecordSetsWriteThroughTheInstalledWriter) {
    // The writer is installed before the context is given to the record, so the record gets a
    // context that already holds it.
    qlcModule::InstallRecordShow(context_, present_);
    record_->SetContext(context_);
    ASSERT_TRUE(record_->Context().RecordShow);
    qint32 format = 0;
    QString frame;
    // Without a file name the page goes to the record's own file. The format goes in as 0 and
    // comes back as 1, the number really used.
    ASSERT_FALSE(record_->Context().RecordShow(*record_, 0, nullptr, format, {}, frame));
    EXPECT_EQ(format, 1);
    expectGolden(record_->RecordFile, QStringLiteral("default.htm"));
}

TEST(FrameCreateTempTest, WritesTheFramesetLines) {
    QTemporaryDir dir;
    // The frame list is made of "address|name" items separated by semicolons, and the scrolling
    // values are matched to the frames by position. "YES;YES" serves both frames, while a single
    // "NO" leaves the second SCROLLING empty. Without columns the ROWS attribute is written, even
    // when the rows are empty too. Ampersand and quote in an address are escaped.
    const struct {
        QString cols, rows, scrolling;
        QByteArray expected;
    } cases[] = {
        {QStringLiteral("70%,30%"),
         {},
         QStringLiteral("YES;YES"),
         "<HTML><HEAD></HEAD>\r\n<FRAMESET COLS=70%,30%>\r\n"
         "<FRAME NAME=\"A\" SRC=\"http://x/a?b=1&amp;c=&quot;\" SCROLLING=YES>\r\n"
         "<FRAME NAME=\"B\" SRC=\"b.htm\" SCROLLING=YES>\r\n</FRAMESET>\r\n</HTML>\r\n"},
        {{},
         {},
         QStringLiteral("NO"),
         "<HTML><HEAD></HEAD>\r\n<FRAMESET ROWS=>\r\n"
         "<FRAME NAME=\"A\" SRC=\"http://x/a?b=1&amp;c=&quot;\" SCROLLING=NO>\r\n"
         "<FRAME NAME=\"B\" SRC=\"b.htm\" SCROLLING=>\r\n</FRAMESET>\r\n</HTML>\r\n"},
    };
    // Kept outside the loop on purpose: the second call receives the path of the first page, and
    // that file must be gone afterwards.
    QString file;
    for (const auto& c : cases) {
        const QString previous = file;
        ASSERT_FALSE(qlcModule::FrameCreateTemp(dir.path(), file,
                                                QStringLiteral("http://x/a?b=1&c=\"|A;b.htm|B"),
                                                c.cols, c.rows, c.scrolling));
        if (!previous.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(previous));  // the page it replaced
        }
        QFile page(file);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll(), c.expected);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    QString other;
    // The second item has no "|name", so the call fails and leaves the path empty.
    EXPECT_TRUE(qlcModule::FrameCreateTemp(dir.path(), other, QStringLiteral("a.htm|A;b.htm")));
    EXPECT_TRUE(other.isEmpty());
}

TEST(FontSizeTest, LevelsAndPointSizes) {
    // Going from level to point size and back must return the same level for the five levels 0 to
    // 4.
    for (qint32 level = 0; level <= 4; ++level)
        EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(HtmlZoom::HtmlRangeToFontSize(level)), level);
    EXPECT_EQ(HtmlZoom::HtmlRangeToFontSize(0), 8.0F);
    // A level out of range falls back to the smallest size and is not cut to the highest level.
    EXPECT_EQ(HtmlZoom::HtmlRangeToFontSize(7), 8.0F);
    EXPECT_EQ(HtmlZoom::HtmlRangeToFontSize(3), 12.0F);
    // A size between two steps belongs to the lower one: 11.5 is below the 12 points of level 3,
    // so it gives 2. Sizes beyond the last step stay at level 4, as 40 does.
    EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(11.5F), 2);
    EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(8.99F), 0);
    EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(40.0F), 4);
}

}  // namespace

#include "moc_RecordPageFixture.cpp"
