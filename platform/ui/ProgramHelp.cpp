#include "platform/ui/ProgramHelp.h"

#include <cstdio>
#include <cstring>

namespace ProgramHelp {

std::optional<int> Answer(int argc, char* argv[], const Text& text) {
    if (argc != 2)
        return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(text.Help, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", text.Name, text.Version);
        return 0;
    }
    return std::nullopt;
}

}  // namespace ProgramHelp
