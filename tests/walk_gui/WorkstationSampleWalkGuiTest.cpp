// The workstation's INI file as docs/remote.md gives it ("On a workstation"), over TLS to the
// demo's server: the reader logs on through the login dialog, typing name and password, and
// finds the demo's records; qrsearch then searches from the same INI file with the credentials
// the dialog enciphered into it, and with /LOG= and /PWD= where the account's key does not open
// them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "RemoteDemo.h"

namespace {

// The lines of the INI sample that docs/remote.md saves as "workstation.ini"; "" when there is
// none.
QString WorkstationSample() {
    QFile doc(QStringLiteral(QR_SOURCE_DIR "/docs/remote.md"));
    if (!doc.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(doc.readAll()).split(u'\n');
    const qsizetype mark =
        lines.indexOf(QStringLiteral("<!-- run: saved as \"workstation.ini\" -->"));
    if (mark < 0 || lines.value(mark + 1) != u"```ini")
        return {};
    QString sample;
    for (qsizetype i = mark + 2; i < lines.size() && lines[i] != u"```"; ++i)
        sample += lines[i] + u'\n';
    return sample;
}

// qrsearch's search of the demo's author on INI file `ini` with `switches`, its output; the
// reader's data folder is `data` (no key of the program's there).
QString Search(const QString& ini, const QStringList& switches, const QString& data) {
    QProcess search;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    search.setProcessEnvironment(env);
    search.setProcessChannelMode(QProcess::MergedChannels);
    search.start(QStringLiteral(QR_QRSEARCH_PATH),
                 QStringList{QStringLiteral("--ini"), ini} + switches +
                     QStringList{QStringLiteral("--query"), QStringLiteral("SIMPLE"),
                                 QStringLiteral("--row"), QStringLiteral("AUTORE=Calvino*"),
                                 QStringLiteral("--records"), QStringLiteral("3")});
    if (!search.waitForFinished(60000)) {
        search.kill();
        search.waitForFinished();
        return QStringLiteral("qrsearch did not end");
    }
    return QString::fromUtf8(search.readAll());
}

TEST(WorkstationSampleWalkGuiTest, TheProgramAndQrsearchFindTheRecordsFromTheSample) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    const QString sample = WorkstationSample();
    ASSERT_TRUE(sample.contains(QStringLiteral("File=<?><@>"))) << sample.toStdString();

    // The demo's server over TLS, with the certificate of a test server ("localhost").
    const QString certificates = QStringLiteral(QR_SOURCE_DIR "/tests/remote/data");
    DemoServer server;
    ASSERT_TRUE(server.Set(QStringLiteral("QRSERVE"), QStringLiteral("Certificate"),
                           certificates + QStringLiteral("/server.crt")));
    ASSERT_TRUE(server.Set(QStringLiteral("QRSERVE"), QStringLiteral("PrivateKey"),
                           certificates + QStringLiteral("/server.key")));
    QString error;
    ASSERT_TRUE(server.Start(error)) << error.toStdString();

    // The workstation: the demo's registry made remote, and the sample as its INI file with this
    // machine's folders, the server's address and its certificate's name in place of the
    // sample's, as "On one machine" makes it.
    DemoRun run(server.Port());
    ASSERT_TRUE(run.ready);
    const QString ini = run.dir.filePath(QStringLiteral("SORBELA.INI"));
    {
        QString text = sample;
        text.replace(QStringLiteral("/opt/qrove/site/registry.json"),
                     run.dir.filePath(QStringLiteral("registry.json")));
        text.replace(QStringLiteral("/opt/qrove/site/server.crt"),
                     certificates + QStringLiteral("/server.crt"));
        text.replace(QStringLiteral("catalog.example:7400"),
                     QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        text.replace(QStringLiteral("ServerName=catalog.example"),
                     QStringLiteral("ServerName=localhost"));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(file.write(text.toUtf8()), 0);
    }

    // The reader types name and password into the login dialog and searches the author.
    {
        WalkLog log(WalkFolder() + QStringLiteral("-workstation-sample"));
        QRoveProgram program(run.CommandLine());
        ShownBoxes boxes;
        QString userShown = QStringLiteral("-");
        ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program, &userShown));
        EXPECT_TRUE(userShown.isEmpty()) << userShown.toStdString();
        MainFrmView& main = *program.MainWindow();
        ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
        ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));
        EXPECT_EQ(Top(main)->Browse().Keys, 5);
        log.Shot(program.Frame(), "calvino");
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
        log.Print({});
    }
    // What the dialog took is kept enciphered, with the key made beside the INI file.
    QFile keptFile(ini);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    const QString kept = QString::fromUtf8(keptFile.readAll());
    EXPECT_TRUE(kept.contains(QRegularExpression(QStringLiteral("^File=<\\*>.*,<\\*>.*<@>"),
                                                 QRegularExpression::MultilineOption)))
        << kept.toStdString();
    ASSERT_TRUE(QFileInfo::exists(run.dir.filePath(QStringLiteral("qrove.key"))));

    // qrsearch from the same INI file: the program's key beside it opens the credentials.
    QTemporaryDir readerData;
    const QString found = Search(ini, {}, readerData.path());
    EXPECT_TRUE(found.contains(QStringLiteral("5 hits"))) << found.toStdString();

    // The same INI file where no key opens its credentials: the switches stand for them.
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("SORBELA.INI"));
    ASSERT_TRUE(QFile::copy(ini, copy));
    const QString unopened = Search(copy, {}, readerData.path());
    EXPECT_FALSE(unopened.contains(QStringLiteral("5 hits"))) << unopened.toStdString();
    const QString switched = Search(
        copy, {QStringLiteral("/LOG=lettore"), QStringLiteral("/PWD=lettore")}, readerData.path());
    EXPECT_TRUE(switched.contains(QStringLiteral("5 hits"))) << switched.toStdString();
}

}  // namespace
