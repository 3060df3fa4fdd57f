/*
 * Registers the shared GUI application environment during static initialization, before any test
 * starts.
 */
#include "GuiAppEnvironment.h"

namespace {

char kName[] = "autolist_gui_tests";

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment(kName));

}  // namespace
