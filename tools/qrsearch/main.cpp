// qrsearch: the catalogue from the command line, for checking catalogues and for benchmarks. It
// logs on as the program does (an INI file whose section "QREGISTRY" names the registry, and the
// program's logon switches) and then runs one query form, or browses one index, and prints the
// result as text or JSON. See docs/qrsearch.md.
//
//   qrsearch --ini FILE [/LOG=user /PWD=password /DB=name ...] [--db NAME]
//            (--query FORM [--row [OR:]FIELD=VALUE[*]]... | --browse NAME [--from KEY])
//            [--records N] [--keys N] [--fields] [--json]
//
// The exit status is 0 when the command ran (also with no hits), 1 with the error text on
// standard error otherwise.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "client/database/RemoteIndexReader.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/database/qlcRecord.h"
#include "client/query/QueryContext.h"
#include "client/query/qlcModuleQueryRun.h"
#include "client/query/qlcModuleQueryStep.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "client/startup/qlcModuleStart.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Database.h"
#include "platform/session/QueryField.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"
#include "platform/ui/ProgramHelp.h"
#include "platform/ui/UiLanguage.h"

namespace {

// The ISBD areas, in the order a record shows them.
constexpr qint32 kIsbdAreas[] = {200, 205, 206, 207, 208, 210, 211, 215, 225, 230};
// The table a query's records are read from when the database has several: the first one.
constexpr qint32 kFirstItem = 1;

// The key the program reads the credentials of INI file `iniFile` with: the one its "KeyFile"
// names, else "qrove.key" of the program's base folder for it. The reader's own INI file (the
// configuration folder's) goes with the reader's data folder; any other is a base folder's own
// (a start with OEM), and the login dialog makes its key beside it.
QString baseFolderKey(const QString& iniFile) {
    const QString named = KxRtxOle::Utility::CredentialKeyFileNamedBy(KxRtxOle::IniStore(iniFile));
    if (!named.isEmpty())
        return named;
    const QFileInfo ini(iniFile);
    const QFileInfo own(KxRtxOle::Utility::WindowsDir() + QLatin1Char('/') +
                        QLatin1String(qlcModule::kIniFileName));
    const bool readers = ini.canonicalFilePath().isEmpty()
                             ? ini.absoluteFilePath() == own.absoluteFilePath()
                             : ini.canonicalFilePath() == own.canonicalFilePath();
    return readers ? QString() : ini.absoluteDir().filePath(QStringLiteral("qrove.key"));
}

int refuse(const QString& text) {
    std::fprintf(stderr, "qrsearch: %s\n", qPrintable(text));
    return 1;
}

int failed(const QString& what) {
    // The run read one catalogue from its first file on; a rebuild since has removed it.
    if (KxRtxOle::Utility::LastErrorNumber() == kErrCatalogRenewed)
        return refuse(what + QStringLiteral(": the catalogue was rebuilt during the run; run it "
                                            "again to read the new one."));
    const QString reason = KxRtxOle::Utility::LastErrorDescription();
    return refuse(reason.isEmpty() ? what : what + QStringLiteral(": ") + reason);
}

QString text(const QByteArray& stored) {
    return KxRtxOle::Utility::FromCp1252(stored);
}

void print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
}

KxRegSvr::Database* databaseNamed(const QString& name) {
    KxRegSvr::Registry* registry = KxRegSvr::Registry::Instance();
    if (registry == nullptr || !registry->Databases().Exists(name))
        return nullptr;
    return registry->Databases().Item(name)->get();
}

// One row of the form from "[AND:|OR:]FIELD=VALUE[*]" (or "<>", ">=", "<=", "<", ">" for "=");
// FIELD is a field's name or number.
bool parseRow(const QueryContext& context, const QString& form, const QString& db,
              const QString& spec, QueryArgRecord& row, QString& error) {
    QString rest = spec;
    row.Conj = QueryConjAnd;
    if (rest.startsWith(QStringLiteral("OR:"), Qt::CaseInsensitive)) {
        row.Conj = QueryConjOr;
        rest = rest.mid(3);
    } else if (rest.startsWith(QStringLiteral("AND:"), Qt::CaseInsensitive)) {
        rest = rest.mid(4);
    }
    // The comparison is the first of "<", ">" and "=" with the character after it, as the
    // form's comparison list offers them.
    struct Comparison {
        const char* text;
        qint32 cmp;
    };
    static const Comparison comparisons[] = {
        {"<>", QueryCmpNotEqual}, {">=", QueryCmpAtLeast}, {"<=", QueryCmpAtMost},
        {"=", QueryCmpEqual},     {"<", QueryCmpLess},     {">", QueryCmpGreater},
    };
    qsizetype at = -1;
    for (qsizetype i = 0; i < rest.size() && at < 0; ++i) {
        if (rest.at(i) == u'<' || rest.at(i) == u'>' || rest.at(i) == u'=')
            at = i;
    }
    const Comparison* comparison = nullptr;
    for (const Comparison& c : comparisons) {
        if (at > 0 && QStringView(rest).mid(at).startsWith(QLatin1String(c.text))) {
            comparison = &c;
            break;
        }
    }
    if (comparison == nullptr) {
        error = QStringLiteral("\"%1\" is no FIELD=VALUE row (or FIELD<>, >=, <=, <, > VALUE).")
                    .arg(spec);
        return true;
    }
    const QString fieldName = rest.left(at).trimmed();
    const qint32 ordinal = qlcModule::QueryFieldOrdinal(context.Catalog, form, fieldName, db);
    if (ordinal <= 0) {
        error = QStringLiteral("the form \"%1\" has no field \"%2\".").arg(form, fieldName);
        return true;
    }
    const qsizetype equals = at + static_cast<qsizetype>(qstrlen(comparison->text)) - 1;
    row.FieldNo = ordinal;
    // The index the field searches, as the query page names it in its rows.
    if (const KxRegSvr::Database* database = databaseNamed(db);
        database != nullptr && database->QueryForms.Exists(form)) {
        const KxRegSvr::QueryForm& definition = **database->QueryForms.Item(form);
        if (const auto* field = definition.Fields.Item(ordinal); field != nullptr && *field)
            row.Indexes = (*field)->Tables;
    }
    row.Cmp = comparison->cmp;
    QString value = rest.mid(equals + 1);
    if (value.endsWith(QLatin1Char('*'))) {
        row.Trunc = -1;
        value.chop(1);
    }
    row.Value = value + QChar(0);
    return false;
}

// The display format of a record set: the table's first; records are read through it.
bool firstFormat(const qlcContext&, qlcRecord& record, qint32& recFormat, qint32,
                 const QString& dbName) {
    KxRegSvr::Database* database = databaseNamed(dbName);
    if (database == nullptr || !database->Tables.Exists(record.Name))
        return true;
    const KxRegSvr::TableDef& table = **database->Tables.Item(record.Name);
    if (table.Formats.Count() < 1)
        return true;
    record.Format = (*table.Formats.Item(kFirstItem))->Number;
    recFormat = record.Format;
    return false;
}

QJsonObject isbdOf(qlcRecord& record, const QString& db) {
    QJsonObject areas;
    for (qint32 area : kIsbdAreas) {
        QJsonObject subfields;
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            QJsonArray values;
            for (qint32 occ = 1;; ++occ) {
                QByteArray value;
                qint32 tag = area;
                quint8 code = static_cast<quint8>(letter);
                qint32 format = 0;
                if (qlcModule::RecordIsbdFieldLoad(record, value, tag, code, occ, format, db) !=
                        0 ||
                    value.isEmpty())
                    break;
                values.append(text(value));
            }
            if (!values.isEmpty())
                subfields.insert(QString(QLatin1Char(letter)), values);
        }
        if (!subfields.isEmpty())
            areas.insert(QString::number(area), subfields);
    }
    return areas;
}

QJsonArray fieldsOf(const qlcRecord& record) {
    QJsonArray fields;
    for (qint32 i = 1; i <= record.FieldsCount(); ++i) {
        fields.append(QJsonArray{record.FieldTag(i), text(record.FieldValue(i))});
    }
    return fields;
}

void printRecord(const QJsonObject& r) {
    print(QStringLiteral("record %1").arg(r.value(QStringLiteral("number")).toInt()));
    const QJsonObject isbd = r.value(QStringLiteral("isbd")).toObject();
    for (auto area = isbd.begin(); area != isbd.end(); ++area) {
        QString line = QStringLiteral("  ") + area.key();
        const QJsonObject subfields = area.value().toObject();
        for (auto s = subfields.begin(); s != subfields.end(); ++s) {
            for (const QJsonValue v : s.value().toArray())
                line += QStringLiteral(" $") + s.key() + QLatin1Char(' ') + v.toString();
        }
        print(line);
    }
    for (const QJsonValue f : r.value(QStringLiteral("fields")).toArray()) {
        const QJsonArray pair = f.toArray();
        print(QStringLiteral("  %1 %2").arg(pair.at(0).toInt(), 5).arg(pair.at(1).toString()));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qrsearch"));
    // The catalogue readers' failures are told in the locale's language, as the session's texts.
    (void)UiLanguage::Use(KxRegSvr::Registry::LocaleTextLanguage());
    QCoreApplication::setApplicationVersion(QStringLiteral(QR_PRODUCT_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs a query form or browses an index of a catalogue. Logon switches "
                       "(/LOG=, /PWD=, /DB=, /CFG=, /KXR=, /ALONE) follow the options."));
    parser.addHelpOption();
    // "-V" as every other program of the package takes it; "-v" as the toolkit's own.
    const QCommandLineOption programVersion(
        {QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Displays version information."));
    parser.addOption(programVersion);
    const QCommandLineOption ini(
        QStringLiteral("ini"),
        QStringLiteral("INI file whose section QREGISTRY names the registry (required)."),
        QStringLiteral("file"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Database (default: the session's current one)."),
                                QStringLiteral("name"));
    const QCommandLineOption query(QStringLiteral("query"), QStringLiteral("Query form to run."),
                                   QStringLiteral("form"));
    const QCommandLineOption row(
        QStringLiteral("row"),
        QStringLiteral("A row of the form: [OR:]FIELD=VALUE, \"*\" at the end truncates; "
                       "FIELD<>VALUE, >=, <=, < and > compare as the form's list does. At "
                       "least one row; the form's hidden fields apply too."),
        QStringLiteral("row"));
    const QCommandLineOption browse(QStringLiteral("browse"),
                                    QStringLiteral("Browse list (index) to list keys of."),
                                    QStringLiteral("name"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("Key the listing starts at (first at or above)."),
                                  QStringLiteral("key"));
    const QCommandLineOption keys(QStringLiteral("keys"),
                                  QStringLiteral("Keys to list (default 20)."), QStringLiteral("n"),
                                  QStringLiteral("20"));
    const QCommandLineOption records(QStringLiteral("records"),
                                     QStringLiteral("Records of the result to print (default 10)."),
                                     QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption table(
        QStringLiteral("table"),
        QStringLiteral("Record table the hits are read from (default: the database's first)."),
        QStringLiteral("name"));
    const QCommandLineOption fields(QStringLiteral("fields"),
                                    QStringLiteral("Print every field, not the ISBD areas."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON."));
    parser.addOptions({ini, db, query, row, browse, from, keys, records, table, fields, json});
    parser.addPositionalArgument(QStringLiteral("switches"),
                                 QStringLiteral("Logon switches, as the program takes them."),
                                 QStringLiteral("[/LOG=user /PWD=password ...]"));
    if (const std::optional<int> answered = ProgramHelp::Process(parser, "qrsearch"))
        return *answered;
    if (parser.isSet(programVersion)) {
        std::fputs("qrsearch " QR_PRODUCT_VERSION "\n", stdout);
        return 0;
    }

    if (!parser.isSet(ini))
        return refuse(QStringLiteral("--ini is required (see --help)."));
    if (parser.isSet(query) == parser.isSet(browse))
        return refuse(QStringLiteral("give either --query or --browse (see --help)."));
    // The logon switches the program takes; anything else is a mistake worth naming.
    for (const QString& argument : parser.positionalArguments()) {
        static const QStringList known{QStringLiteral("LOG"), QStringLiteral("PWD"),
                                       QStringLiteral("DB"),  QStringLiteral("CFG"),
                                       QStringLiteral("KXR"), QStringLiteral("ALONE")};
        const QString name = argument.mid(1).section(u'=', 0, 0).toUpper();
        // Named without its value, which may be a password mistyped.
        if (!argument.startsWith(u'/') || !known.contains(name))
            return refuse(QStringLiteral("unknown switch \"%1\": the logon switches are /LOG=, "
                                         "/PWD=, /DB=, /CFG=, /KXR= and /ALONE (see --help).")
                              .arg(argument.section(u'=', 0, 0)));
    }
    bool ok = false;
    const qint32 keyCount = parser.value(keys).toInt(&ok);
    if (!ok || keyCount < 0)
        return refuse(QStringLiteral("--keys takes a whole number of keys, 0 or more, not \"%1\".")
                          .arg(parser.value(keys)));
    const qint32 recordCount = parser.value(records).toInt(&ok);
    if (!ok || recordCount < 0)
        return refuse(
            QStringLiteral("--records takes a whole number of records, 0 or more, not \"%1\".")
                .arg(parser.value(records)));

    // The INI file is a path as the shell gives it, relative to the working folder; the
    // program's own rule (a bare name lies in the configuration folder) is for the program.
    const QString iniFile = QFileInfo(parser.value(ini)).absoluteFilePath();
    QTemporaryDir temp;
    if (!temp.isValid())
        return refuse(QStringLiteral("no temporary folder: %1").arg(temp.errorString()));

    // The credentials the INI file keeps open with the key the program reads them with: the
    // site's key it names, else the key of the program's base folder for that INI file.
    KxRtxOle::Utility::SetCredentialKeyFile(baseFolderKey(iniFile));

    KxRegSvr::Registry registry;
    KxRegSvr::Registry::SetInstance(&registry);
    // Ends the session whichever way the command ends.
    const std::unique_ptr<KxRegSvr::Registry, void (*)(KxRegSvr::Registry*)> session(
        &registry, [](KxRegSvr::Registry* r) {
            r->Logoff();
            KxRegSvr::Registry::SetInstance(nullptr);
        });
    // The session's texts it passes on come in the locale's language (Italian or English),
    // where the registry has them.
    registry.SetTextLanguage(KxRegSvr::Registry::LocaleTextLanguage());
    if (registry.LogonSession(iniFile, QStringLiteral("QREGISTRY"), 0, 0,
                              QStringLiteral("QRSEARCH"),
                              parser.positionalArguments().join(QLatin1Char(' '))))
        return failed(QStringLiteral("logon failed"));
    // A catalogue of a retrieval server is searched there, as the program searches it.
    RemoteIndexReader::InstallForSession(registry, iniFile);

    QueryContext context;
    context.Catalog.Registry = &registry;
    context.Catalog.TempDir = temp.path();
    context.Catalog.RecordFormatSet = firstFormat;
    // The record templates and filter files of a remote database come from the server, into the
    // temporary folder.
    qlcGlobals globals;
    globals.Registry = &registry;
    globals.LocalPath = temp.path() + QLatin1Char('/');
    QDir(temp.path()).mkpath(QStringLiteral("TEMP"));
    qlcModule::InstallRemoteFileHooks(globals, context.Catalog);
    const QString dbName = parser.isSet(db) ? parser.value(db) : registry.CurrentDatabaseName();
    KxRegSvr::Database* database = databaseNamed(dbName);
    if (database == nullptr)
        return refuse(QStringLiteral("no database \"%1\".").arg(dbName));

    QJsonObject out;
    if (parser.isSet(browse)) {
        qlcBrowse list;
        if (qlcModule::BrowseOpen(context.Catalog, parser.value(browse), 0, list, {}, dbName, {}))
            return failed(QStringLiteral("cannot open the list \"%1\"").arg(parser.value(browse)));
        qint32 key = list.NextItem(0);
        if (parser.isSet(from)) {
            QString sought = parser.value(from);
            key = qlcModule::BrowseSeek(context.Catalog, list, sought, 0, dbName,
                                        qlcModule::SeekAtLeast);
            if (key == KxRtxOle::Constants::ErrorValue)
                return failed(QStringLiteral("the key search failed"));
        }
        QJsonArray rows;
        for (qint32 n = 0; key > 0 && n < keyCount; ++n, key = list.NextItem(key)) {
            qint32 item = key;
            QByteArray value;
            qint32 occs = 0;
            QString name = dbName;
            if (list.LoadKey(item, value, occs, &name))
                return failed(QStringLiteral("cannot read key %1").arg(key));
            // As the list shows it: without its sort-only parts and marks.
            QString shown = text(value);
            KxRtxOle::Utility::DisplayText(shown);
            rows.append(QJsonObject{{QStringLiteral("number"), key},
                                    {QStringLiteral("key"), shown},
                                    {QStringLiteral("occurrences"), occs}});
        }
        out.insert(QStringLiteral("keys"), rows);
        if (parser.isSet(json)) {
            std::printf("%s", QJsonDocument(out).toJson().constData());
        } else {
            for (const QJsonValue r : rows) {
                const QJsonObject o = r.toObject();
                print(QStringLiteral("%1\t%2\t%3")
                          .arg(o.value(QStringLiteral("number")).toInt())
                          .arg(o.value(QStringLiteral("occurrences")).toInt())
                          .arg(o.value(QStringLiteral("key")).toString()));
            }
        }
        return 0;
    }

    const QString form = parser.value(query);
    if (const KxRegSvr::Database* database = databaseNamed(dbName);
        database == nullptr || !database->QueryForms.Exists(form))
        return refuse(
            QStringLiteral("the database \"%1\" has no query form \"%2\".").arg(dbName, form));
    if (parser.values(row).isEmpty())
        return refuse(QStringLiteral("give at least one --row (see --help)."));
    QueryArgs args;
    args.emplace_back();
    for (const QString& spec : parser.values(row)) {
        QString error;
        if (parseRow(context, form, dbName, spec, QueryArgAdd(args), error))
            return refuse(error);
    }
    KxRtxOle::Bloom result;
    qint32 hits = qlcModule::QueryRun(context, form, args, result, dbName, nullptr, 0);
    // A search stopped before its end (the server's answer -32000) found nothing: the set is
    // empty and the rows stay as given, as the program takes it.
    if (hits == qlcModule::QueryCancelled) {
        std::fprintf(stderr, "qrsearch: the search was stopped before its end; no hits.\n");
        hits = 0;
    }
    if (hits < 0)
        return failed(QStringLiteral("the query failed"));
    out.insert(QStringLiteral("hits"), hits);
    QJsonArray rowsOut;
    for (qint32 r = 1; r <= QueryArgCount(args); ++r) {
        const QueryArgRecord& a = args[static_cast<size_t>(r)];
        rowsOut.append(QJsonObject{{QStringLiteral("field"), a.FieldNo},
                                   {QStringLiteral("value"), KxRtxOle::Utility::TextToNul(a.Value)},
                                   {QStringLiteral("hits"), a.Hits},
                                   {QStringLiteral("total"), a.Total}});
    }
    out.insert(QStringLiteral("rows"), rowsOut);

    QJsonArray recordsOut;
    if (recordCount > 0 && hits > 0) {
        const QString tableName = parser.isSet(table) ? parser.value(table)
                                  : database->Tables.Count() > 0
                                      ? (*database->Tables.Item(kFirstItem))->Name
                                      : QString();
        std::shared_ptr<qlcRecord> set;
        qint32 format = 0;
        if (qlcModule::RecordOpen(context.Catalog, tableName, qlcModule::RecordOpenNoSets, set, {},
                                  format, dbName))
            return failed(QStringLiteral("cannot open the records \"%1\"").arg(tableName));
        qint32 n = 0;
        for (qint32 recNo = result.NextMember(0); recNo > 0 && n < recordCount;
             recNo = result.NextMember(recNo), ++n) {
            QString name = dbName;
            if (set->Read(recNo, 0, &name))
                return failed(QStringLiteral("cannot read record %1").arg(recNo));
            QJsonObject r{{QStringLiteral("number"), recNo}};
            if (parser.isSet(fields))
                r.insert(QStringLiteral("fields"), fieldsOf(*set));
            else
                r.insert(QStringLiteral("isbd"), isbdOf(*set, dbName));
            recordsOut.append(r);
        }
    }
    out.insert(QStringLiteral("records"), recordsOut);

    if (parser.isSet(json)) {
        std::printf("%s", QJsonDocument(out).toJson().constData());
        return 0;
    }
    print(QStringLiteral("%1 hits").arg(hits));
    for (const QJsonValue r : rowsOut) {
        const QJsonObject o = r.toObject();
        print(QStringLiteral("  row field %1 \"%2\": %3 hits, %4 in all")
                  .arg(QString::number(o.value(QStringLiteral("field")).toInt()),
                       o.value(QStringLiteral("value")).toString(),
                       QString::number(o.value(QStringLiteral("hits")).toInt()),
                       QString::number(o.value(QStringLiteral("total")).toInt())));
    }
    for (const QJsonValue r : recordsOut)
        printRecord(r.toObject());
    return 0;
}
