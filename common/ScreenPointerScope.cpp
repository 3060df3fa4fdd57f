/*
 * Keeps the pointer the setter returned at construction and hands it back at destruction.
 */
#include "common/ScreenPointerScope.h"

ScreenPointerScope::ScreenPointerScope(const Setter& setter, qint32 pointer) : setter_(setter) {
    if (setter_)
        previous_ = setter_(pointer);
}

ScreenPointerScope::~ScreenPointerScope() {
    if (setter_)
        (void)setter_(previous_);
}
