/*
 * Copies a button definition whole, Key included, by plain assignment.
 */
#include "platform/session/ButtonDef.h"

namespace KxRegSvr {

void ButtonDef::CopyTo(ButtonDef& target, bool, bool, bool) const {
    target = *this;
}

}  // namespace KxRegSvr
