#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class ScriptObject;

// An object a page script holds; passed in and out of calls inside a QVariant.
using ScriptObjectRef = std::shared_ptr<ScriptObject>;
Q_DECLARE_METATYPE(ScriptObjectRef)

// One call of a page script as the object sees it: the member's name, the arguments as the
// script passed them (a missing or null argument is an invalid QVariant; numbers arrive as
// doubles, objects as ScriptObjectRef), and what goes back: the result and, by name, the
// by-reference arguments the member wrote.
struct ScriptCall final {
    QString Member;
    QVariantList Args;
    QVariant Result;
    QVariantMap Out;
    // Set by the converters below when an argument cannot become what the member takes; the
    // channel then answers with a type mismatch instead of the member's result.
    qint32 BadArg = -1;

    qsizetype Count() const { return Args.size(); }
    // The argument was left out (or passed as null / undefined).
    bool Missing(qsizetype i) const { return i >= Args.size() || !Args[i].isValid(); }
    const QVariant& Arg(qsizetype i) const;
    // The argument as text (numbers in their shortest form, booleans as "True"/"False").
    QString Text(qsizetype i, const QString& fallback = {});
    // The argument as a 32-bit whole number; a text that is no number, or a number outside the
    // range, marks the argument bad and gives 0.
    qint32 Long(qsizetype i, qint32 fallback = 0);
    // A value as a script passes it, as a 32-bit whole number the way Long reads an argument
    // (texts trimmed, halves to even, True -1); false when it is none or outside the range.
    [[nodiscard]] static bool ToLong(const QVariant& value, qint32& number);
    bool Bool(qsizetype i, bool fallback = false);
    // The argument as an object the page holds; null when it is none.
    ScriptObjectRef Object(qsizetype i) const;
    // The argument as bytes: an array of numbers 0-255, or a text one byte a character.
    QByteArray Bytes(qsizetype i);
    // Whether each argument can become what the member takes, one letter an argument: "n" a
    // whole number (Long), "s" a text (Text), "b" a flag (Bool), "y" bytes (Bytes), "o" an object
    // the page holds, "v" any value. A missing argument always can; arguments past `kinds` are
    // not looked at. False with BadArg on the first that cannot.
    bool Accepts(QLatin1String kinds);
};

// What a class presents to page scripts. Members keep the class's own names; a property is a
// member called with no argument (get) or one argument (let). The channel owns the objects it
// handed out until the page goes or the script closes them.
class ScriptObject {
public:
    virtual ~ScriptObject() = default;
    // The class name a script sees ("qlcBrowse").
    virtual QString ClassName() const = 0;
    // What the object stands for: two wrappers of one object are one object for the script.
    virtual const void* Identity() const { return this; }
    // Runs `call.Member`; false when the class has no such member.
    virtual bool Invoke(ScriptCall& call) = 0;
};
