// mkcatalog: builds a catalogue in the program's own files from UNIMARC records.
//
//   mkcatalog [--prefix DEMO] [--table REC] [--db-version 800] [--no-compress] [--memory 256]
//             [--quiet] [--strict] OUTPUT-FOLDER INPUT.mrc...
//
// Exit status: 0 done (refused records are listed), 1 an input or the output failed, no record
// was written or the build was interrupted (the old catalogue stays), 2 bad arguments, 3 with
// --strict when any record was refused.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "platform/ui/ProgramHelp.h"
#include "platform/ui/UiLanguage.h"
#include "tools/mkcatalog/CatalogBuilder.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onSignal(int) {
    interrupted = 1;
}

void printSummary(QTextStream& out, const MkCatalog::CatalogBuilder& builder) {
    const MkCatalog::BuildSummary& s = builder.Summary();
    out << "Records read: " << s.Read << '\n'
        << "Records written: " << s.Written << '\n'
        << "Records rejected: " << s.Rejected << '\n'
        << "Characters romanised: " << s.Text.Romanised
        << ", transliterated: " << s.Text.Transliterated << ", left out (\"?\"): " << s.Text.LeftOut
        << ", invisible dropped: " << s.Text.Dropped << '\n'
        << "Keys:";
    for (int i = 0; i < MkCatalog::kIndexCount; ++i)
        out << ' ' << MkCatalog::kIndexes[static_cast<size_t>(i)].Code << ' '
            << s.Keys[static_cast<size_t>(i)];
    out << '\n';
    for (const MkCatalog::Rejection& r : s.Rejections)
        out << "Rejected: " << r.Source << " record " << r.Number << " (byte " << r.Offset
            << "): " << r.Reason << '\n';
    if (static_cast<qint64>(s.Rejections.size()) < s.Rejected)
        out << "(" << s.Rejected - static_cast<qint64>(s.Rejections.size())
            << " more rejected records not listed)\n";
    for (const MkCatalog::LeftOutText& r : s.LeftOut)
        out << "Characters left out: " << r.Source << " record " << r.Number << ": " << r.Characters
            << '\n';
    if (static_cast<qint64>(s.LeftOut.size()) < s.RecordsLeftOut)
        out << "(" << s.RecordsLeftOut - static_cast<qint64>(s.LeftOut.size())
            << " more records with characters left out not listed)\n";
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mkcatalog"));
    // Why a file was refused is told in the locale's language.
    (void)UiLanguage::Use(KxRegSvr::Registry::LocaleTextLanguage());
    QCoreApplication::setApplicationVersion(QStringLiteral(QR_PRODUCT_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds a catalogue (record table and browse indexes) from UNIMARC "
                       "records in ISO 2709."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption prefix(QStringLiteral("prefix"),
                                    QStringLiteral("File prefix of the catalogue (DEMO)."),
                                    QStringLiteral("name"), QStringLiteral("DEMO"));
    const QCommandLineOption table(QStringLiteral("table"),
                                   QStringLiteral("Code of the record table (REC)."),
                                   QStringLiteral("code"), QStringLiteral("REC"));
    // "--version" is the program's, as for every other program; the catalogue's is "--db-version".
    // "-V" as every other program of the package takes it; "-v" as the toolkit's own.
    const QCommandLineOption programVersion(
        {QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Displays version information."));
    const QCommandLineOption version(QStringLiteral("db-version"),
                                     QStringLiteral("Database version, 799 or above (800)."),
                                     QStringLiteral("number"), QStringLiteral("800"));
    const QCommandLineOption noCompress(QStringLiteral("no-compress"),
                                        QStringLiteral("Store the records uncompressed."));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("No progress, and the summary only when "
                                                  "records were rejected."));
    const QCommandLineOption strict(QStringLiteral("strict"),
                                    QStringLiteral("Exit with status 3 when a record is "
                                                   "rejected."));
    const QCommandLineOption memory(
        QStringLiteral("memory"),
        QStringLiteral("About how much memory the build may take, in megabytes (256)."),
        QStringLiteral("MB"), QStringLiteral("256"));
    parser.addOptions({programVersion, prefix, table, version, noCompress, memory, quiet, strict});
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("Catalogue folder."));
    parser.addPositionalArgument(QStringLiteral("inputs"), QStringLiteral("ISO 2709 files."),
                                 QStringLiteral("input..."));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // An unknown option is a bad argument like any other (status 2), not a failed build.
    if (!parser.parse(app.arguments())) {
        err << "mkcatalog: " << parser.errorText() << "\n\n"
            << ProgramHelp::ParserHelp(parser, "mkcatalog");
        return 2;
    }
    if (parser.isSet(help)) {
        out << ProgramHelp::ParserHelp(parser, "mkcatalog");
        return 0;
    }
    if (parser.isSet(programVersion)) {
        out << "mkcatalog " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    const QStringList args = parser.positionalArguments();
    bool versionOk = false;
    const qint32 versionNumber = parser.value(version).toInt(&versionOk);
    bool memoryOk = false;
    const qint64 megabytes = parser.value(memory).toLongLong(&memoryOk);
    if (args.size() < 2 || !versionOk || versionNumber < RecordLayout::kNewLayoutVersion ||
        !memoryOk || megabytes < 1 || megabytes > (qint64{1} << 30)) {
        err << ProgramHelp::ParserHelp(parser, "mkcatalog");
        return 2;
    }

    MkCatalog::BuildOptions options;
    options.OutputFolder = args.first();
    options.FilePrefix = parser.value(prefix);
    options.TableCode = parser.value(table);
    options.Layout.Version = versionNumber;
    options.Layout.Compressed = !parser.isSet(noCompress);
    options.Memory = megabytes << 20;
    // An interrupted build stops cleanly, taking its runs and half-built files with it.
    options.Interrupted = &interrupted;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, onSignal);
    if (!parser.isSet(quiet)) {
        options.Progress = [&err](qint64 records, qint64 done, qint64 total) {
            err << "mkcatalog: " << records << " records read ("
                << (total > 0 ? done * 100 / total : 100) << "% of the input)\n";
            err.flush();
        };
    }

    MkCatalog::CatalogBuilder builder(options);
    bool failed = builder.Begin();
    for (qsizetype i = 1; !failed && i < args.size(); ++i)
        failed = builder.AddFile(args.at(i));
    if (!failed)
        failed = builder.Finish();
    if (failed) {
        // Why nothing was written is in the refusals; --quiet keeps the counts back unless a
        // record was refused, as after a build that passed.
        if (builder.Summary().Read > 0 && (!parser.isSet(quiet) || builder.Summary().Rejected > 0))
            printSummary(out, builder);
        out.flush();
        err << "mkcatalog: " << KxRtxOle::Utility::LastErrorDescription() << '\n';
        return 1;
    }
    if (!parser.isSet(quiet) || builder.Summary().Rejected > 0)
        printSummary(out, builder);
    return parser.isSet(strict) && builder.Summary().Rejected > 0 ? 3 : 0;
}
