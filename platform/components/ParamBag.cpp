/*
 * Keys values by case-folded name, so setting "Code" and then "CODE" leaves one entry, the later
 * value.
 */
#include "platform/components/ParamBag.h"

namespace Components {

void ParamBag::Set(const QString& name, const QVariant& value) {
    values_.insert(name.toCaseFolded(), value);
}

// A stored null value comes back as it is, without `fallback`.
QVariant ParamBag::Get(const QString& name, const QVariant& fallback) const {
    return values_.value(name.toCaseFolded(), fallback);
}

bool ParamBag::Contains(const QString& name) const {
    return values_.contains(name.toCaseFolded());
}

}  // namespace Components
