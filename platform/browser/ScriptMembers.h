#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/browser/ScriptObject.h"

// A class's members as page scripts reach them: a table from the member's name, compared
// without regard to case as automation names are, to the code that runs it on an object.
template <typename T>
class ScriptMembers final {
public:
    using Member = std::function<void(T& object, ScriptCall& call)>;

    ScriptMembers(std::initializer_list<std::pair<const char*, Member>> members) {
        for (const auto& [name, run] : members)
            table_.insert(QString::fromLatin1(name).toLower(), run);
    }
    // Runs the member `call` names on `object`; false when there is none.
    bool Run(T& object, ScriptCall& call) const {
        const auto found = table_.constFind(call.Member.toLower());
        if (found == table_.cend())
            return false;
        found.value()(object, call);
        return true;
    }

private:
    QHash<QString, Member> table_;
};

namespace ScriptProperty {

// Whole numbers reach scripts as 32-bit values.
template <typename V>
QVariant Value(const V& value) {
    if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>)
        return QVariant(static_cast<qint32>(value));
    else
        return QVariant::fromValue(value);
}

// A variable of the object as a property: called without arguments it reads, with one it writes
// (whole numbers, flags and texts).
template <typename T, typename V>
typename ScriptMembers<T>::Member ReadWrite(V T::*field) {
    return [field](T& object, ScriptCall& call) {
        if (call.Count() == 0) {
            call.Result = Value(object.*field);
            return;
        }
        if constexpr (std::is_same_v<V, bool>) {
            object.*field = call.Bool(0);
        } else if constexpr (std::is_same_v<V, QString>) {
            object.*field = call.Text(0);
        } else {
            const qint32 value = call.Long(0);
            if (value < std::numeric_limits<V>::min() || value > std::numeric_limits<V>::max()) {
                call.BadArg = 0;
                return;
            }
            object.*field = static_cast<V>(value);
        }
    };
}

// A variable scripts may read only (file names and handles the program owns).
template <typename T, typename V>
typename ScriptMembers<T>::Member ReadOnly(V T::*field) {
    return [field](T& object, ScriptCall& call) {
        if (call.Count() != 0)
            call.BadArg = 0;
        else
            call.Result = Value(object.*field);
    };
}

}  // namespace ScriptProperty
