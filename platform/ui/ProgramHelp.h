#pragma once

#include <optional>

#include <QString>

class QCommandLineParser;

// The answers of a window program to "--help" and "--version": given on standard output before
// any window is made, so that they work without a display (and man pages can be made of them).
// The command-line tools answer "--help" with their parser's help, named the same way.
namespace ProgramHelp {

struct Text {
    const char* Name;     // the program's name, as typed
    const char* Version;  // the build's version
    const char* Help;     // the whole help text, from its "Usage:" line on
};

// When the command line is "--help" ("-h", "-?") or "--version" ("-V", "-v") alone: prints the
// answer and gives the exit status, 0. Otherwise nothing: the program starts as usual.
std::optional<int> Answer(int argc, char* argv[], const Text& text);

// The help text of `parser`, whose usage line names the program `name` as typed ("Usage:
// mkcatalog ..."), not by the path it was started from.
QString ParserHelp(const QCommandLineParser& parser, const char* name);

// Reads the application's command line as QCommandLineParser::process does (a wrong one is told
// and ends the program with status 1), but answers "--help" ("-h", "-?") itself with ParserHelp:
// then the exit status, 0; otherwise nothing.
[[nodiscard]] std::optional<int> Process(QCommandLineParser& parser, const char* name);

}  // namespace ProgramHelp
