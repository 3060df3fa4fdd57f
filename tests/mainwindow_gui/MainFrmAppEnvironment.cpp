#include "GuiAppEnvironment.h"
#include "platform/browser/webengine/DvqScheme.h"

namespace {

char kName[] = "mainwindow_gui_tests";

// The "dvq" scheme is known before the application exists.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment(kName, DvqScheme::Register));

}  // namespace
