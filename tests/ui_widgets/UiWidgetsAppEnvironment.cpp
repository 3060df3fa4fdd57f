/*
 * Registers the GUI environment with GoogleTest during static initialisation, before any test.
 */
#include "GuiAppEnvironment.h"

namespace {

char kName[] = "ui_widgets_tests";

// GoogleTest owns the environment; never delete it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment(kName));

}  // namespace
