#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace Components {

// A keyed set of named values that the program hands a loan server with each loan transaction:
// the program sets values by name and reads back what the server left. Names are compared
// without case.
class ParamBag final {
public:
    void Set(const QString& name, const QVariant& value);
    // The value stored under `name`, `fallback` when there is none.
    QVariant Get(const QString& name, const QVariant& fallback = {}) const;
    bool Contains(const QString& name) const;

private:
    QHash<QString, QVariant> values_;
};

}  // namespace Components
