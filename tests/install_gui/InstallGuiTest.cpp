#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "GuiAppEnvironment.h"
#include "TestFiles.h"
#include "XServerInput.h"

namespace {

char kInstallGuiName[] = "install_gui_tests";

[[maybe_unused]] const ::testing::Environment* const kInstallEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment(kInstallGuiName));

// The time between two keys a quick reader types.
constexpr int kInstallKeyPaceMs = 100;

// The keys (X key names) typed through the X server at a quick reader's pace, the first at once,
// wherever the program has put the keyboard.
void TypedAtPace(XServerInput& x, const QStringList& keys) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            QTest::qWait(kInstallKeyPaceMs);
        EXPECT_TRUE(x.Key(qPrintable(keys.at(i)))) << "no key " << keys.at(i).toStdString();
    }
}

// The X id of a window of the program `process` that the X server shows and that is not among
// `answered`, as soon as the server shows it, titled `title` when one is given; 0 when the
// program ends first or none comes within `waitMs`.
unsigned long NewWindowShown(XServerInput& x, const QProcess& process,
                             const QList<unsigned long>& answered, int waitMs,
                             const QString& title = {}) {
    unsigned long window = 0;
    (void)QTest::qWaitFor(
        [&] {
            for (const XServerInput::Shown& shown : x.ShownWindowsOf(process.processId())) {
                if (!answered.contains(shown.id) && (title.isEmpty() || shown.title == title))
                    window = shown.id;
            }
            return window != 0 || process.state() == QProcess::NotRunning;
        },
        waitMs);
    return process.state() == QProcess::NotRunning ? 0 : window;
}

// Every file and folder below `root` with its size and time, to see that nothing was written.
QStringList Listing(const QString& root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(info.filePath(), QString::number(info.isDir() ? 0 : info.size()),
                                QString::number(info.lastModified().toMSecsSinceEpoch())));
    }
    entries.sort();
    return entries;
}

// Takes the write rights from every file and folder below `root`, or gives them back.
void SetWritable(const QString& root, bool writable) {
    const QFileDevice::Permissions write =
        QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup;
    QStringList paths{root};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink())
            paths.append(path);
    }
    for (const QString& path : paths) {
        QFile file(path);
        file.setPermissions(writable ? file.permissions() | write : file.permissions() & ~write);
    }
}

struct ScopeExit {
    std::function<void()> run;
    ~ScopeExit() { run(); }
};

// Runs a program to its end; its standard output, or "" with a failure added.
QString RunToEnd(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not end";
        return {};
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << output.toStdString();
    return output;
}

}  // namespace

// A library's machine: the package's layout in a prefix nobody may write, an ordinary reader's
// account with folders of its own, no OEM switch. The reader types the password into the login
// dialog; the program keeps the enciphered credentials, its key, temp files and saved sets in the
// reader's folders and finds its plug-ins and script host relative to itself.
TEST(InstallGuiTest, ReaderLogsOnToTheInstalledProgramWithoutOem) {
    QTemporaryDir prefixDir(QStringLiteral(QR_BUILD_DIR "/install-test-XXXXXX"));
    ASSERT_TRUE(prefixDir.isValid());
    const QString prefix = prefixDir.path();
    ScopeExit restore{[&prefix] { SetWritable(prefix, true); }};
    RunToEnd(QStringLiteral(QR_CMAKE_COMMAND),
             {QStringLiteral("--install"), QStringLiteral(QR_BUILD_DIR), QStringLiteral("--prefix"),
              prefix, QStringLiteral("--strip")},
             300000);

    // Where things land.
    for (const char* path : {"bin/QRove",
                             "bin/QRSHELL",
                             "bin/KxAutoList",
                             "bin/qrsearch",
                             "bin/qrserve",
                             "bin/mkcatalog",
                             "bin/mkfiltersdb",
                             "bin/qr-pwhash",
                             "bin/qr-credential",
                             "lib/qrove/qrscript",
                             "lib/qrove/plugins/qr_marcexport.so",
                             "share/qrove/demo/registry/registry.json",
                             "share/qrove/demo/catalog/DEMOREC.DBI",
                             "share/qrove/demo/Filters/Filters.qfa",
                             "share/applications/qrove.desktop",
                             "share/icons/hicolor/scalable/apps/qrove.svg",
                             "share/doc/qrove/README.md",
                             "share/doc/qrove/docs/registry.md",
                             "share/man/man1/QRove.1",
                             "share/man/man1/qrsearch.1"})
        EXPECT_TRUE(QFileInfo::exists(prefix + u'/' + QLatin1String(path))) << path;
    // No path of the build tree to fall back on.
    for (const char* program : {"bin/QRove", "lib/qrove/qrscript"}) {
        QFile file(prefix + u'/' + QLatin1String(program));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << program;
        EXPECT_FALSE(file.readAll().contains(QByteArrayLiteral(QR_BUILD_DIR))) << program;
    }

    SetWritable(prefix, false);
    const QStringList before = Listing(prefix);

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.filePath(QStringLiteral("data"));
    const QString config = home.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/QRove")));
    {
        QFile ini(config + QStringLiteral("/QRove/SORBELA.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[QREGISTRY]\nFile=lettore<@>%1/share/qrove/demo/registry/"
                                 "registry.json\nAskPwd=1\n")
                      .arg(prefix)
                      .toUtf8());
    }
    const QString shot = home.filePath(QStringLiteral("first.png"));

    QProcess qrove;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QROVE_SCREENSHOT"), shot);
    qrove.setProcessEnvironment(env);
    qrove.setWorkingDirectory(home.path());
    qrove.setProcessChannelMode(QProcess::MergedChannels);
    XServerInput x;
    ASSERT_TRUE(x.Available()) << "no X server to type through";
    // The mouse lies in a corner, away from the program's windows.
    x.MoveTo(QPoint(0, 0));
    qrove.start(prefix + QStringLiteral("/bin/QRove"), {});
    ASSERT_TRUE(qrove.waitForStarted(10000));

    // The reader types the password into the login dialog, which opens on it, as soon as the X
    // server shows it: the program's one window while it asks.
    ASSERT_NE(NewWindowShown(x, qrove, {}, 60000), 0UL)
        << QString::fromLocal8Bit(qrove.readAll()).toStdString();
    TypedAtPace(x, {QStringLiteral("l"), QStringLiteral("e"), QStringLiteral("t"),
                    QStringLiteral("t"), QStringLiteral("o"), QStringLiteral("r"),
                    QStringLiteral("e"), QStringLiteral("Return")});
    const bool ended = qrove.waitForFinished(120000);
    if (!ended)
        qrove.kill();
    const QString said = QString::fromLocal8Bit(qrove.readAll());
    ASSERT_TRUE(ended) << said.toStdString();
    EXPECT_EQ(qrove.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("written"))) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(shot));

    // The credentials kept enciphered, with the key in the reader's own folder.
    QFile ini(config + QStringLiteral("/QRove/SORBELA.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(stored.contains(QStringLiteral("File=<*>"))) << stored.toStdString();
    const QFileInfo key(data + QStringLiteral("/QRove/qrove.key"));
    EXPECT_TRUE(key.isFile());
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/QRove/TEMP")).isDir());
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/QRove/FILTERS")).isDir());

    // Nothing written into the installation.
    EXPECT_EQ(Listing(prefix), before);
}

namespace {

// Runs `program` with `input` on its standard input and the environment `env`; its exit code, and
// its output (both channels) in `said`.
int RunWith(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
            const QByteArray& input, QString& said) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        said = program + QStringLiteral(" did not end");
        return -1;
    }
    said = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A reader's account of the home `home` (its XDG folders the default ones below it), with the
// set-up's helpers on the search path, as the package lays them beside it.
QProcessEnvironment ReaderEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("PATH"),
               QStringLiteral(QR_BUILD_DIR "/tools/mkfiltersdb:" QR_BUILD_DIR "/tools/pwhash:") +
                   env.value(QStringLiteral("PATH")));
    return env;
}

// The demo reader's connection line for a site's INI file, as docs/install.md makes it: the
// credentials enciphered with the site's key `keyFile` (made when missing), in `said`.
int SiteCredentials(const QString& keyFile, const QProcessEnvironment& env, QString& said) {
    return RunWith(
        QStringLiteral(QR_BUILD_DIR "/tools/pwhash/qr-credential"),
        {QStringLiteral("--stdin"), QStringLiteral("--key-file"), keyFile, QStringLiteral("--user"),
         QStringLiteral("lettore"), QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json")},
        env, "lettore\n", said);
}

}  // namespace

// A terminal's reader set up from the site's files (enciphered credentials and the site's key)
// starts the program, which logs on by itself and writes its own state into the reader's INI
// file; setting the account up again after each logon passes and changes nothing.
TEST(InstallGuiTest, SettingUpAgainAfterLogonsChangesNothing) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString site = scratch.filePath(QStringLiteral("site"));
    const QString home = scratch.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(site) && QDir().mkpath(home));
    const QProcessEnvironment env = ReaderEnvironment(home);

    // The site's INI file, as docs/install.md makes it: the reader's credentials enciphered with
    // the site's key, which the INI file names.
    QString said;
    ASSERT_EQ(SiteCredentials(site + QStringLiteral(".key"), env, said), 0) << said.toStdString();
    {
        QFile ini(site + QStringLiteral("/SORBELA.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[QREGISTRY]\r\n" + said.trimmed().toUtf8() + "\r\nKeyFile=" + site.toUtf8() +
                  ".key\r\nDataDir=" QR_BUILD_DIR "\r\n");
    }
    const QStringList setUp{QStringLiteral("--key"), site + QStringLiteral(".key"), site};
    ASSERT_EQ(RunWith(QStringLiteral(QR_READER_SETUP), setUp, env, {}, said), 0)
        << said.toStdString();
    const QString ini = home + QStringLiteral("/.config/QRove/SORBELA.INI");
    const QByteArray setUpIni = TestFiles::ReadAll(ini);

    // The first page of each logon, to be looked at.
    const QString pictures = QStringLiteral(QR_BUILD_DIR "/demo-run/install-logons");
    ASSERT_TRUE(QDir().mkpath(pictures));
    for (int logon = 1; logon <= 2; ++logon) {
        const QString shot = pictures + QStringLiteral("/logon%1.png").arg(logon);
        QFile::remove(shot);
        QProcessEnvironment start = env;
        start.insert(QStringLiteral("QROVE_SCREENSHOT"), shot);
        ASSERT_EQ(RunWith(QStringLiteral(QR_BUILD_DIR "/client/app/QRove"), {}, start, {}, said), 0)
            << said.toStdString();
        ASSERT_TRUE(QFileInfo::exists(shot)) << logon << ": " << said.toStdString();
        const QByteArray loggedOn = TestFiles::ReadAll(ini);
        // The program's own state, written at its start.
        if (logon == 1) {
            EXPECT_NE(loggedOn, setUpIni);
            EXPECT_TRUE(loggedOn.contains("Logged=")) << loggedOn.toStdString();
        }
        const QStringList before = Listing(home);
        EXPECT_EQ(RunWith(QStringLiteral(QR_READER_SETUP), setUp, env, {}, said), 0)
            << logon << ": " << said.toStdString();
        EXPECT_EQ(Listing(home), before) << logon;
        EXPECT_EQ(TestFiles::ReadAll(ini), loggedOn) << logon;
    }
}

namespace {

// The value of `key` in section QROVE of INI file `ini` as the program reads it ("" for none).
QString ProgramSetting(const QString& ini, const char* key) {
    for (const QByteArray& raw : TestFiles::ReadAll(ini).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String(key) + u'=', Qt::CaseInsensitive))
            return line.mid(static_cast<qsizetype>(qstrlen(key)) + 1);
    }
    return {};
}

}  // namespace

// A site's RUNONCE entries run at a reader's logons after the set-up, each once: the one the site
// has when the account is set up at the account's first start, with the profile's run-once list
// (its release stamp lands in the INI file the program reads); one the site adds later, given by
// the set-up's --replace, at the next start, and the first not again. Each entry fetches a file
// of the site's into the reader's folder (DATI): the file there is the entry's run, and once
// taken away it stays away.
TEST(InstallGuiTest, SiteRunOnceEntriesRunAtTheNextLogonOnce) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString site = scratch.filePath(QStringLiteral("site"));
    const QString home = scratch.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(site) && QDir().mkpath(home));
    const QProcessEnvironment env = ReaderEnvironment(home);
    ASSERT_TRUE(TestFiles::WriteAll(site + QStringLiteral("/welcome.txt"), "first\n"));
    ASSERT_TRUE(TestFiles::WriteAll(site + QStringLiteral("/update.txt"), "later\n"));
    const auto fetch = [&site](const char* name) {
        return QStringLiteral("PELRUN.PelRunDll,ACTION=DOWNLOAD;SOURCE=file://%1/%2;TARGET=DATI/%2")
            .arg(site, QLatin1String(name))
            .toUtf8();
    };
    // The site's INI file as docs/install.md makes it, with a RUNONCE entry.
    QString said;
    ASSERT_EQ(SiteCredentials(site + QStringLiteral(".key"), env, said), 0) << said.toStdString();
    const QByteArray settings =
        "[QREGISTRY]\r\n" + said.trimmed().toUtf8() + "\r\nKeyFile=" + site.toUtf8() +
        ".key\r\nDataDir=" QR_BUILD_DIR "\r\n[QROVE]\r\nRUNONCE1=" + fetch("welcome.txt") + "\r\n";
    ASSERT_TRUE(TestFiles::WriteAll(site + QStringLiteral("/SORBELA.INI"), settings));
    const QString key = site + QStringLiteral(".key");

    ASSERT_EQ(RunWith(QStringLiteral(QR_READER_SETUP), {QStringLiteral("--key"), key, site}, env,
                      {}, said),
              0)
        << said.toStdString();
    const QString ini = home + QStringLiteral("/.config/QRove/SORBELA.INI");
    const QString folder = home + QStringLiteral("/.local/share/QRove");
    EXPECT_EQ(ProgramSetting(ini, "FirstRun"), QStringLiteral("1"));

    const auto logOn = [&](int logon) {
        QProcessEnvironment start = env;
        start.insert(QStringLiteral("QROVE_SCREENSHOT"),
                     scratch.filePath(QStringLiteral("logon%1.png").arg(logon)));
        QString output;
        EXPECT_EQ(RunWith(QStringLiteral(QR_BUILD_DIR "/client/app/QRove"), {}, start, {}, output),
                  0)
            << logon << ": " << output.toStdString();
    };
    const QString welcome = folder + QStringLiteral("/DATI/welcome.txt");
    const QString update = folder + QStringLiteral("/DATI/update.txt");

    logOn(1);
    EXPECT_EQ(TestFiles::ReadAll(welcome), QByteArray("first\n"));
    EXPECT_EQ(ProgramSetting(ini, "FirstRun"), QStringLiteral("0"));
    EXPECT_EQ(ProgramSetting(ini, "RUNONCE1"), QString());
    // The profile's run-once list ran too: its release stamp is in the INI file the program
    // reads, and no other INI file was made beside the reader's files.
    EXPECT_EQ(ProgramSetting(ini, "Version"), QStringLiteral("0.1.0"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/SORBELA.INI")));

    ASSERT_TRUE(QFile::remove(welcome));
    logOn(2);
    EXPECT_FALSE(QFileInfo::exists(welcome)) << "the entry ran again";

    // The site adds two entries, a download and a release of its own; the set-up refuses without
    // --replace and gives them with it.
    ASSERT_TRUE(TestFiles::WriteAll(site + QStringLiteral("/SORBELA.INI"),
                                    settings + "RUNONCE2=" + fetch("update.txt") +
                                        "\r\nRUNONCE3=PELRUN.PelRunDll,ACTION=RELEASESET;"
                                        "RELEASE=0.2.0\r\n"));
    EXPECT_EQ(RunWith(QStringLiteral(QR_READER_SETUP), {QStringLiteral("--key"), key, site}, env,
                      {}, said),
              1)
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("update.txt"))) << said.toStdString();
    ASSERT_EQ(
        RunWith(QStringLiteral(QR_READER_SETUP),
                {QStringLiteral("--replace"), QStringLiteral("--key"), key, site}, env, {}, said),
        0)
        << said.toStdString();
    logOn(3);
    EXPECT_EQ(TestFiles::ReadAll(update), QByteArray("later\n"));
    EXPECT_FALSE(QFileInfo::exists(welcome)) << "the first entry ran again";
    EXPECT_EQ(ProgramSetting(ini, "FirstRun"), QStringLiteral("0"));
    // The later entries ran alone: the profile's run-once list, whose release stamp is 0.1.0,
    // did not run again over the site's release.
    EXPECT_EQ(ProgramSetting(ini, "Version"), QStringLiteral("0.2.0"));
    EXPECT_EQ(ProgramSetting(ini, "RunOnceOnly"), QString());

    ASSERT_TRUE(QFile::remove(update));
    logOn(4);
    EXPECT_FALSE(QFileInfo::exists(update)) << "the later entry ran again";
    // Set up again after the logons: nothing is new, nothing changes.
    const QStringList before = Listing(home);
    EXPECT_EQ(RunWith(QStringLiteral(QR_READER_SETUP), {QStringLiteral("--key"), key, site}, env,
                      {}, said),
              0)
        << said.toStdString();
    EXPECT_EQ(Listing(home), before);
}

namespace {

struct FailedStart {
    const char* name;
    const char* registry;  // the INI file's File; "@" is the scratch folder
    const char* says;      // on standard error
    friend void PrintTo(const FailedStart& c, std::ostream* os) { *os << c.name; }
};

class FailedStartGuiTest : public ::testing::TestWithParam<FailedStart> {};

// A start that fails on its registry says why on standard error too (a terminal, a service's
// journal), besides the box the reader closes, and ends with status 1.
TEST_P(FailedStartGuiTest, SaysWhyOnStandardError) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/QRove")));
    {
        QFile broken(home.filePath(QStringLiteral("broken.json")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("{ \"Format\": 1, \"Name\": ");
        QFile ini(config + QStringLiteral("/QRove/SORBELA.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[QREGISTRY]\nFile=lettore<@>%1\n")
                      .arg(QString::fromUtf8(GetParam().registry).replace(u'@', home.path()))
                      .toUtf8());
    }
    QProcess qrove;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    qrove.setProcessEnvironment(env);
    qrove.setWorkingDirectory(home.path());
    XServerInput x;
    ASSERT_TRUE(x.Available()) << "no X server to type through";
    // The mouse lies in a corner, away from the program's boxes.
    x.MoveTo(QPoint(0, 0));
    qrove.start(QStringLiteral(QR_BUILD_DIR "/client/app/QRove"), {});
    ASSERT_TRUE(qrove.waitForStarted(10000));
    // The reader closes each box (the program's boxes are titled with its name) by Enter as soon
    // as the X server shows it, until the program ends. A box still there once its Enter has gone
    // by has lost the key: no new box comes.
    QList<unsigned long> answered;
    QStringList boxes;
    for (int box = 0; box < 5 && qrove.state() != QProcess::NotRunning; ++box) {
        const unsigned long shown =
            NewWindowShown(x, qrove, answered, 60000, QStringLiteral("Sorbela"));
        if (shown == 0)
            break;
        answered.append(shown);
        boxes.append(QStringLiteral("%1 (keyboard %2 as it showed)")
                         .arg(shown)
                         .arg(x.KeyboardWindow() == shown ? QStringLiteral("there")
                                                          : QStringLiteral("elsewhere")));
        TypedAtPace(x, {QStringLiteral("Return")});
    }
    const bool ended =
        QTest::qWaitFor([&qrove] { return qrove.state() == QProcess::NotRunning; }, 60000);
    QStringList left;
    for (const XServerInput::Shown& shown : x.ShownWindowsOf(qrove.processId()))
        left.append(QStringLiteral("%1 \"%2\"").arg(shown.id).arg(shown.title));
    if (!ended)
        qrove.kill();
    const QString said = QString::fromLocal8Bit(qrove.readAllStandardError());
    ASSERT_TRUE(ended) << "boxes answered: " << boxes.join(QStringLiteral(", ")).toStdString()
                       << "; still on the screen: " << left.join(QStringLiteral(", ")).toStdString()
                       << "; the keys go to " << x.KeyboardWindow() << "; " << said.toStdString();
    EXPECT_EQ(qrove.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qrove.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromUtf8(GetParam().says).replace(u'@', home.path())))
        << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Registries, FailedStartGuiTest,
                         ::testing::Values(FailedStart{"missing", "/nonexistent/registry.json",
                                                       "/nonexistent/registry.json"},
                                           FailedStart{"broken", "@/broken.json",
                                                       "@/broken.json: non è un documento JSON"}),
                         [](const ::testing::TestParamInfo<FailedStart>& info) {
                             return info.param.name;
                         });

}  // namespace
