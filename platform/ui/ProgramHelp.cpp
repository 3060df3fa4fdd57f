#include "platform/ui/ProgramHelp.h"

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

}  // namespace ProgramHelp
