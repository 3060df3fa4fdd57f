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
// without regard to case as automation names are, to the kinds of its arguments and the code that
// runs it on an object. The arguments are checked against their kinds before the code runs, so a
// call with an argument of the wrong type changes nothing.
template <typename T>
class ScriptMembers final {
public:
    using Body = std::function<void(T& object, ScriptCall& call)>;
    // `Kinds`: one letter an argument, as ScriptCall::Accepts reads them.
    struct Member final {
        const char* Kinds;
        Body Run;
    };
    struct Entry final {
        Entry(const char* name, const char* kinds, Body run)
            : Name(name), Run{kinds, std::move(run)} {}
        Entry(const char* name, Member run) : Name(name), Run(std::move(run)) {}
        const char* Name;
        Member Run;
    };

    ScriptMembers(std::initializer_list<Entry> members) {
        for (const Entry& entry : members)
            table_.insert(QString::fromLatin1(entry.Name).toLower(), entry.Run);
    }
    // Runs the member `call` names on `object`, when its arguments are of their kinds (else
    // `call.BadArg` tells which is not); false when there is no such member.
    bool Run(T& object, ScriptCall& call) const {
        const auto found = table_.constFind(call.Member.toLower());
        if (found == table_.cend())
            return false;
        if (call.Accepts(QLatin1String(found.value().Kinds)))
            found.value().Run(object, call);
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
    const char* kinds = std::is_same_v<V, bool> ? "b" : std::is_same_v<V, QString> ? "s" : "n";
    return {kinds, [field](T& object, ScriptCall& call) {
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
                    if (value < std::numeric_limits<V>::min() ||
                        value > std::numeric_limits<V>::max()) {
                        call.BadArg = 0;
                        return;
                    }
                    object.*field = static_cast<V>(value);
                }
            }};
}

// A variable scripts may read only (file names and handles the program owns).
template <typename T, typename V>
typename ScriptMembers<T>::Member ReadOnly(V T::*field) {
    return {"", [field](T& object, ScriptCall& call) {
                if (call.Count() != 0)
                    call.BadArg = 0;
                else
                    call.Result = Value(object.*field);
            }};
}

}  // namespace ScriptProperty
