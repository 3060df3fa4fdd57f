/*
 * Gives the loan tests a session whose loan servers are fakes. The fixture registers the databases
 * and a factory; code under test asks the factory for a server, `configure` adjusts the new fake,
 * and the fake then writes its calls to the one list the test compares. Failure and answer travel
 * apart: a member returns true when it fails, and what the server says goes into `answer`. Since
 * `configure` runs when a fake is made, it has to be set before the server is started; later
 * changes go through the pointers in `fakes_`.
 */
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>

#include "client/loans/LoanContext.h"
#include "platform/components/Factory.h"
#include "platform/components/LoanServer.h"
#include "platform/components/ParamBag.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

// A scripted loan server: every call is written to `Calls` (shared by all fakes of a test) as
// "Member(args)", and the answers come from the public settings.
class FakeLoanServer final : public QObject, public Components::LoanServer {
    Q_OBJECT
    Q_INTERFACES(Components::LoanServer)

public:
    // The list is not owned and must outlive the fake, whose destructor still writes to it; a null
    // list turns the log off.
    explicit FakeLoanServer(QStringList* calls) : calls_(calls) {}
    ~FakeLoanServer() override { log(QStringLiteral("~")); }

    // OpenDatabase: answer (empty: null), or raise.
    Answer OpenAnswer = false;
    // Goes before OpenAnswer: the call is logged, raises error 77 and leaves the answer untouched.
    bool OpenRaises = false;
    bool HasQObj = true;
    bool HasCapabilities = true;
    // This is what GetCapabilities answers, true meaning that it declines; the version is filled
    // in even then, so a caller has to look at the answer first.
    bool CapabilitiesDeclines = false;
    qint32 Version = 2;
    Answer Reply = QVariant(QStringLiteral("ok"));  // of the loan members
    bool Raises = false;                            // the loan members raise
    bool Fails = false;  // the loan members fail as a plug-in does, the reason left with Fail
    bool Hangs = false;  // the loan members never return
    QObject* QObj = nullptr;

    bool SetQObj(QObject* queryServer) override {
        if (!HasQObj)
            return Unsupported("QObj");
        QObj = queryServer;
        return false;
    }
    bool OpenDatabase(Answer& answer, QString& path, KxRegSvr::Registry* registry) override {
        // Logged before the outcome is decided, so an open that raises shows up in the list as
        // well. "REG" or "-" tells whether a registry was handed over.
        log(QStringLiteral("OpenDatabase(%1,%2)").arg(path, registry ? "REG" : "-"));
        if (OpenRaises) {
            Err::Raise(77, QStringLiteral("Fake"), QStringLiteral("open raised"));
            return true;
        }
        answer = OpenAnswer;
        return false;
    }
    bool InitLoans(Answer& answer) override {
        log(QStringLiteral("InitLoans()"));
        // The handle that later shows up in the log as the first argument of calls made for this
        // session, as in "LoanShow(H1,arg)".
        answer = QStringLiteral("H1");
        return false;
    }
    void ShutDown() override { log(QStringLiteral("ShutDown()")); }
    bool LastError(QVariant& number, QVariant& description, QVariant& source) override {
        number = 1234;
        description = QStringLiteral("server refused");
        source = QStringLiteral("FakeSource");
        return false;
    }
    bool GetCapabilities(Answer& answer, QString& command, qint32& version) override {
        // A refusal for lack of support is not logged, unlike one by CapabilitiesDeclines.
        if (!HasCapabilities)
            return Unsupported("GetCapabilities");
        log(QStringLiteral("GetCapabilities(%1)").arg(command));
        answer = CapabilitiesDeclines;
        version = Version;
        return false;
    }
    bool LoanExecute(Answer& answer, QVariantList& arguments) override {
        log(QStringLiteral("LoanExecute(%1)").arg(join(arguments)));
        // The last argument is overwritten after logging: the log shows what arrived, and the
        // caller's list shows whether it was passed through or copied. LoanShow and UserCodeTest
        // do the same with their text and first value.
        if (!arguments.isEmpty())
            arguments.last() = QStringLiteral("changed");
        return reply(answer);
    }
    bool LoanShow(Answer& answer, const QString& handle, QString& text) override {
        log(QStringLiteral("LoanShow(%1,%2)").arg(handle, text));
        text = QStringLiteral("changed");
        return reply(answer);
    }
    bool Visnre(Answer& answer, const QString& handle, QString& first, QString& second) override {
        log(QStringLiteral("Visnre(%1,%2,%3)").arg(handle, first, second));
        return reply(answer);
    }
    bool UserLoanGet(Answer& answer, QVariantList& arguments) override {
        log(QStringLiteral("UserLoanGet(%1)").arg(join(arguments)));
        return reply(answer);
    }
    bool UserCodeTest(Answer& answer, QVariant& first, QVariant& second) override {
        log(QStringLiteral("UserCodeTest(%1,%2)").arg(first.toString(), second.toString()));
        first = QStringLiteral("changed");
        return reply(answer);
    }

    bool LoanAction(Answer& answer, QString& transaction, Components::ParamBag& bag) override {
        log(QStringLiteral("LoanAction(%1)").arg(transaction));
        // Kept before the fake writes its own values, so a test sees the bag as the caller filled
        // it.
        LastBag = bag;
        // A null page leaves HTMLFILE as it was, while an empty but non-null one overwrites it.
        if (!ActionPage.isNull())
            bag.Set(QStringLiteral("HTMLFILE"), ActionPage);
        // These come after the page, so an HTMLFILE entry here wins over ActionPage.
        for (auto it = ActionSets.cbegin(); it != ActionSets.cend(); ++it)
            bag.Set(it.key(), it.value());
        // The bag has been changed by now, even when the call goes on to raise. Only Raises leads
        // into `reply` here: with Fails or Hangs alone LoanAction still gives ActionAnswer.
        if (Raises)
            return reply(answer);
        answer = ActionAnswer;
        return false;
    }
    QString ActionPage;       // what LoanAction leaves in HTMLFILE; null: what it was given
    Answer ActionAnswer = 0;  // LoanAction's answer
    QVariantMap ActionSets;   // values LoanAction leaves in the bag
    Components::ParamBag LastBag;

private:
    // The type name is written next to the value so that a conversion on the way shows: 7000 sent
    // as an int and received as 16 bits reads "7000:short".
    static QString join(const QVariantList& values) {
        QStringList texts;
        for (const QVariant& v : values)
            texts.append(v.toString() + QLatin1Char(':') + QLatin1String(v.typeName()));
        return texts.join(u',');
    }
    // Hangs is looked at first, then Raises, then Fails, and Reply is given only when none is set.
    // Raises puts the error on the program's own stack, while Fails goes through Fail; neither
    // touches `answer`.
    bool reply(Answer& answer) {
        while (Hangs)
            QThread::sleep(60);
        if (Raises) {
            Err::Raise(88, QStringLiteral("Fake"), QStringLiteral("member raised"));
            return true;
        }
        if (Fails)
            return Fail(89, QStringLiteral("FakePlugin"), QStringLiteral("member failed"));
        answer = Reply;
        return false;
    }
    void log(const QString& call) {
        if (calls_ != nullptr)
            calls_->append(call);
    }
    QStringList* calls_;
};

// A session with databases A, B and C (current A) and a factory that makes fakes under
// "FAKE.LOANS" and "TALVORIS.LOANS"; `configure` adjusts each new fake.
class LoanFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The error state is shared by the whole program, so what an earlier test left would
        // otherwise be read as this one's.
        KxRtxOle::Utility::ErrorClear();
        for (const char* name : {"A", "B", "C"}) {
            auto db = std::make_shared<KxRegSvr::Database>();
            db->Name = QLatin1String(name);
            db->FilePrefix = QLatin1String(name);
            db->LoanFlags = 0x23;
            // The name before the semicolon is the one the factory below registers its fake under.
            db->LoanServer = QStringLiteral("FAKE.LOANS;base::VERSION=2");
            // The registry gets the same object, so a change made through `db` is seen by the code
            // under test.
            databases_.push_back(db);
            ASSERT_FALSE(registry_.Databases().Add(db, db->Name));
        }
        ASSERT_FALSE(registry_.SelectDatabase(QStringLiteral("A")));
        for (const char* progId : {"FAKE.LOANS", "TALVORIS.LOANS"}) {
            ASSERT_FALSE(factory_.Register(QLatin1String(progId), [this] {
                auto fake = std::make_unique<FakeLoanServer>(&calls_);
                if (configure)
                    configure(*fake);
                // The plain pointer is taken before ownership passes to the caller, and is valid
                // only while that server lives.
                fakes_.push_back(fake.get());
                return fake;
            }));
        }
        context_.Registry = &registry_;
        context_.Factory = &factory_;
        // The text repeats its key, so a test can tell which message was asked for without the
        // real texts.
        context_.Message = [](const QString& key) { return QStringLiteral("TEXT OF ") + key; };
    }
    // Releases the servers while `calls_` still exists. `registry_` is declared first and
    // destroyed last, so a fake it still held would write its "~" to a list already gone.
    void TearDown() override { registry_.LoanServers().Clear(); }

    // 0, 1 and 2 stand for A, B and C, in the order SetUp made them; the index is not checked.
    KxRegSvr::Database& db(qint32 i) { return *databases_[static_cast<size_t>(i)]; }

    KxRegSvr::Registry registry_;
    std::vector<std::shared_ptr<KxRegSvr::Database>> databases_;
    Components::Factory factory_;
    LoanContext context_;
    QStringList calls_;
    std::vector<FakeLoanServer*> fakes_;  // not owned; the last made is at the back
    std::function<void(FakeLoanServer&)> configure;
};
