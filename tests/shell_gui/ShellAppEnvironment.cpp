/*
 * Registers the GUI test environment during static initialisation, before any test runs.
 */
#include "GuiAppEnvironment.h"

namespace {

char kShellGuiName[] = "shell_gui_tests";

[[maybe_unused]] ::testing::Environment* const kShellEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment(kShellGuiName));

}  // namespace
