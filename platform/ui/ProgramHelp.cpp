/*
 * Answers help and version requests on standard output and gives 0 as exit status; an empty
 * optional tells the caller to carry on. Answer compares the raw argv and needs no application
 * object, while ParserHelp and Process take the arguments from QCoreApplication, which must exist
 * first.
 */
#include "platform/ui/ProgramHelp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace ProgramHelp {

std::optional<int> Answer(int argc, char* argv[], const Text& text) {
    if (argc != 2)
        return std::nullopt;
    const auto is = [argv](const char* a, const char* b, const char* c) {
        return std::strcmp(argv[1], a) == 0 || std::strcmp(argv[1], b) == 0 ||
               std::strcmp(argv[1], c) == 0;
    };
    if (is("--help", "-h", "-?")) {
        std::fputs(text.Help, stdout);
        return 0;
    }
    if (is("--version", "-V", "-v")) {
        std::printf("%s %s\n", text.Name, text.Version);
        return 0;
    }
    return std::nullopt;
}

QString ParserHelp(const QCommandLineParser& parser, const char* name) {
    QString help = parser.helpText();
    // The toolkit's usage line names the program by the path it was started from.
    const QString usage = QStringLiteral("Usage: ");
    const QString started = QCoreApplication::arguments().value(0);
    // Replaced by position, so only the path right behind "Usage: " changes.
    if (!started.isEmpty() && help.startsWith(usage + started))
        help.replace(usage.size(), started.size(), QString::fromUtf8(name));
    return help;
}

std::optional<int> Process(QCommandLineParser& parser, const char* name) {
    const QStringList arguments = QCoreApplication::arguments();
    // parse() returns false on a wrong command line instead of ending the program, so help is
    // caught here before process() would print its own.
    if (parser.parse(arguments) && parser.isSet(QStringLiteral("help"))) {
        std::fputs(ParserHelp(parser, name).toLocal8Bit().constData(), stdout);
        return 0;
    }
    parser.process(arguments);
    return std::nullopt;
}

}  // namespace ProgramHelp
