// qrove-setup-ini: the reader set-up's INI reading and writing (qrove-reader-setup calls it),
// through the program's own INI store, so that what the set-up reads and writes is what the
// program reads. Its commands work on files the set-up names; it writes only the file a
// command names to be written, as the store writes (in place, replaced in one step).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

constexpr char kHelp[] =
    "Usage: qrove-setup-ini COMMAND FILE ...\n"
    "The INI reading and writing of qrove-reader-setup, through the program's own INI store\n"
    "(names without case, the first section and key of a name, values trimmed and without one\n"
    "pair of enclosing quotes):\n"
    "\n"
    "  value FILE SECTION KEY      prints the key's value (nothing when there is none)\n"
    "  runonce FILE                prints the RUNONCE list of section QROVE as the program runs\n"
    "                              it (RUNONCE1 ... up to the first empty), one a line\n"
    "  compare SITE ACCOUNT [KEY]  status 0 when INI file ACCOUNT holds the settings of SITE;\n"
    "                              else status 1 and the settings that differ, on one line.\n"
    "                              The keys the program writes for itself (QROVE's FirstRun,\n"
    "                              Logged, Version, RUNONCE and RunApp lists) are no setting,\n"
    "                              nor the credentials of connection KEY of QREGISTRY\n"
    "  set FILE SECTION KEY VALUE  writes the key\n"
    "  keyfile FILE PATH           makes the KeyFile of FILE's QREGISTRY, when it has one, PATH\n"
    "  merge FILE LIST [OWN [FIRST]]\n"
    "                              replaces FILE's RUNONCE list with the lines of file LIST;\n"
    "                              with OWN, the keys the program writes for itself are those\n"
    "                              of INI file OWN; with FIRST 1, FirstRun=1\n"
    "  --help (-h), --version (-V)\n"
    "\n"
    "Exit status 0; 1 for \"differs\" (compare); 2 when a file cannot be read or written or the\n"
    "command line is wrong (the reason on standard error).\n";

constexpr int kFailed = 2;

const QString kProgramSection = QStringLiteral("QROVE");
const QString kRegistrySection = QStringLiteral("QREGISTRY");

int fail(const QString& text) {
    std::fprintf(stderr, "qrove-setup-ini: %s\n", text.toUtf8().constData());
    return kFailed;
}

void print(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

// Runs `use` with a store of INI file `path`. The store takes "\" for a folder separator, as the
// program's paths were written; a set-up's file may lie in a folder whose name holds one (a
// TMPDIR), so the store is handed the file from inside its folder.
bool withStore(const QString& path, const std::function<bool(KxRtxOle::IniStore&)>& use) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name.contains(u'\\')) {
        fail(QStringLiteral("%1 is no INI file name this command takes").arg(path));
        return false;
    }
    const QString was = QDir::currentPath();
    if (!QDir::setCurrent(info.absolutePath())) {
        fail(QStringLiteral("the folder of %1 cannot be entered").arg(path));
        return false;
    }
    KxRtxOle::IniStore store(QStringLiteral("./") + name);
    const bool done = use(store);
    (void)QDir::setCurrent(was);
    return done;
}

// A file that must be there and readable: the store reads a missing or unreadable one as empty.
bool readable(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
    fail(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return false;
}

bool stored(const QString& path) {
    fail(QStringLiteral("%1 cannot be written: %2")
             .arg(path, KxRtxOle::Utility::LastErrorDescription()));
    return false;
}

bool isRunOnce(const QString& key) {
    static const QRegularExpression runOnce(QStringLiteral("^runonce[0-9]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return runOnce.match(key).hasMatch();
}

// The keys the program writes into its section at its starts and logons, but the RUNONCE list.
bool programOwn(const QString& key) {
    static const QRegularExpression own(QStringLiteral("^(firstrun|logged|version|runapp[0-9]+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return own.match(key).hasMatch();
}

// The RUNONCE list as the program reads it: RUNONCE1, RUNONCE2 ... up to the first empty.
QStringList runOnceList(const KxRtxOle::IniStore& store) {
    QStringList list;
    for (int i = 1;; ++i) {
        const QString value =
            store.Value(kProgramSection, QStringLiteral("RUNONCE%1").arg(i)).value_or(QString());
        if (value.isEmpty())
            return list;
        list.append(value);
    }
}

// A connection's value without its credentials ("[scheme//]credentials<@>path" as
// "[scheme//]path"): only the address is the site's, the program writes the login's back.
QString withoutCredentials(const QString& value) {
    const qsizetype at = value.indexOf(QStringLiteral("<@>"));
    if (at < 0)
        return value;
    const QString credentials = value.left(at);
    const qsizetype scheme = credentials.indexOf(QStringLiteral("//"));
    return (scheme >= 0 ? credentials.left(scheme + 2) : QString()) + value.mid(at + 3);
}

struct Setting {
    QString section;  // as the file spells it
    QString key;
    QString value;
};

// Every setting of a file in its order: the first section and key of each name.
std::vector<Setting> settingsOf(const KxRtxOle::IniStore& store, const QString& connection) {
    std::vector<Setting> settings;
    for (const QString& section : store.SectionNames()) {
        QStringList seen;
        for (const QString& key : store.KeyNames(section)) {
            if (seen.contains(key, Qt::CaseInsensitive))
                continue;
            seen.append(key);
            if (section.compare(kProgramSection, Qt::CaseInsensitive) == 0 &&
                (programOwn(key) || isRunOnce(key)))
                continue;
            QString value = store.Value(section, key).value_or(QString());
            if (!connection.isEmpty() &&
                section.compare(kRegistrySection, Qt::CaseInsensitive) == 0 &&
                key.compare(connection, Qt::CaseInsensitive) == 0)
                value = withoutCredentials(value);
            settings.push_back({section, key, value});
        }
    }
    return settings;
}

int compare(const QStringList& args) {
    const QString connection = args.value(2);
    std::vector<Setting> site;
    std::vector<Setting> account;
    if (!readable(args[0]) || !withStore(args[0], [&](KxRtxOle::IniStore& store) {
            site = settingsOf(store, connection);
            return true;
        }))
        return kFailed;
    // An account's file it cannot read holds none of the site's settings.
    QFile accountFile(args[1]);
    if (accountFile.open(QIODevice::ReadOnly) && !withStore(args[1], [&](KxRtxOle::IniStore& s) {
            account = settingsOf(s, connection);
            return true;
        }))
        return kFailed;
    const auto id = [](const Setting& s) {
        return std::make_pair(s.section.toLower(), s.key.toLower());
    };
    std::map<std::pair<QString, QString>, QString> accountValues;
    for (const Setting& s : account)
        accountValues.emplace(id(s), s.value);
    QStringList differing;
    for (const Setting& s : site) {
        const auto it = accountValues.find(id(s));
        if (it == accountValues.end() || it->second != s.value)
            differing.append(QStringLiteral("%2 of [%1]").arg(s.section, s.key));
        if (it != accountValues.end())
            accountValues.erase(it);
    }
    for (const Setting& s : account) {
        if (accountValues.count(id(s)) != 0)
            differing.append(QStringLiteral("%2 of [%1]").arg(s.section, s.key));
    }
    if (differing.isEmpty())
        return 0;
    print(differing.join(QStringLiteral(", ")));
    return 1;
}

int keyFile(const QStringList& args) {
    if (!readable(args[0]))
        return kFailed;
    const bool done = withStore(args[0], [&](KxRtxOle::IniStore& store) {
        if (!store.Value(kRegistrySection, QStringLiteral("KeyFile")))
            return true;
        return !store.SetValue(kRegistrySection, QStringLiteral("KeyFile"), args[1]) ||
               stored(args[0]);
    });
    return done ? 0 : kFailed;
}

int setValue(const QStringList& args) {
    if (!readable(args[0]))
        return kFailed;
    const bool done = withStore(args[0], [&](KxRtxOle::IniStore& store) {
        return !store.SetValue(args[1], args[2], args[3]) || stored(args[0]);
    });
    return done ? 0 : kFailed;
}

int merge(const QStringList& args) {
    if (!readable(args[0]) || !readable(args[1]))
        return kFailed;
    QFile listFile(args[1]);
    if (!listFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1 cannot be read").arg(args[1]));
    QStringList list = QString::fromUtf8(listFile.readAll()).split(u'\n');
    if (!list.isEmpty() && list.back().isEmpty())
        list.pop_back();

    // What the program wrote for itself into the account's file, in its order.
    std::vector<std::pair<QString, QString>> own;
    const QString ownPath = args.value(2);
    if (!ownPath.isEmpty()) {
        if (!readable(ownPath) || !withStore(ownPath, [&](KxRtxOle::IniStore& store) {
                QStringList seen;
                for (const QString& key : store.KeyNames(kProgramSection)) {
                    if (!programOwn(key) || seen.contains(key, Qt::CaseInsensitive))
                        continue;
                    seen.append(key);
                    own.emplace_back(key, store.Value(kProgramSection, key).value_or(QString()));
                }
                return true;
            }))
            return kFailed;
    }
    const bool firstRun = args.value(3) == u"1";

    const bool done = withStore(args[0], [&](KxRtxOle::IniStore& store) {
        for (const QString& key : store.KeyNames(kProgramSection)) {
            if ((isRunOnce(key) || (!ownPath.isEmpty() && programOwn(key))) &&
                store.RemoveKey(kProgramSection, key))
                return stored(args[0]);
        }
        for (const auto& [key, value] : own) {
            if (store.SetValue(kProgramSection, key, value))
                return stored(args[0]);
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (store.SetValue(kProgramSection, QStringLiteral("RUNONCE%1").arg(i + 1), list[i]))
                return stored(args[0]);
        }
        if (firstRun &&
            store.SetValue(kProgramSection, QStringLiteral("FirstRun"), QStringLiteral("1")))
            return stored(args[0]);
        return true;
    });
    return done ? 0 : kFailed;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == u"--help" || command == u"-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (command == u"--version" || command == u"-V") {
        std::printf("qrove-setup-ini %s\n", QR_PRODUCT_VERSION);
        return 0;
    }
    if (!args.isEmpty())
        args.removeFirst();
    const auto wrong = [] {
        std::fputs(kHelp, stderr);
        return kFailed;
    };
    if (command == u"value") {
        if (args.size() != 3)
            return wrong();
        if (!readable(args[0]))
            return kFailed;
        QString value;
        if (!withStore(args[0], [&](KxRtxOle::IniStore& store) {
                value = store.Value(args[1], args[2]).value_or(QString());
                return true;
            }))
            return kFailed;
        if (!value.isEmpty())
            print(value);
        return 0;
    }
    if (command == u"runonce") {
        if (args.size() != 1)
            return wrong();
        if (!readable(args[0]))
            return kFailed;
        QStringList list;
        if (!withStore(args[0], [&](KxRtxOle::IniStore& store) {
                list = runOnceList(store);
                return true;
            }))
            return kFailed;
        for (const QString& entry : list)
            print(entry);
        return 0;
    }
    if (command == u"compare")
        return args.size() == 2 || args.size() == 3 ? compare(args) : wrong();
    if (command == u"set")
        return args.size() == 4 ? setValue(args) : wrong();
    if (command == u"keyfile")
        return args.size() == 2 ? keyFile(args) : wrong();
    if (command == u"merge")
        return args.size() >= 2 && args.size() <= 4 ? merge(args) : wrong();
    return wrong();
}
