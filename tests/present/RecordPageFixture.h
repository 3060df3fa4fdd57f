/*
 * Supplies the shared set-up for record page tests: a fake format server and a fixture that opens
 * the demo catalogue and reads its first record. Set-up connects the registry, the factory, the
 * server list and the two contexts, after which a test adjusts formats or field flags, shows the
 * record and compares the page with a golden file. The registry and its logon are shared by the
 * tests in a process, so whatever a test changes there has to be undone in TearDown. Page text is
 * normalised before it is compared, because folder and file names differ from run to run.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <map>

#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/present/qlcModuleFormat.h"
#include "client/present/qlcModuleRecordPage.h"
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

inline const QString kGolden = QStringLiteral(QR_SOURCE_DIR "/tests/present/golden/");

// A format server that answers with what it was given, or fails on demand.
class FakeFormatServer final : public QObject, public Components::FormatServer {
    Q_OBJECT
    Q_INTERFACES(Components::FormatServer)
    Q_PROPERTY(QString LastError READ LastError)

public:
    bool GetCapabilities(qint32 which, QVariant& result) override {
        if (capabilityFails)
            return true;
        // Only query 4 gets the prepared value; other queries succeed with an empty QVariant.
        result = which == 4 ? capability : QVariant();
        return false;
    }
    // Record and RecordEx have separate counters, so a test can tell which entry point was used;
    // both share the same answer.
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
    // Keeps the incoming bytes in packed before overwriting the buffer with the reply. The size in
    // the reply is that of the input: spec A with 3 bytes gives "<p>SERVER A with 3 bytes</p>".
    // The reply is written even when result is set to a failure value.
    qint32 answer(const QString& spec, QByteArray& buffer) {
        packed = buffer;
        buffer = "<p>SERVER " + spec.toLatin1() + " with " + QByteArray::number(buffer.size()) +
                 " bytes</p>";
        return result;
    }
};

// The demo catalogue opened as the record set of table RECORDS on its first record, with a
// factory that makes the fake server. Each test gets back the table definition, field
// definitions and language it changed.
class RecordPageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp at once, but gtest still runs TearDown, which is why that method
        // checks record_ and table_ for null.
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
            // Set only after the logon has succeeded, so a failed attempt is tried again by the
            // next test.
            loggedOn = true;
        }
        table_ = registry_.CurrentDatabase()->Tables.Item(QStringLiteral("RECORDS"))->get();
        // These three values are the state TearDown goes back to, so they must be read before a
        // test can add formats or change the frame.
        formats_ = table_->Formats.Count();
        frameLayout_ = table_->FrameLayout;
        frameSize_ = table_->FrameSize;
        ASSERT_FALSE(factory_.Register(QStringLiteral("QRTEST.Format"), [this] {
            auto server = std::make_unique<FakeFormatServer>();
            // server_ only borrows the object: ownership goes to the caller of the factory. It
            // stays null until a server is made and then points to the latest one.
            server_ = server.get();
            return server;
        }));
        context_.Registry = &registry_;
        context_.TempDir = temp_.path();
        // The format set and the presentation context share one server list and one factory, so a
        // server made through either comes from the registration above.
        qlcModule::InstallRecordFormatSet(context_, servers_, &factory_);
        present_.FormatServers = &servers_;
        present_.Factory = &factory_;
        // The context holds the address, so a test can change fontSize_ and the next show will see
        // it.
        present_.HtmlFontSize = &fontSize_;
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
            // Added formats sit at the end, so removing the last one until the old count is
            // reached leaves the original formats in place.
            while (table_->Formats.Count() > formats_)
                EXPECT_FALSE(table_->Formats.Remove(table_->Formats.Count()));
            table_->FrameLayout = frameLayout_;
            table_->FrameSize = frameSize_;
            for (const auto& [field, flags] : fieldFlags_) {
                field->Flags = flags;
            }
        }
        EXPECT_FALSE(registry_.User().SetLanguage(QStringLiteral("IT")));
    }

    // Sets the display bits of the field definition `code`, put back at the test's end.
    void setFieldFlags(qint32 code, qint32 flags) {
        auto* item = table_->Fields.Item(QString::number(code));
        ASSERT_NE(item, nullptr) << code;
        KxRegSvr::FieldDef* field = item->get();
        // emplace does not overwrite an existing entry, so the first saved value wins: flags 1
        // changed to 2 and then to 4 go back to 1.
        fieldFlags_.emplace(field, field->Flags);
        field->Flags = flags;
    }

    static KxRegSvr::Registry& sharedRegistry() {
        static auto* registry = new KxRegSvr::Registry;  // left to the process's end
        return *registry;
    }

    // The new number is the count plus one, so with three formats the next is 4, stored under the
    // key "4". The local pointer ends with the call; the reference stays usable while the table
    // holds the format, which is until TearDown.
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
        // The folder can appear as an encoded URL or as a plain path, and the two differ once a
        // character is percent-encoded, so both forms are replaced.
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
            // Names are numbered by first appearance and a repeated name keeps its number, so
            // links between pages can still be compared. The prefix is not part of the key:
            // #QTF1A.HTM, %23QTF2B.HTM and %23QTF1A.HTM become #PAGE1.HTM, %23PAGE2.HTM and
            // %23PAGE1.HTM.
            const qint32 n = seen.emplace(bare, static_cast<qint32>(seen.size()) + 1).first->second;
            out += text.mid(last, match.capturedStart() - last) + match.captured(1) +
                   QStringLiteral("PAGE%1.HTM").arg(n);
            last = match.capturedEnd();
        }
        // Adds the text after the last name, or the whole text when no name was found.
        out += text.mid(last);
        return KxRtxOle::Utility::ToCp1252(out);
    }

    // Compares a page with its golden file; QR_UPDATE_GOLDEN=1 writes the golden file instead.
    void expectGolden(const QString& page, const QString& name) const {
        const QByteArray actual = normalised(page);
        QFile golden(kGolden + name);
        // In this mode nothing is compared, so the run says nothing about whether the page is
        // right.
        if (qEnvironmentVariableIntValue("QR_UPDATE_GOLDEN") == 1) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write(actual);
            return;
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(actual.toStdString(), golden.readAll().toStdString()) << name.toStdString();
    }

    // Sorted by name, so that lists taken before and after a step can be compared directly.
    QStringList tempFiles() const { return QDir(temp_.path()).entryList(QDir::Files, QDir::Name); }

    // Passes on the result of RecordShow and drops the frame string; a test that needs the frame
    // has to call RecordShow itself.
    bool show(qint32 format, qint32 flags = 0, QString* fileName = nullptr) {
        QString frame;
        return qlcModule::RecordShow(present_, *record_, flags, fileName, format, {}, frame);
    }

    // Members are destroyed in reverse order, so the record goes before the contexts, servers and
    // factory it was opened with, and the temporary folder goes last.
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
    float fontSize_ = 12;
    PresentContext present_;
    std::shared_ptr<qlcRecord> record_;
    std::map<KxRegSvr::FieldDef*, qint32> fieldFlags_;
};
