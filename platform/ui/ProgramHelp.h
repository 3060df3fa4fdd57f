#pragma once

#include <optional>

// The answers of a window program to "--help" and "--version": given on standard output before
// any window is made, so that they work without a display (and man pages can be made of them).
namespace ProgramHelp {

struct Text {
    const char* Name;     // the program's name, as typed
    const char* Version;  // the build's version
    const char* Help;     // the whole help text, from its "Usage:" line on
};

// When the command line is "--help" ("-h", "-?") or "--version" ("-V", "-v") alone: prints the
// answer and gives the exit status, 0. Otherwise nothing: the program starts as usual.
std::optional<int> Answer(int argc, char* argv[], const Text& text);

}  // namespace ProgramHelp
