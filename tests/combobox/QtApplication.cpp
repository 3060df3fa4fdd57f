/*
 * Calls CoreAppEnvironment::Add during static initialisation; the pointer itself is not needed.
 */
#include "CoreAppEnvironment.h"

namespace {

[[maybe_unused]] const ::testing::Environment* const kEnvironment = CoreAppEnvironment::Add();

}  // namespace
