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
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/ConnectionString.h"
#include "platform/session/Registry.h"
#include "platform/ui/UiLanguage.h"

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
    "                              of INI file OWN; with FIRST 1, the entries run at the next\n"
    "                              start: FirstRun=1, and RunOnceOnly=1 when the account's\n"
    "                              first run already ran (they then run alone)\n"
    "  start FILE AS KEY           what the program does at its start with INI file FILE lying\n"
    "                              at AS (its relative names are from AS's folder), KEY being\n"
    "                              its own key file: prints three lines, the key file of the\n"
    "                              credentials, the registry file it reads (empty for none or\n"
    "                              another scheme) and the connection's key (URL or File) when\n"
    "                              the start asks the reader for the credentials (else empty)\n"
    "  opens FILE KEY              status 0 when the credentials FILE keeps for the registry\n"
    "                              open with key file KEY as the program opens them at its\n"
    "                              start (or it asks for them, or keeps none); else status 1\n"
    "                              and the reason\n"
    "  --help (-h), --version (-V)\n"
    "\n"
    "Exit status 0; 1 for \"differs\" (compare) or \"does not open\" (opens); 2 when a file cannot "
    "be read or written or the\n"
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

// The keys the program writes into its section at its starts and logons (and RunOnceOnly, which
// the program clears), but the RUNONCE list.
bool programOwn(const QString& key) {
    static const QRegularExpression own(
        QStringLiteral("^(firstrun|runonceonly|logged|version|runapp[0-9]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    return own.match(key).hasMatch();
}

// The RUNONCE list as the program reads it: RUNONCE1, RUNONCE2 ... up to the first empty, from
// one reading of the file.
QStringList runOnceList(const KxRtxOle::IniStore& store) {
    std::map<int, QString> numbered;
    for (const KxRtxOle::IniStore::Entry& e : store.Entries()) {
        if (e.section.compare(kProgramSection, Qt::CaseInsensitive) != 0 ||
            !e.key.startsWith(QStringLiteral("RUNONCE"), Qt::CaseInsensitive))
            continue;
        // The number as the program writes it: no sign, no leading zero, no blank.
        const QString digits = e.key.mid(7);
        static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{0,8}$"));
        if (number.match(digits).hasMatch())
            numbered.emplace(digits.toInt(), e.value);
    }
    QStringList list;
    for (int i = 1;; ++i) {
        const auto it = numbered.find(i);
        if (it == numbered.end() || it->second.isEmpty())
            return list;
        list.append(it->second);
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

// Every setting of a file in its order: the first section and key of each name, from one reading
// of the file.
std::vector<Setting> settingsOf(const KxRtxOle::IniStore& store, const QString& connection) {
    std::vector<Setting> settings;
    for (KxRtxOle::IniStore::Entry& e : store.Entries()) {
        if (e.section.compare(kProgramSection, Qt::CaseInsensitive) == 0 &&
            (programOwn(e.key) || isRunOnce(e.key)))
            continue;
        if (!connection.isEmpty() &&
            e.section.compare(kRegistrySection, Qt::CaseInsensitive) == 0 &&
            e.key.compare(connection, Qt::CaseInsensitive) == 0)
            e.value = withoutCredentials(e.value);
        settings.push_back({e.section, e.key, e.value});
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

// Whether the program reads key KEY of its section of `store` as true (a missing one as false, as
// does a value that is no truth value: the program refuses to start with it).
bool programFlag(const KxRtxOle::IniStore& store, const QString& key) {
    bool flag = false;
    return KxRtxOle::Utility::TextToBoolean(
               KxRtxOle::Utility::GetSetting(kProgramSection, key, QStringLiteral("0"), store),
               flag) &&
           flag;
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
                for (const KxRtxOle::IniStore::Entry& e : store.Entries()) {
                    if (e.section.compare(kProgramSection, Qt::CaseInsensitive) == 0 &&
                        programOwn(e.key))
                        own.emplace_back(e.key, e.value);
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
        if (!firstRun)
            return true;
        // The program runs RUNONCE entries on a first run only. An account whose first run is
        // still to come runs them with it; one whose first run ran gets a first run of these
        // entries alone, without the set-up entry and the profile's run-once list again.
        const bool ran = !programFlag(store, QStringLiteral("FirstRun")) ||
                         programFlag(store, QStringLiteral("RunOnceOnly"));
        if (store.SetValue(kProgramSection, QStringLiteral("FirstRun"), QStringLiteral("1")) ||
            (ran &&
             store.SetValue(kProgramSection, QStringLiteral("RunOnceOnly"), QStringLiteral("1"))))
            return stored(args[0]);
        return true;
    });
    return done ? 0 : kFailed;
}

// What the program does at its start with INI file args[0] lying at args[1], its own key file
// being args[2]: the key file, the registry file and the connection it asks the reader for.
int start(const QStringList& args) {
    if (!readable(args[0]))
        return kFailed;
    const QString folder = QFileInfo(args[1]).absolutePath();
    QStringList lines;
    const bool done = withStore(args[0], [&](KxRtxOle::IniStore& store) {
        const QString named = KxRtxOle::Utility::CredentialKeyFileNamedBy(store, folder);
        QString connectionKey;
        const QString connection = KxRegSvr::IniConnection(store, &connectionKey);
        bool asks = false;
        QString askText;
        if (KxRegSvr::IniConnectionAsks(store, asks, askText)) {
            fail(QStringLiteral("AskPwd of section QREGISTRY is neither a number nor True or "
                                "False: \"%1\"; the program would stop at every start")
                     .arg(askText));
            return false;
        }
        const QString address = KxRegSvr::ConnectionStringAddress(connection);
        lines = {named.isEmpty() ? args[2] : named,
                 connection.isEmpty() ? QString() : KxRegSvr::RegistryFileOf(address, folder),
                 asks ? connectionKey : QString()};
        return true;
    });
    if (!done)
        return kFailed;
    for (const QString& line : lines)
        print(line);
    return 0;
}

// Whether the credentials INI file args[0] keeps for the registry open with key file args[1] at
// the program's start: status 0 when they do, when the start asks for them or when it keeps none.
int opens(const QStringList& args) {
    if (!readable(args[0]))
        return kFailed;
    bool asks = false;
    QString connection;
    const bool done = withStore(args[0], [&](KxRtxOle::IniStore& store) {
        QString askText;
        asks = KxRegSvr::IniConnectionAsks(store, asks, askText) || asks;
        connection = KxRegSvr::IniConnection(store);
        return true;
    });
    if (!done)
        return kFailed;
    if (asks)
        return 0;
    // The key is named from inside its folder too: the program takes "\" in a key file's path
    // for "/", and a set-up's scratch key may lie in a folder whose name holds one.
    const QFileInfo key(args[1]);
    if (key.fileName().isEmpty() || key.fileName().contains(u'\\'))
        return fail(QStringLiteral("%1 is no key file name this command takes").arg(args[1]));
    const QString was = QDir::currentPath();
    if (!QDir::setCurrent(key.absolutePath()))
        return fail(QStringLiteral("the folder of %1 cannot be entered").arg(args[1]));
    KxRtxOle::Utility::SetCredentialKeyFile(QStringLiteral("./") + key.fileName());
    KxRtxOle::Utility::ErrorClear();
    const KxRegSvr::ConnectionString parsed = KxRegSvr::ConnectionStringParse(connection);
    QString reason;
    if (parsed.UserUnreadable || parsed.PasswordUnreadable)
        reason = KxRtxOle::Utility::LastErrorDescription().replace(
            QStringLiteral("./") + key.fileName(), args[1]);
    (void)QDir::setCurrent(was);
    if (reason.isEmpty())
        return 0;
    print(reason);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The program's reasons it passes on are told in the locale's language.
    (void)UiLanguage::Use(KxRegSvr::Registry::LocaleTextLanguage());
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
    if (command == u"start")
        return args.size() == 3 ? start(args) : wrong();
    if (command == u"opens")
        return args.size() == 2 ? opens(args) : wrong();
    return wrong();
}
