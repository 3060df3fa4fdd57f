#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace Components {

// A keyed set of named values that the program hands a loan server with each loan transaction:
// the program sets values by name and reads back what the server left. Names are compared
// without case. Header only: a loan-server plug-in uses it without the program's code.
class ParamBag final {
public:
    void Set(const QString& name, const QVariant& value) {
        values_.insert(name.toCaseFolded(), value);
    }
    // The value stored under `name`, `fallback` when there is none.
    QVariant Get(const QString& name, const QVariant& fallback = {}) const {
        return values_.value(name.toCaseFolded(), fallback);
    }
    bool Contains(const QString& name) const { return values_.contains(name.toCaseFolded()); }

private:
    QHash<QString, QVariant> values_;
};

}  // namespace Components
