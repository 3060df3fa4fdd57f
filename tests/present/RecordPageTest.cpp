#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <map>

#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/present/qlcModuleFormat.h"
#include "client/present/qlcModuleRecordPage.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/components/Factory.h"
#include "platform/components/FormatServer.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Database.h"
#include "platform/session/Format.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

using KxRtxOle::Utility::LastErrorDescription;
using KxRtxOle::Utility::LastErrorSource;

namespace {

const QString kGolden = QStringLiteral(QR_SOURCE_DIR "/tests/present/golden/");

// A format server that answers with what it was given, or fails on demand.
class FakeFormatServer final : public QObject, public Components::FormatServer {
    Q_OBJECT
    Q_INTERFACES(Components::FormatServer)
    Q_PROPERTY(QString LastError READ LastError)

public:
    bool GetCapabilities(qint32 which, QVariant& result) override {
        if (capabilityFails)
            return true;
        result = which == 4 ? capability : QVariant();
        return false;
    }
    qint32 Record(QString& Spec, QByteArray& Buffer) override {
        ++records;
        return answer(Spec, Buffer);
    }
    qint32 RecordEx(QString& Spec, QByteArray& Buffer, KxRegSvr::Registry* Session) override {
        ++extended;
        session = Session;
        return answer(Spec, Buffer);
    }
    QString LastError() const override { return QStringLiteral("the fake server failed"); }

    QVariant capability;
    bool capabilityFails = false;
    qint32 result = 0;
    qint32 records = 0;
    qint32 extended = 0;
    QByteArray packed;
    KxRegSvr::Registry* session = nullptr;

private:
    qint32 answer(const QString& spec, QByteArray& buffer) {
        packed = buffer;
        buffer = "<p>SERVER " + spec.toLatin1() + " with " + QByteArray::number(buffer.size()) +
                 " bytes</p>";
        return result;
    }
};

// The demo catalogue opened as the record set of table RECORDS on its first record, with a
// factory that makes the fake server, and a banner stand-in that writes "tag: value" lines.
class RecordPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBR")))
            GTEST_SKIP() << "the demo catalogue is not built";
        KxRtxOle::Utility::ErrorClear();
        ASSERT_TRUE(temp_.isValid());
        // One logon serves every test (the password check is slow on purpose); each test puts
        // back what it changed in the table definition.
        static bool loggedOn = false;
        if (!loggedOn) {
            ASSERT_FALSE(
                registry_.LogonFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"),
                                    QStringLiteral("lettore"), QStringLiteral("lettore")))
                << KxRtxOle::Utility::LastErrorText().toStdString();
            registry_.CurrentDatabase()->Folder = QStringLiteral(QR_DEMO_CATALOG_DIR "/");
            loggedOn = true;
        }
        table_ = registry_.CurrentDatabase()->Tables.Item(QStringLiteral("RECORDS"))->get();
        formats_ = table_->Formats.Count();
        frameLayout_ = table_->FrameLayout;
        frameSize_ = table_->FrameSize;
        ASSERT_FALSE(factory_.Register(QStringLiteral("QRTEST.Format"), [this] {
            auto server = std::make_unique<FakeFormatServer>();
            server_ = server.get();
            return server;
        }));
        context_.Registry = &registry_;
        context_.TempDir = temp_.path();
        qlcModule::InstallRecordFormatSet(context_, servers_, &factory_);
        present_.FormatServers = &servers_;
        present_.Factory = &factory_;
        present_.HtmlFontSize = 12;
        present_.RecordShowBanner = [](qlcRecord& rec, qint32 fileNo, qint32, qint32,
                                       const QString&, qint32 loanNo) {
            for (qint32 i = 1; i <= std::min(6, rec.FieldsCount()); ++i) {
                const QByteArray line =
                    QByteArray::number(rec.FieldTag(i)) + ": " + rec.FieldValue(i).left(40);
                if (qlcModule::RecordWrite(i % 2 == 0 && loanNo != 0 ? loanNo : fileNo,
                                           QString::fromLatin1(line).toHtmlEscaped().toLatin1(),
                                           true))
                    return true;
            }
            return false;
        };
        qint32 format = 0;
        ASSERT_FALSE(qlcModule::RecordOpen(context_, QStringLiteral("RECORDS"),
                                           qlcModule::RecordOpenNoSets, record_, {}, format))
            << LastErrorSource().toStdString() << ": " << LastErrorDescription().toStdString();
        ASSERT_FALSE(record_->Read(1, 0))
            << LastErrorSource().toStdString() << ": " << LastErrorDescription().toStdString();
        ASSERT_GT(record_->FieldsCount(), 3);
    }

    void TearDown() override {
        if (record_)
            record_->Terminate();
        if (table_ != nullptr) {
            while (table_->Formats.Count() > formats_)
                EXPECT_FALSE(table_->Formats.Remove(table_->Formats.Count()));
            table_->FrameLayout = frameLayout_;
            table_->FrameSize = frameSize_;
        }
    }

    static KxRegSvr::Registry& sharedRegistry() {
        static auto* registry = new KxRegSvr::Registry;  // left to the process's end
        return *registry;
    }

    KxRegSvr::Format& addFormat(qint32 flags, const QString& server = {}) {
        auto format = std::make_shared<KxRegSvr::Format>();
        format->Number = table_->Formats.Count() + 1;
        format->Flags = flags;
        format->ServerSpec = server;
        EXPECT_FALSE(table_->Formats.Add(format, QString::number(format->Number)));
        return *format;
    }

    // A page with the temp folder and the temporary names made stable.
    QByteArray normalised(const QString& path) const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QString text = KxRtxOle::Utility::FromCp1252(file.readAll());
        text.replace(QUrl::fromLocalFile(temp_.path()).toString(QUrl::FullyEncoded),
                     QStringLiteral("file://$TEMP"));
        text.replace(temp_.path(), QStringLiteral("$TEMP"));
        static const QRegularExpression names(QStringLiteral("(#|%23)QTF[0-9A-F]+\\.HTM"));
        std::map<QString, qint32> seen;
        QString out;
        qsizetype last = 0;
        for (auto it = names.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            QString bare = match.captured(0).mid(match.captured(1).size());
            const qint32 n = seen.emplace(bare, static_cast<qint32>(seen.size()) + 1).first->second;
            out += text.mid(last, match.capturedStart() - last) + match.captured(1) +
                   QStringLiteral("PAGE%1.HTM").arg(n);
            last = match.capturedEnd();
        }
        out += text.mid(last);
        return KxRtxOle::Utility::ToCp1252(out);
    }

    // Compares a page with its golden file; QR_UPDATE_GOLDEN=1 writes the golden file instead.
    void expectGolden(const QString& page, const QString& name) const {
        const QByteArray actual = normalised(page);
        QFile golden(kGolden + name);
        if (qEnvironmentVariableIntValue("QR_UPDATE_GOLDEN") == 1) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write(actual);
            return;
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(actual.toStdString(), golden.readAll().toStdString()) << name.toStdString();
    }

    QStringList tempFiles() const { return QDir(temp_.path()).entryList(QDir::Files, QDir::Name); }

    bool show(qint32 format, qint32 flags = 0, QString* fileName = nullptr) {
        QString frame;
        return qlcModule::RecordShow(present_, *record_, flags, fileName, format, {}, frame);
    }

    QTemporaryDir temp_;
    KxRegSvr::Registry& registry_ = sharedRegistry();
    KxRegSvr::TableDef* table_ = nullptr;
    qint32 formats_ = 0;
    qint32 frameLayout_ = 0;
    qint32 frameSize_ = 0;
    Components::Factory factory_;
    FakeFormatServer* server_ = nullptr;
    qlcModule::FormatServerList servers_;
    qlcContext context_;
    PresentContext present_;
    std::shared_ptr<qlcRecord> record_;
};

TEST_F(RecordPageTest, DefaultFormatFillsTheDemoTemplate) {
    EXPECT_EQ(record_->Format, 1);
    ASSERT_FALSE(show(0)) << LastErrorDescription().toStdString();
    EXPECT_FALSE(record_->HasFrame);
    EXPECT_TRUE(record_->LoanFile.isEmpty());
    EXPECT_TRUE(record_->FrameFile.isEmpty());
    EXPECT_EQ(tempFiles(), QStringList{QFileInfo(record_->RecordFile).fileName()});
    expectGolden(record_->RecordFile, QStringLiteral("default.htm"));
}

TEST_F(RecordPageTest, BuiltInTemplateAndMarkerVariants) {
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
    ASSERT_FALSE(qlcModule::RecordCreateHtml(*record_, 0, name, fileNo, false, part));
    EXPECT_EQ(part, "B");
    ASSERT_FALSE(qlcModule::RecordWrite(fileNo, "text", false));
    ASSERT_FALSE(qlcModule::RecordCloseHtml(*record_, fileNo, 0, false));
    EXPECT_EQ(fileNo, 0);
    QFile page(name);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "A\r\ntext</font>C\r\n");

    record_->HtmlTemplate.clear();
    ASSERT_FALSE(qlcModule::RecordCreateHtml(*record_, 0, name, fileNo, false, part));
    EXPECT_EQ(part, "$$DVQMARQUEE$$");
    ASSERT_FALSE(qlcModule::RecordCloseHtml(*record_, fileNo, 0, false));
}

TEST_F(RecordPageTest, CookedFormatEscapesTheCookField) {
    KxRegSvr::Format& cooked = addFormat(2);
    auto tag = std::make_shared<KxRegSvr::FormatField>();
    tag->Tag = record_->FieldTag(1);
    ASSERT_FALSE(cooked.CookTags.Add(tag));
    ASSERT_FALSE(record_->SetFieldValue(1, "Rossi & Bianchi <\"ed.\">"));
    ASSERT_FALSE(show(cooked.Number)) << LastErrorDescription().toStdString();
    EXPECT_EQ(record_->Format, cooked.Number);
    expectGolden(record_->RecordFile, QStringLiteral("cooked.htm"));
}

TEST_F(RecordPageTest, CookedFormatWithoutCookFieldSaysSo) {
    const KxRegSvr::Format& cooked = addFormat(2);
    record_->HtmlTemplate = "<DVQRECORD></DVQRECORD>";
    ASSERT_FALSE(show(cooked.Number, qlcModule::PageNoTemplate));
    QFile page(record_->RecordFile);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "Formato non disponibile.\r\n");
}

TEST_F(RecordPageTest, ServerFormatGetsTheParametersAndThePackedRecord) {
    KxRegSvr::Format& format = addFormat(2, QStringLiteral("QRTEST.Format,STYLE=2;"));
    // A cook tag that the record lacks hands the record to the server.
    auto tag = std::make_shared<KxRegSvr::FormatField>();
    tag->Tag = 9999;
    ASSERT_FALSE(format.CookTags.Add(tag));
    ASSERT_FALSE(show(format.Number)) << LastErrorDescription().toStdString();
    ASSERT_NE(server_, nullptr);
    EXPECT_EQ(server_->records, 1);
    EXPECT_EQ(server_->extended, 0);
    QByteArray packed;
    qint32 flags = 4;
    ASSERT_FALSE(record_->PackFields(packed, &flags));
    EXPECT_EQ(server_->packed, packed);
    expectGolden(record_->RecordFile, QStringLiteral("server.htm"));

    // Text output: no template, the text parameter instead of the page ones.
    ASSERT_FALSE(show(format.Number, qlcModule::PageText | qlcModule::PageNoOwn));
    expectGolden(record_->RecordFile, QStringLiteral("server-text.htm"));
    EXPECT_EQ(servers_.Count(), 1);
}

TEST_F(RecordPageTest, ServerParametersFollowThePageFlags) {
    KxRegSvr::Format& format = addFormat(2, QStringLiteral("QRTEST.Format,@EXPHTMLFMT=1;A=b"));
    present_.ActivityLogFile = QStringLiteral("/var/log/qr.log");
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
    QString server = QStringLiteral("x");
    ASSERT_FALSE(qlcModule::RecordServerPrepare(present_, *record_, format, 0, params, buffer,
                                                server, true));
    EXPECT_TRUE(server.isEmpty());
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(RecordPageTest, ServerCapabilityChoosesRecordEx) {
    const KxRegSvr::Format& format = addFormat(2, QStringLiteral("QRTEST.Format,"));
    qint32 number = format.Number;
    ASSERT_FALSE(
        qlcModule::RecordFormatSet(context_, servers_, &factory_, *record_, number, 1, {}));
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
    server_->result = INT_MIN;
    EXPECT_TRUE(show(0));
    EXPECT_TRUE(LastErrorDescription().contains(QLatin1String("the fake server failed")));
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
        const qint32 number = addFormat(0x400).Number;
        ASSERT_FALSE(show(number)) << LastErrorDescription().toStdString();
        ASSERT_FALSE(show(number));  // again: the first pages go
        EXPECT_TRUE(record_->HasFrame);
        EXPECT_EQ(tempFiles().size(), 3);
        const QString golden = QStringLiteral("frameset-layout%1.htm").arg(layout);
        expectGolden(record_->FrameFile, golden);
        expectGolden(record_->LoanFile, QStringLiteral("second-page.htm"));
    }
}

TEST_F(RecordPageTest, NewPageForTheCallerIsWhatTheFramesetShows) {
    const qint32 number = addFormat(0x400).Number;
    QString fileName = QStringLiteral("");
    qint32 format = number;
    QString frame;
    ASSERT_FALSE(qlcModule::RecordShow(present_, *record_, 0, &fileName, format, {}, frame));
    EXPECT_FALSE(fileName.isEmpty());
    EXPECT_TRUE(record_->RecordFile.isEmpty());
    QFile frameset(record_->FrameFile);
    ASSERT_TRUE(frameset.open(QIODevice::ReadOnly));
    const QByteArray text = frameset.readAll();
    EXPECT_TRUE(
        text.contains(QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded).toLatin1()))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QUrl::fromLocalFile(record_->LoanFile).toString(QUrl::FullyEncoded).toLatin1()));
}

TEST_F(RecordPageTest, GivenPathIsRegisteredAndNothingWritten) {
    ASSERT_FALSE(show(0));
    const QString first = record_->RecordFile;
    const QString given = temp_.filePath(QStringLiteral("given.htm"));
    QString fileName = given;
    qint32 format = 0;
    QString frame;
    ASSERT_FALSE(qlcModule::RecordShow(present_, *record_, 0, &fileName, format, {}, frame));
    EXPECT_EQ(record_->RecordFile, given);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(given));
}

TEST_F(RecordPageTest, BinaryPageHoldsOnlyTheRecord) {
    const qint32 number = addFormat(0x200).Number;
    ASSERT_FALSE(show(number));
    expectGolden(record_->RecordFile, QStringLiteral("binary.htm"));
}

TEST_F(RecordPageTest, SessionRecordSetsWriteThroughTheInstalledWriter) {
    qlcModule::InstallRecordShow(context_, present_);
    record_->SetContext(context_);
    ASSERT_TRUE(record_->Context().RecordShow);
    qint32 format = 0;
    QString frame;
    ASSERT_FALSE(record_->Context().RecordShow(*record_, 0, nullptr, format, {}, frame));
    EXPECT_EQ(format, 1);
    expectGolden(record_->RecordFile, QStringLiteral("default.htm"));
}

TEST_F(RecordPageTest, NoBannerLayoutFailsClearly) {
    present_.RecordShowBanner = nullptr;
    EXPECT_TRUE(show(0));
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordShow");
}

TEST(FrameCreateTempTest, WritesTheFramesetLines) {
    QTemporaryDir dir;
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
    EXPECT_TRUE(qlcModule::FrameCreateTemp(dir.path(), other, QStringLiteral("a.htm|A;b.htm")));
    EXPECT_TRUE(other.isEmpty());
}

TEST(FontSizeTest, LevelsAndPointSizes) {
    for (qint32 level = 0; level <= 4; ++level)
        EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(HtmlZoom::HtmlRangeToFontSize(level)), level);
    EXPECT_EQ(HtmlZoom::HtmlRangeToFontSize(0), 8.0F);
    EXPECT_EQ(HtmlZoom::HtmlRangeToFontSize(7), 8.0F);
    EXPECT_EQ(HtmlZoom::HtmlRangeToFontSize(3), 12.0F);
    EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(11.5F), 2);
    EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(8.99F), 0);
    EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(40.0F), 4);
}

}  // namespace

#include "RecordPageTest.moc"
